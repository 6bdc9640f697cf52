#include "core/data/Unrowwriter.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

TRowWriter::TRowWriter(QObject *parent) : QObject(parent)
{
    connection_ = QStringLiteral("rowwriter-%1").arg(quintptr(this), 0, 16);
    thread_ = QThread::create([this] { Loop(); });
    thread_->setObjectName(QStringLiteral("row writer"));
    thread_->start();
}

TRowWriter::~TRowWriter()
{
    Drain(kDrainMs);
    {
        QMutexLocker lock(&mutex_);
        stop_ = true;
        wake_.wakeAll();
    }
    // A statement the database never answers must not keep the program from ending: the
    // thread is left to the end of the process then.
    if (thread_->wait(QDeadlineTimer(kDrainMs)))
        delete thread_;
    RunFailures();
}

void TRowWriter::SetDatabase(const QString &databaseName, const FirebirdLogin &login)
{
    QMutexLocker lock(&mutex_);
    databaseName_ = databaseName;
    login_ = login;
    openNow_ = true;
    wake_.wakeAll();
}

void TRowWriter::CloseDatabase()
{
    QMutexLocker lock(&mutex_);
    databaseName_.clear();
    closeNow_ = true;
    wake_.wakeAll();
    QDeadlineTimer deadline(kDrainMs);
    while (closeNow_ && !deadline.hasExpired())
        done_.wait(&mutex_, deadline);
}

void TRowWriter::Enqueue(RowWrite write)
{
    QMutexLocker lock(&mutex_);
    queue_.push_back(std::move(write));
    ++handed_;
    wake_.wakeAll();
}

int TRowWriter::Pending() const
{
    QMutexLocker lock(&mutex_);
    return int(handed_ - finished_);
}

bool TRowWriter::Flush(int timeoutMs)
{
    bool empty = false;
    {
        QMutexLocker lock(&mutex_);
        const quint64 target = handed_;
        QDeadlineTimer deadline(timeoutMs);
        while (finished_ < target && !deadline.hasExpired())
            done_.wait(&mutex_, deadline);
        empty = finished_ >= target;
    }
    RunFailures();
    return empty;
}

void TRowWriter::Drain(int timeoutMs)
{
    if (Flush(timeoutMs))
        return;
    {
        QMutexLocker lock(&mutex_);
        // What waits behind the write in hand is given up at once; the write in hand (a
        // statement the database holds) gets one more wait of the same length.
        giveUp_ = true;
        const std::size_t keep = inFlight_ ? 1 : 0;
        while (queue_.size() > keep) {
            failures_.emplace_back(queue_.back().failed, QStringLiteral("not written before the database was closed"));
            queue_.pop_back();
            ++finished_;
        }
        wake_.wakeAll();
        const quint64 target = handed_;
        QDeadlineTimer deadline(timeoutMs);
        while (finished_ < target && !deadline.hasExpired())
            done_.wait(&mutex_, deadline);
        giveUp_ = false;
    }
    RunFailures();
}

void TRowWriter::RunFailures()
{
    decltype(failures_) failures;
    {
        QMutexLocker lock(&mutex_);
        failures.swap(failures_);
    }
    for (auto &[handler, error] : failures)
        if (handler)
            handler(error);
}

void TRowWriter::CloseConnection()
{
    if (QSqlDatabase::contains(connection_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            CloseWatchedConnection(db);
        }
        QSqlDatabase::removeDatabase(connection_);
    }
    openName_.clear();
}

bool TRowWriter::EnsureOpen()
{
    QString name;
    FirebirdLogin login;
    {
        QMutexLocker lock(&mutex_);
        name = databaseName_;
        login = login_;
    }
    if (name.isEmpty())
        return false;
    if (openName_ == name && QSqlDatabase::database(connection_, false).isOpen())
        return true;
    CloseConnection();
    QSqlDatabase db = AddFirebirdConnection(connection_, name, login);
    // Watched as the window's are: a server that stalls loses the connection at the bound
    // (the queue is kept and written after the reconnect), and a quit is not held by it.
    if (!OpenWatchedConnection(db))
        return false;
    openName_ = name;
    return true;
}

TRowWriter::Outcome TRowWriter::Write(RowWrite &write, QString &error)
{
    if (write.keyIndex >= 0 && write.keyIndex < write.values.size()) {
        const auto it = renamed_.constFind(write.values.at(write.keyIndex).toString());
        if (it != renamed_.cend())
            write.values[write.keyIndex] = *it;
    }
    auto run = [&]() -> int { // 1 written, 0 statement failed, -1 connection lost
        if (!EnsureOpen()) {
            error = QSqlDatabase::database(connection_, false).lastError().text();
            return -1;
        }
        QSqlQuery q(QSqlDatabase::database(connection_, false));
        if (q.prepare(write.sql)) {
            for (const QVariant &v : write.values)
                q.addBindValue(v);
            if (q.exec())
                return 1;
        }
        error = q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
        return IsLostConnectionError(q.lastError()) ? -1 : 0;
    };
    int r = run();
    if (r == 1)
        return Outcome::Written;
    if (r == 0 && !write.spareKey.isEmpty() && write.keyIndex >= 0 && !write.keyTable.isEmpty()) {
        // A clash on the key: once more with the spare one.
        QSqlQuery q(QSqlDatabase::database(connection_, false));
        const QString key = write.values.at(write.keyIndex).toString();
        if (q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OID = ?").arg(write.keyTable))) {
            q.addBindValue(key);
            if (q.exec() && q.next() && q.value(0).toInt() > 0) {
                q.finish();
                write.values[write.keyIndex] = write.spareKey;
                renamed_.insert(key, write.spareKey);
                write.spareKey.clear();
                r = run();
                if (r == 1)
                    return Outcome::Written;
            }
        }
    }
    // Once more on a fresh connection.
    CloseConnection();
    r = run();
    if (r == 1)
        return Outcome::Written;
    return r < 0 ? Outcome::Lost : Outcome::Failed;
}

void TRowWriter::Loop()
{
    int retryMs = kRetryFirstMs;
    for (;;) {
        RowWrite write;
        bool giveUp = false;
        {
            QMutexLocker lock(&mutex_);
            while (queue_.empty() && !stop_ && !openNow_ && !closeNow_)
                wake_.wait(&mutex_);
            if (closeNow_) {
                lock.unlock();
                CloseConnection();
                lock.relock();
                closeNow_ = false;
                done_.wakeAll();
                continue;
            }
            if (queue_.empty() && stop_)
                break;
            if (queue_.empty()) {
                openNow_ = false;
                lock.unlock();
                EnsureOpen();
                continue;
            }
            openNow_ = false;
            write = queue_.front();
            giveUp = giveUp_;
            inFlight_ = true;
        }
        QString error = QStringLiteral("the database could not be reached");
        const Outcome outcome = giveUp ? Outcome::Failed : Write(write, error);
        QMutexLocker lock(&mutex_);
        inFlight_ = false;
        if (outcome == Outcome::Lost && !giveUp_ && !stop_) {
            // Kept, in its place: the database comes back or the drain gives it up.
            wake_.wait(&mutex_, retryMs);
            retryMs = std::min(retryMs * 2, kRetryCapMs);
            continue;
        }
        retryMs = kRetryFirstMs;
        queue_.pop_front();
        ++finished_;
        if (outcome != Outcome::Written) {
            failures_.emplace_back(write.failed, error);
            QMetaObject::invokeMethod(this, &TRowWriter::RunFailures, Qt::QueuedConnection);
        }
        done_.wakeAll();
    }
    CloseConnection();
}
