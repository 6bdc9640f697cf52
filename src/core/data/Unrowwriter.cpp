#include "core/data/Unrowwriter.h"

#include "core/platform/SocketWatch.h"
#include "core/platform/WorkerThreads.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <deque>
#include <thread>

// What the thread and the object share. The thread holds it to its own end, so a thread let
// go at the object's end still finds its queue, its lock and its connection's name.
struct TRowWriter::Shared
{
    mutable QMutex mutex;
    QWaitCondition wake; // the thread: work or stop
    QWaitCondition done; // Flush: a write finished; the end: the thread ended
    std::deque<RowWrite> queue;
    quint64 handed = 0;   // writes handed over
    quint64 finished = 0; // writes written or given up
    bool stop = false;
    quint64 giveUpThrough = 0; // writes up to this one are given up (the drain's)
    bool openNow = false;
    bool closeNow = false;
    bool inFlight = false; // the queue's first write is in the thread's hands
    // The program ends and the database was lost: no attachment opens any more, so nothing
    // queued will be written and a drain need not wait for it.
    bool unwritable = false;
    bool ended = false;
    QString databaseName;
    FirebirdLogin login;
    std::vector<std::pair<std::function<void(const QString &)>, QString>> failures;
    // The object to tell on its own thread; cleared under the lock when it ends.
    TRowWriter *owner = nullptr;

    // The thread's own.
    QString connection;
    QString openName;
    QHash<QString, QString> renamed;

    enum class Outcome { Written, Failed, Lost };
    void Loop();
    Outcome Write(RowWrite &write, QString &error);
    // 1 written, 0 the statement failed, -1 the connection was lost.
    int Run(const RowWrite &write, QString &error);
    // For an insert that failed: 1 its row is already there (a re-sent insert), 0 another
    // row holds its key, -1 neither (or it could not be told).
    int KeyHolder(const RowWrite &write);
    bool EnsureOpen();
    void CloseConnection();
    void TellOwner(); // under the lock
};

TRowWriter::TRowWriter(QObject *parent) : QObject(parent), shared_(std::make_shared<Shared>())
{
    shared_->connection = QStringLiteral("rowwriter-%1").arg(quintptr(shared_.get()), 0, 16);
    shared_->owner = this;
    // Tracked for the end: asked to stop and waited for within the end's deadline with the
    // rest; one still inside the client library then keeps the libraries from being torn
    // down under it. The thread holds the shared part to its own end.
    QThread *thread = QThread::create([shared = shared_] { shared->Loop(); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    std::weak_ptr<Shared> weak = shared_;
    platform::TrackWorker(thread, [weak] {
        if (const auto shared = weak.lock()) {
            QMutexLocker lock(&shared->mutex);
            shared->stop = true;
            shared->wake.wakeAll();
        }
    });
    thread->start();
}

TRowWriter::~TRowWriter()
{
    Drain(platform::EndTimeLeftMs(kDrainMs));
    bool ended = false;
    {
        QMutexLocker lock(&shared_->mutex);
        shared_->owner = nullptr;
        shared_->stop = true;
        shared_->wake.wakeAll();
        // A statement the database never answers must not keep the program from ending: the
        // thread is let go with the shared part, which it holds to its own end.
        QDeadlineTimer deadline(platform::EndTimeLeftMs(kEndWaitMs));
        while (!shared_->ended && !deadline.hasExpired())
            shared_->done.wait(&shared_->mutex, deadline);
        ended = shared_->ended;
    }
    if (!ended)
        qWarning("The row writer's statement did not end; the writer is let go");
    RunFailures();
}

void TRowWriter::SetDatabase(const QString &databaseName, const FirebirdLogin &login, bool openNow)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->databaseName = databaseName;
    shared_->login = login;
    shared_->openNow = shared_->openNow || openNow;
    shared_->wake.wakeAll();
}

void TRowWriter::CloseDatabase()
{
    QMutexLocker lock(&shared_->mutex);
    shared_->databaseName.clear();
    shared_->closeNow = true;
    shared_->wake.wakeAll();
    QDeadlineTimer deadline(platform::EndTimeLeftMs(kDrainMs));
    while (shared_->closeNow && !deadline.hasExpired())
        shared_->done.wait(&shared_->mutex, deadline);
}

void TRowWriter::Enqueue(RowWrite write)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->queue.push_back(std::move(write));
    ++shared_->handed;
    shared_->wake.wakeAll();
}

int TRowWriter::Pending() const
{
    QMutexLocker lock(&shared_->mutex);
    return int(shared_->handed - shared_->finished);
}

std::optional<RowWrite> TRowWriter::FindQueued(const std::function<bool(const RowWrite &)> &match) const
{
    QMutexLocker lock(&shared_->mutex);
    for (auto it = shared_->queue.crbegin(); it != shared_->queue.crend(); ++it)
        if (match(*it))
            return *it;
    return std::nullopt;
}

