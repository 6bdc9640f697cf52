#pragma once
// Threads that nobody joins: a probe of a server that may never answer, a look-up whose
// window has gone, a transfer that finishes in its own time. Each deletes its thread object
// once it ends. The program may end first; then the libraries the thread still runs in (the
// network classes, the database client) are torn down under it, which crashes the exit.
// Tracked here, such a thread is asked to stop at the end (WorkersEnding(), and every
// socket of the process that waits for an answer is cut), waited for a bounded while, and
// if it still runs then, the process leaves without the library teardown.
#include <QtGlobal>

#include <functional>

class QThread;

namespace platform {

// A thread for `work` that deletes itself once done, tracked for the end. Not started yet:
// the caller connects to it first, then starts it.
QThread *NewTrackedWorker(std::function<void()> work);
// Tracks a thread that its owner deletes (or has delete itself) as it sees fit. A thread that
// runs until told (an event loop serving jobs) gives `stop`, which the end calls on the
// thread that ends the program before it waits.
void TrackWorker(QThread *thread, std::function<void()> stop = {});

// True once the program ends: a tracked worker that waits in a loop of its own gives up.
bool WorkersEnding();

// The status the process leaves with when a tracked worker outlives the bound at the end
// (the value main returns; a program that never sets it leaves with 1: a stuck worker is a
// fault to be seen).
void SetExitStatus(int status);

// Asks the tracked workers to stop and waits for them at most boundMs; true when none runs.
// Runs by itself at the end of the process; a program may call it earlier.
bool EndTrackedWorkers(int boundMs);

inline constexpr int kWorkerEndBoundMs = 2000;

// The program's end has one deadline for all its waits together, from the moment the end
// began (a quit signal, the main window closed): the drain of the rows, the closes, the
// workers. A wait of the end takes what is left of it, at most its own bound; before the end
// began, its own bound.
inline constexpr int kEndDeadlineMs = 5000;
int EndTimeLeftMs(int boundMs);

// The last step of a program's main: the workers are asked to stop and waited for; if one
// still runs after the bound, the process leaves here with `status`. Returns `status`.
int LeaveWith(int status);

} // namespace platform
