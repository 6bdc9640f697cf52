#pragma once
// The caller's look-up and the count of earlier calls, on a thread and a connection of their
// own: a ring never waits on the database server. The window waits for an answer at most a
// moment (kRingWaitMs); a server that stalls or has gone leaves the ring with its number
// and the answer comes in when (if ever) the server gives it, on the window's thread.
#include "core/data/Unrecords.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class KeptRead;
class QSqlDatabase;

struct CallerAnswer
{
    bool reached = false; // the database answered (found or not)
    std::optional<QStringList> others; // as LookupCaller: the further matches, or nothing
    CustomerSummary summary;
    int count = -1; // a count's answer
};

struct CallerLookupJob;

// How long a ring's handling waits for the look-up before it goes on with the number alone,
// and after how long the pop-up says the look-up is late.
inline constexpr int kRingWaitMs = 60;
inline constexpr int kRingLateNoticeMs = 3000;

// Starts a statement of the caller's on the look-up thread (after the look-ups before it),
// on a connection to the database of the data module's read connection; `work` gets the
// thread's connection, or an invalid one when the database cannot be opened.
// An `urgent` job (a caller's look-up that a ring or a call waits for) goes before the
// counts queued ahead of it.
std::shared_ptr<CallerLookupJob> StartOnLookupThread(std::function<void(const QSqlDatabase &db, CallerAnswer &answer)> work,
                                                     bool urgent = false);
// Waits at most `timeoutMs` for the job; true when it answered (its answer is `answer`).
bool WaitForCaller(const std::shared_ptr<CallerLookupJob> &job, int timeoutMs, CallerAnswer &answer);
// Runs `then` on the window's thread once the job has answered (at once when it has).
// Dropped when `context` is gone by then.
void WhenCallerAnswered(const std::shared_ptr<CallerLookupJob> &job, QObject *context,
                        std::function<void(const CallerAnswer &answer)> then);
// On the look-up thread and its own connection: the read of `sql` kept prepared there (made at
// its first use, let go with the connection, or once no look-up has run for
// kKeptReadIdleMs). Null on any other thread or connection.
KeptRead *KeptReadOnLookupThread(const QSqlDatabase &db, const QString &sql);
// A kept read holds its tables' metadata in use on the server: one left idle this long is let
// go, so that another PC's upgrade of those tables is not refused all day.
inline constexpr int kKeptReadIdleMs = 10 * 60 * 1000;
// Whether the look-up's connection is open to the data module's database.
bool CallerLookupReady();
// How long a ring or a call waits for its look-up: kRingWaitMs, except before the first job on
// the data module's database has ended (the first ring of a run whose link did not open the
// connection ahead, or that comes during the warm-up), which waits for the connect too, within
// kRingFirstWaitMs. A connection dropped later (a failed look-up) never brings that wait back.
int CallerWaitMs();
inline constexpr int kRingFirstWaitMs = 7000;