bool TRowWriter::Flush(int timeoutMs)
{
    bool empty = false;
    {
        QMutexLocker lock(&shared_->mutex);
        const quint64 target = shared_->handed;
        QDeadlineTimer deadline(timeoutMs);
        while (shared_->finished < target && !shared_->unwritable && !deadline.hasExpired())
            shared_->done.wait(&shared_->mutex, deadline);
        empty = shared_->finished >= target;
    }
    RunFailures();
    return empty;
}

void TRowWriter::WhenWritten(QObject *context, std::function<void()> then)
{
    quint64 target = 0;
    {
        QMutexLocker lock(&shared_->mutex);
        if (shared_->finished >= shared_->handed) {
            lock.unlock();
            then();
            return;
        }
        target = shared_->handed;
    }
    waiters_.push_back({target, QPointer<QObject>(context), std::move(then)});
}

void TRowWriter::Progress()
{
    RunFailures();
    quint64 finished = 0;
    bool all = false;
    {
        QMutexLocker lock(&shared_->mutex);
        finished = shared_->finished;
        all = finished >= shared_->handed;
    }
    std::vector<Waiter> due;
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (it->target <= finished) {
            due.push_back(std::move(*it));
            it = waiters_.erase(it);
        } else {
            ++it;
        }
    }
    for (Waiter &w : due)
        if (w.context)
            w.then();
    if (all)
        Q_EMIT AllWritten();
}

void TRowWriter::Drain(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    if (Flush(timeoutMs / 2))
        return;
    {
        QMutexLocker lock(&shared_->mutex);
        // What waits behind the write in hand is given up at once; the write in hand (a
        // statement the database holds) gets the rest of the wait.
        shared_->giveUpThrough = shared_->handed;
        const std::size_t keep = shared_->inFlight ? 1 : 0;
        while (shared_->queue.size() > keep) {
            shared_->failures.emplace_back(shared_->queue.back().failed,
                                           QStringLiteral("not written before the database was closed"));
            shared_->queue.pop_back();
            ++shared_->finished;
        }
        shared_->wake.wakeAll();
        const quint64 target = shared_->handed;
        while (shared_->finished < target && !deadline.hasExpired())
            shared_->done.wait(&shared_->mutex, deadline);
        if (shared_->finished < target) {
            // The statement in hand is still the database's: its row goes to the failure
            // dump now, and the thread drops it when (if ever) the statement returns.
            shared_->failures.emplace_back(shared_->queue.front().failed,
                                           QStringLiteral("not written before the database was closed"));
            shared_->queue.front().failed = nullptr;
        }
    }
    Progress();
}

void TRowWriter::RunFailures()
{
    decltype(shared_->failures) failures;
    {
        QMutexLocker lock(&shared_->mutex);
        failures.swap(shared_->failures);
    }
    for (auto &[handler, error] : failures)
        if (handler)
            handler(error);
}

// ---------------------------------------------------------------- the thread

void TRowWriter::Shared::TellOwner()
{
    if (owner)
        QMetaObject::invokeMethod(owner, &TRowWriter::Progress, Qt::QueuedConnection);
}

void TRowWriter::Shared::CloseConnection()
{
    EndAttachment(connection);
    openName.clear();
}

bool TRowWriter::Shared::EnsureOpen()
{
    QString name;
    FirebirdLogin loginNow;
    {
        QMutexLocker lock(&mutex);
        name = databaseName;
        loginNow = login;
    }
    if (name.isEmpty())
        return false;
    if (openName == name && QSqlDatabase::database(connection, false).isOpen())
        return true;
    CloseConnection();
    // Watched as the window's are: a server that stops answering loses the connection (the
    // queue is kept and written after the reconnect), and a quit is not held by it.
    if (!OpenAttachment(connection, name, loginNow))
        return false;
    openName = name;
    return true;
}

int TRowWriter::Shared::Run(const RowWrite &write, QString &error)
{
    if (!EnsureOpen()) {
        error = QSqlDatabase::database(connection, false).lastError().text();
        return -1;
    }
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery q(db);
    // Judged as the windows judge theirs: a statement whose socket the watch cut is lost, whatever
    // words the client library found for it (a prepare cut in the middle finds none), and is kept
    // for the reconnect instead of handed to the caller as refused.
    const auto failed = [&] {
        const QSqlError e = FailureOn(db, q.lastError());
        error = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        return IsLostConnectionError(e) ? -1 : 0;
    };
    if (!write.unlessWhere.isEmpty() && !write.keyTable.isEmpty()) {
        q.setForwardOnly(true);
        // The table is the caller's constant; the condition's values are bound.
        bool asked = q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(write.keyTable, write.unlessWhere));
        if (asked) {
            for (const QVariant &v : write.unlessValues)
                q.addBindValue(v);
            asked = q.exec() && q.next();
        }
        if (!asked)
            return failed();
        const bool standing = q.value(0).toInt() > 0;
        q.finish();
        if (standing)
            return 1;
    }
    if (q.prepare(write.sql)) {
        for (const QVariant &v : write.values)
            q.addBindValue(v);
        if (q.exec())
            return 1;
    }
    return failed();
}

