#pragma once
// One writer of rows on a connection and a thread of its own. The window hands it a write
// and goes on at once; the writer runs the writes one after the other in the order they were
// handed over, each committed on its own, so an update handed over after an insert never
// overtakes it. The disk's wait (a forced-write commit, a row another transaction holds)
// is the writer's, never the window's.
//
// A write is not lost on an error:
// - the connection went (server stopped, network lost): the writer opens it again and runs
//   the write once more; while the database stays away it keeps the write and all that
//   follow, in order, and tries again (1 s, doubling, at most 60 s);
// - an insert sent again after its answer was lost may find its row already committed: a
//   row of its key with the same content is its own, and counts as written;
// - the statement failed: once more after a fresh connection; an insert whose key clashed
//   with another row takes its spare key (later writes of the old key follow it); failing
//   again, the write is given up and its `failed` handler runs on the owner's thread (the
//   failure dump).
// Drain (logout, program end) waits for the queue; what the database cannot take within
// the wait is given up through the same handlers, never dropped silently.
//
// A window that reads the rows waits for them at most a moment (WaitShortly) and otherwise
// reads them once the writer says they are in (WhenWritten). The thread keeps only what it
// shares with the object alive; when a statement the database never answers outlives the
// end of the object, the thread is let go and touches nothing of the object again.
#include "core/data/Unfirebird.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct RowWrite
{
    QString sql;
    QVariantList values;
    // Where the row's key stands among the values (-1: none). An update follows a key its
    // insert had to change.
    int keyIndex = -1;
    // An insert: the table its key is checked in, and the key to take once when it clashed.
    QString keyTable;
    QString spareKey;
    // An insert: what makes a row of its key this very row ("CALLERSID = ? AND ..." and its
    // values), so that an insert sent again after a lost answer is not written twice.
    QString sameRowWhere;
    QVariantList sameRowValues;
    // An insert that stands only where no row of `keyTable` meets this yet (a recording's row
    // where the call has a row already): skipped then, and counted as written. Read by the
    // writer just before the insert, so a row handed over before it is seen.
    QString unlessWhere;
    QVariantList unlessValues;
    // Runs on the owner's thread when the write is given up, with the database's message.
    std::function<void(const QString &error)> failed;
};

class TRowWriter : public QObject
{
    Q_OBJECT
public:
    explicit TRowWriter(QObject *parent = nullptr);
    ~TRowWriter() override; // drains (bounded) and lets the thread go

    // The database the writes go to; the writer's connection opens at once (off the window's
    // thread), so the first write does not wait for it, or with `openNow` false at the first
    // write (or the next SetDatabase).
    void SetDatabase(const QString &databaseName, const FirebirdLogin &login, bool openNow = true);
    void Enqueue(RowWrite write);
    // Lets the database go (logout): the writer's connection is closed, and opened again only
    // by the next SetDatabase. Call after Drain.
    void CloseDatabase();

    // Waits until every write handed over before the call is written or given up, at most
    // `timeoutMs`; then runs the handlers of the writes given up. True when nothing is left.
    // Not for the window's thread: it uses WaitShortly and WhenWritten.
    bool Flush(int timeoutMs = 30000);
    // Flush bounded by kWindowWaitMs: what the window may wait for rows it is about to read.
    bool WaitShortly() { return Flush(kWindowWaitMs); }
    // Runs `then` on the owner's thread once every write handed over before the call is
    // written or given up: at once when none is left. Dropped when `context` goes first.
    void WhenWritten(QObject *context, std::function<void()> then);
    // Flush; what is still queued after the wait is given up (its handlers run). The whole
    // call takes at most `timeoutMs`.
    void Drain(int timeoutMs);
    int Pending() const;
    // The newest write still on its way (the one in hand included) that `match` accepts: a
    // window that looks for a row finds it here before it is in the table.
    std::optional<RowWrite> FindQueued(const std::function<bool(const RowWrite &)> &match) const;

    static constexpr int kDrainMs = 15000;
    static constexpr int kWindowWaitMs = 1000;
    static constexpr int kRetryFirstMs = 1000;
    static constexpr int kRetryCapMs = 60000;
    // How long the end of the object waits for the thread after the drain.
    static constexpr int kEndWaitMs = 2000;

Q_SIGNALS:
    // Every write handed over so far is written or given up.
    void AllWritten();

private:
    struct Shared;
    void Progress();
    void RunFailures();

    std::shared_ptr<Shared> shared_;
    struct Waiter
    {
        quint64 target;
        QPointer<QObject> context;
        std::function<void()> then;
    };
    std::vector<Waiter> waiters_;
};
