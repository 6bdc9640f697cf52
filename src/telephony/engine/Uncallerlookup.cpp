#include "telephony/engine/Uncallerlookup.h"

#include "core/data/Undm.h"
#include "core/data/Unfirebird.h"
#include "core/data/Unkeptread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <thread>
#include <vector>

struct CallerLookupJob
{
    std::function<void(const QSqlDatabase &, CallerAnswer &)> work;
    QString databaseName;
    FirebirdLogin login;
    bool urgent = false; // a caller's look-up: goes before the counts queued ahead of it
    bool done = false; // under the thread's lock
    CallerAnswer answer;
    // The window's thread's own.
    std::vector<std::pair<QPointer<QObject>, std::function<void(const CallerAnswer &)>>> waiters;
};

namespace {

// The thread and what it shares with the window's thread. Made once and kept for the run:
// the thread holds it to its own end, so a statement that outlives the program's end
// touches nothing that is gone.
class LookupThread
{
public:
    static std::shared_ptr<LookupThread> Instance()
    {
        static std::shared_ptr<LookupThread> instance = [] {
            auto t = std::make_shared<LookupThread>();
            // Tracked for the end: asked to stop and waited for within the end's deadline; one
            // still inside the client library then keeps the libraries from being torn down
            // under it. Kept for the run, as the instance is.
            QThread *thread = QThread::create([t] { t->Loop(); });
            t->thread_ = thread;
            thread->setObjectName(QStringLiteral("caller look-up"));
            RegisterAttachmentThread(thread, [t] { t->AskStop(); });
            thread->start();
            qAddPostRoutine([] { Instance()->Stop(); });
            return t;
        }();
        return instance;
    }

    void Post(const std::shared_ptr<CallerLookupJob> &job)
    {
        QMutexLocker lock(&mutex_);
        // A look-up that a ring or a call waits for passes the counts that earlier rings left
        // in the queue: on a busy PC those would otherwise be run first, while the pop-up waits.
        auto at = queue_.end();
        if (job->urgent)
            at = std::find_if(queue_.begin(), queue_.end(), [](const auto &queued) { return !queued->urgent; });
        queue_.insert(at, job);
        wake_.wakeAll();
    }

    bool Wait(const std::shared_ptr<CallerLookupJob> &job, int timeoutMs, CallerAnswer &answer)
    {
        QMutexLocker lock(&mutex_);
        QDeadlineTimer deadline(timeoutMs);
        while (!job->done && !deadline.hasExpired())
            done_.wait(&mutex_, deadline);
        if (job->done)
            answer = job->answer;
        else if (timeoutMs > kRingWaitMs && !job->databaseName.isEmpty())
            settled_.insert(job->databaseName); // the first connect's long wait is spent once
        return job->done;
    }

    bool OpenFor(const QString &name)
    {
        QMutexLocker lock(&mutex_);
        return !name.isEmpty() && readyName_ == name;
    }

    bool SettledFor(const QString &name)
    {
        QMutexLocker lock(&mutex_);
        return !name.isEmpty() && settled_.contains(name);
    }

    bool Done(const std::shared_ptr<CallerLookupJob> &job, CallerAnswer &answer)
    {
        return Wait(job, 0, answer);
    }

    void AskStop()
    {
        QMutexLocker lock(&mutex_);
        stop_ = true;
        wake_.wakeAll();
    }

private:
    void Stop()
    {
        QMutexLocker lock(&mutex_);
        stop_ = true;
        wake_.wakeAll();
        // A statement the server holds is not waited out: the thread is let go.
        QDeadlineTimer deadline(EndWaitLeftMs(2000));
        while (!ended_ && !deadline.hasExpired())
            done_.wait(&mutex_, deadline);
    }

    void Loop()
    {
        for (;;) {
            std::shared_ptr<CallerLookupJob> job;
            {
                QMutexLocker lock(&mutex_);
                while (queue_.empty() && !stop_) {
                    if (!KeptHeld()) {
                        wake_.wait(&mutex_);
                        continue;
                    }
                    const qint64 left = kKeptReadIdleMs - KeptIdleMs();
                    if (left > 0) {
                        wake_.wait(&mutex_, QDeadlineTimer(left));
                        continue;
                    }
                    lock.unlock();
                    ReleaseKept();
                    lock.relock();
                }
                if (stop_)
                    break;
                job = queue_.front();
                queue_.pop_front();
            }
            CallerAnswer answer;
            {
                const QSqlDatabase db = Open(job->databaseName, job->login);
                if (job->work)
                    job->work(db, answer);
                if (!answer.reached)
                    Drop(); // opened afresh for the next ring
            }
            {
                QMutexLocker lock(&mutex_);
                job->answer = std::move(answer);
                job->done = true;
                // The database's first connect of the run has had its try, whatever came of it.
                if (!job->databaseName.isEmpty())
                    settled_.insert(job->databaseName);
                done_.wakeAll();
            }
            if (QCoreApplication *app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app,
                    [job] {
                        auto waiters = std::move(job->waiters);
                        job->waiters.clear();
                        for (auto &[context, then] : waiters)
                            if (context)
                                then(job->answer);
                    },
                    Qt::QueuedConnection);
            }
        }
        Drop();
        QMutexLocker lock(&mutex_);
        ended_ = true;
        done_.wakeAll();
    }