int TRowWriter::Shared::KeyHolder(const RowWrite &write)
{
    if (write.keyIndex < 0 || write.keyTable.isEmpty())
        return -1;
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.setForwardOnly(true);
    // The table is the caller's constant; the key and the content are bound.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OID = ?").arg(write.keyTable);
    if (!q.prepare(sql))
        return -1;
    q.addBindValue(write.values.at(write.keyIndex));
    if (!q.exec() || !q.next() || q.value(0).toInt() == 0)
        return -1;
    q.finish();
    if (write.sameRowWhere.isEmpty())
        return 0;
    sql += QStringLiteral(" AND ( ") + write.sameRowWhere + QStringLiteral(" )");
    if (!q.prepare(sql))
        return 0;
    q.addBindValue(write.values.at(write.keyIndex));
    for (const QVariant &v : write.sameRowValues)
        q.addBindValue(v);
    return q.exec() && q.next() && q.value(0).toInt() > 0 ? 1 : 0;
}

TRowWriter::Shared::Outcome TRowWriter::Shared::Write(RowWrite &write, QString &error)
{
    if (write.keyIndex >= 0 && write.keyIndex < write.values.size()) {
        const auto it = renamed.constFind(write.values.at(write.keyIndex).toString());
        if (it != renamed.cend())
            write.values[write.keyIndex] = *it;
    }
    auto attempt = [&]() -> int {
        int r = Run(write, error);
        if (r != 0)
            return r;
        switch (KeyHolder(write)) {
        case 1:
            // Its own row: the server committed it and the answer was lost on the way.
            return 1;
        case 0:
            if (write.spareKey.isEmpty())
                return 0;
            {
                // Another row has the key: once with the spare one.
                const QString key = write.values.at(write.keyIndex).toString();
                write.values[write.keyIndex] = write.spareKey;
                renamed.insert(key, write.spareKey);
                write.spareKey.clear();
            }
            r = Run(write, error);
            return r == 0 && KeyHolder(write) == 1 ? 1 : r;
        default:
            return 0;
        }
    };
    int r = attempt();
    if (r == 1)
        return Outcome::Written;
    // Once more on a fresh connection.
    CloseConnection();
    r = attempt();
    if (r == 1)
        return Outcome::Written;
    return r < 0 ? Outcome::Lost : Outcome::Failed;
}

void TRowWriter::Shared::Loop()
{
    int retryMs = kRetryFirstMs;
    for (;;) {
        RowWrite write;
        bool givingUp = false;
        {
            QMutexLocker lock(&mutex);
            while (queue.empty() && !stop && !openNow && !closeNow)
                wake.wait(&mutex);
            if (closeNow) {
                lock.unlock();
                CloseConnection();
                lock.relock();
                closeNow = false;
                done.wakeAll();
                continue;
            }
            if (queue.empty() && stop)
                break;
            if (queue.empty()) {
                openNow = false;
                lock.unlock();
                EnsureOpen();
                continue;
            }
            openNow = false;
            write = queue.front();
            givingUp = finished < giveUpThrough;
            inFlight = true;
        }
        QString error = QStringLiteral("the database could not be reached");
        const Outcome outcome = givingUp ? Outcome::Failed : Write(write, error);
        QMutexLocker lock(&mutex);
        inFlight = false;
        if (outcome == Outcome::Lost && finished >= giveUpThrough && !stop) {
            if (platform::SocketWatch::QuitWasAsked()) {
                unwritable = true;
                done.wakeAll();
            }
            // Kept, in its place: the database comes back or the drain gives it up.
            wake.wait(&mutex, retryMs);
            retryMs = std::min(retryMs * 2, kRetryCapMs);
            continue;
        }
        retryMs = kRetryFirstMs;
        // The drain may have given the write up (its handler already ran) while it was out.
        const bool stillOwnHandler = bool(queue.front().failed) || !write.failed;
        queue.pop_front();
        ++finished;
        if (outcome != Outcome::Written && stillOwnHandler)
            failures.emplace_back(write.failed, error);
        done.wakeAll();
        TellOwner();
    }
    CloseConnection();
    QMutexLocker lock(&mutex);
    ended = true;
    done.wakeAll();
}
