#include "telephony/engine/Uncallerlookup.h"

#include "core/data/Undm.h"
#include "core/data/Unfirebird.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QSqlDatabase>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <thread>
#include <vector>

struct CallerLookupJob
{
    std::function<void(const QSqlDatabase &, CallerAnswer &)> work;
    QString databaseName;
    FirebirdLogin login;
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
        queue_.push_back(job);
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
        return job->done;
    }

    bool OpenFor(const QString &name)
    {
        QMutexLocker lock(&mutex_);
        return !name.isEmpty() && readyName_ == name;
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
                while (queue_.empty() && !stop_)
                    wake_.wait(&mutex_);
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

    void Drop()
    {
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
    // The thread's own.
    const QString connection_ = QStringLiteral("tarnwick-caller-lookup");
    QString openName_;
    QString openUser_;
};

} // namespace

std::shared_ptr<CallerLookupJob> StartOnLookupThread(std::function<void(const QSqlDatabase &, CallerAnswer &)> work)
{
    auto job = std::make_shared<CallerLookupJob>();
    job->work = std::move(work);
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

bool CallerLookupReady()
{
    return Dm && Dm->IsDatabaseConnected() && LookupThread::Instance()->OpenFor(Dm->fdbAddr.databaseName());
}