    QSqlDatabase Open(const QString &name, const FirebirdLogin &login)
    {
        if (name.isEmpty())
            return QSqlDatabase();
        if (openName_ == name && openUser_ == login.user) {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            if (db.isOpen())
                return db;
        }
        Drop();
        if (!OpenAttachment(connection_, name, login))
            return QSqlDatabase();
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        openName_ = name;
        openUser_ = login.user;
        QMutexLocker lock(&mutex_);
        readyName_ = name;
        return db;
    }

public:
    // The thread's own (with its connection).
    KeptRead *Kept(const QSqlDatabase &db, const QString &sql)
    {
        if (QThread::currentThread() != thread_ || db.connectionName() != connection_ || !db.isOpen())
            return nullptr;
        std::unique_ptr<KeptRead> &kept = kept_[sql];
        if (!kept)
            kept = std::make_unique<KeptRead>(db, sql);
        return kept.get();
    }
    QThread *thread_ = nullptr;

private:
    bool KeptHeld() const
    {
        return std::any_of(kept_.begin(), kept_.end(), [](const auto &k) { return k.second->Held(); });
    }
    qint64 KeptIdleMs() const
    {
        qint64 idle = std::numeric_limits<qint64>::max();
        for (const auto &k : kept_)
            if (k.second->Held())
                idle = std::min(idle, k.second->IdleMs());
        return idle;
    }
    void ReleaseKept()
    {
        for (auto &k : kept_)
            k.second->Release();
    }
    void Drop()
    {
        // The kept reads end before the attachment they read on.
        kept_.clear();
        openName_.clear();
        {
            QMutexLocker lock(&mutex_);
            readyName_.clear();
        }
        EndAttachment(connection_);
    }

    QMutex mutex_;
    QWaitCondition wake_;
    QWaitCondition done_;
    std::deque<std::shared_ptr<CallerLookupJob>> queue_;
    bool stop_ = false;
    bool ended_ = false;
    QString readyName_; // the database the thread's connection is open to
    QSet<QString> settled_; // the databases whose first job of the run has ended
    // The thread's own.
    const QString connection_ = QStringLiteral("tarnwick-caller-lookup");
    QString openName_;
    QString openUser_;
    std::map<QString, std::unique_ptr<KeptRead>> kept_;
};

} // namespace

std::shared_ptr<CallerLookupJob> StartOnLookupThread(std::function<void(const QSqlDatabase &, CallerAnswer &)> work,
                                                     bool urgent)
{
    auto job = std::make_shared<CallerLookupJob>();
    job->work = std::move(work);
    job->urgent = urgent;
    if (Dm && Dm->IsDatabaseConnected()) {
        // The read connection's database and login, taken on the thread that owns it.
        job->databaseName = Dm->fdbAddr.databaseName();
        job->login = {Dm->fdbAddr.userName(), Dm->fdbAddr.password()};
    }
    LookupThread::Instance()->Post(job);
    return job;
}

bool WaitForCaller(const std::shared_ptr<CallerLookupJob> &job, int timeoutMs, CallerAnswer &answer)
{
    return job && LookupThread::Instance()->Wait(job, timeoutMs, answer);
}

void WhenCallerAnswered(const std::shared_ptr<CallerLookupJob> &job, QObject *context,
                        std::function<void(const CallerAnswer &)> then)
{
    if (!job)
        return;
    CallerAnswer answer;
    // The answer's delivery runs on this thread too, after the job is done: a job done by
    // now either has delivered (so it is run here) or delivers after this call returns.
    if (LookupThread::Instance()->Done(job, answer) && job->waiters.empty()) {
        QPointer<QObject> guard(context);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, then = std::move(then), answer] {
                if (guard)
                    then(answer);
            },
            Qt::QueuedConnection);
        return;
    }
    job->waiters.emplace_back(QPointer<QObject>(context), std::move(then));
}

KeptRead *KeptReadOnLookupThread(const QSqlDatabase &db, const QString &sql)
{
    return LookupThread::Instance()->Kept(db, sql);
}

int CallerWaitMs()
{
    // Only the run's first connect is waited for longer, and only until it has had its try:
    // a connection dropped later (the server lost, a statement cut) is opened again behind a
    // ring that has gone on with the number alone.
    const bool settled = Dm && Dm->IsDatabaseConnected() && LookupThread::Instance()->SettledFor(Dm->fdbAddr.databaseName());
    return settled ? kRingWaitMs : kRingFirstWaitMs;
}

bool CallerLookupReady()
{
    return Dm && Dm->IsDatabaseConnected() && LookupThread::Instance()->OpenFor(Dm->fdbAddr.databaseName());
}

