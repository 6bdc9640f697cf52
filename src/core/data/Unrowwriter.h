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
// - the statement failed: once more after a fresh connection; an insert whose key clashed
//   takes its spare key (later writes of the old key follow it); failing again, the write
//   is given up and its `failed` handler runs on the owner's thread (the failure dump).
// Drain (logout, program end) waits for the queue; what the database cannot take within
// the wait is given up through the same handlers, never dropped silently.
#include "core/data/Unfirebird.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <vector>

class QThread;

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
    // Runs on the owner's thread when the write is given up, with the database's message.
    std::function<void(const QString &error)> failed;
};

class TRowWriter : public QObject
{
    Q_OBJECT
public:
    explicit TRowWriter(QObject *parent = nullptr);
    ~TRowWriter() override; // drains (bounded) and ends the thread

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
    bool Flush(int timeoutMs = 30000);
    // Flush; what is still queued after the wait is given up (its handlers run).
    void Drain(int timeoutMs);
    int Pending() const;

    static constexpr int kDrainMs = 15000;
    static constexpr int kRetryFirstMs = 1000;
    static constexpr int kRetryCapMs = 60000;

private:
    enum class Outcome { Written, Failed, Lost };
    void Loop();
    Outcome Write(RowWrite &write, QString &error);
    bool EnsureOpen();
    void CloseConnection();
    void RunFailures();

    mutable QMutex mutex_;
    QWaitCondition wake_; // the thread: work or stop
    QWaitCondition done_; // Flush: a write finished
    std::deque<RowWrite> queue_;
    quint64 handed_ = 0;   // writes handed over
    quint64 finished_ = 0; // writes written or given up
    bool stop_ = false;
    bool giveUp_ = false;
    bool openNow_ = false;
    bool closeNow_ = false;
    bool inFlight_ = false; // the queue's first write is in the thread's hands
    QString databaseName_;
    FirebirdLogin login_;
    std::vector<std::pair<std::function<void(const QString &)>, QString>> failures_;

    // The writer thread's own.
    QString connection_;
    QString openName_;
    QHash<QString, QString> renamed_;
    QThread *thread_ = nullptr;
};
