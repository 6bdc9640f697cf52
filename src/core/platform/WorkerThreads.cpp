#include "core/platform/WorkerThreads.h"

#include "core/platform/SocketWatch.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> g_ending{false};
std::atomic<int> g_exitStatus{1};

struct Tracked
{
    QMutex mutex;
    QList<QPointer<QThread>> threads;
};

// Never deleted: a worker that ends during the process's teardown still finds it.
Tracked &TheTracked()
{
    static auto *tracked = new Tracked;
    return *tracked;
}

void LeaveNowIfStuck()
{
    if (!EndTrackedWorkers(kWorkerEndBoundMs)) {
        std::fputs("A worker thread did not end; leaving without the libraries' teardown\n", stderr);
        std::fflush(nullptr);
        ::_exit(g_exitStatus.load());
    }
}

// For a program that leaves without LeaveWith (exit() from deep inside): its destructor runs
// among the exit handlers, before those of the libraries that were set up before the first
// worker. A library loaded later (the database client is loaded on first use) may already
// be gone by then, which is why main ends through LeaveWith.
struct EndAtExit
{
    ~EndAtExit() { LeaveNowIfStuck(); }
};

} // namespace

QThread *NewTrackedWorker(std::function<void()> work)
{
    QThread *thread = QThread::create(std::move(work));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    TrackWorker(thread);
    return thread;
}

void TrackWorker(QThread *thread)
{
    // The socket watch must outlive the end's wait (it cuts the sockets the workers wait
    // on): made first, it is torn down after.
    SocketWatch::Prepare();
    static EndAtExit end;
    Tracked &t = TheTracked();
    QMutexLocker lock(&t.mutex);
    t.threads.removeAll(QPointer<QThread>());
    t.threads.append(thread);
}

bool WorkersEnding()
{
    return g_ending.load();
}

void SetExitStatus(int status)
{
    g_exitStatus.store(status);
}

int LeaveWith(int status)
{
    SetExitStatus(status);
    LeaveNowIfStuck();
    return status;
}

bool EndTrackedWorkers(int boundMs)
{
    g_ending.store(true);
    SocketWatch::QuitAsked();
    QList<QPointer<QThread>> threads;
    {
        Tracked &t = TheTracked();
        QMutexLocker lock(&t.mutex);
        threads = t.threads;
    }
    const QDeadlineTimer deadline(boundMs);
    bool ended = true;
    for (const QPointer<QThread> &thread : threads) {
        if (thread && !thread->wait(deadline))
            ended = false;
    }
    return ended;
}

} // namespace platform
