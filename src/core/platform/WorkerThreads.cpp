#include "core/platform/WorkerThreads.h"

#include "core/platform/SocketWatch.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> g_ending{false};
std::atomic<int> g_exitStatus{1};

struct Worker
{
    QPointer<QThread> thread;
    std::function<void()> stop;
};

struct Tracked
{
    QMutex mutex;
    QList<Worker> workers;
};

// Never deleted: a worker that ends during the process's teardown still finds it.
Tracked &TheTracked()
{
    static auto *tracked = new Tracked;
    return *tracked;
}

void LeaveNowIfStuck()
{
    if (!EndTrackedWorkers(EndTimeLeftMs(kWorkerEndBoundMs))) {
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

void TrackWorker(QThread *thread, std::function<void()> stop)
{
    // The socket watch must outlive the end's wait (it cuts the sockets the workers wait
    // on): made first, it is torn down after.
    SocketWatch::Prepare();
    static EndAtExit end;
    Tracked &t = TheTracked();
    QMutexLocker lock(&t.mutex);
    t.workers.removeIf([](const Worker &w) { return !w.thread; });
    t.workers.append({thread, std::move(stop)});
}

int EndTimeLeftMs(int boundMs)
{
    const qint64 began = SocketWatch::QuitAskedAtMs();
    if (began < 0)
        return boundMs;
    const qint64 left = began + kEndDeadlineMs - SocketWatch::SteadyNowMs();
    return int(std::clamp<qint64>(left, 0, boundMs));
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
    QList<Worker> workers;
    {
        Tracked &t = TheTracked();
        QMutexLocker lock(&t.mutex);
        workers = t.workers;
    }
    for (const Worker &w : workers) {
        if (w.thread && w.stop)
            w.stop();
    }
    const QDeadlineTimer deadline(boundMs);
    bool ended = true;
    for (const Worker &w : workers) {
        if (w.thread && !w.thread->wait(deadline))
            ended = false;
    }
    return ended;
}

} // namespace platform
