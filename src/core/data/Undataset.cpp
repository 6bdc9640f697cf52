#include "core/data/Undataset.h"

#include "core/data/Unfbclient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/text/Uncodec.h"
#include "core/data/Unrecordoid.h"
#include "core/data/Unfirebird.h"
#include "core/platform/SocketWatch.h"
#include "core/platform/WorkerThreads.h"
#include "core/data/Undatanotice.h"

#include <QRegularExpression>

#include <utility>

namespace {

QString Upper(const QString &s)
{
    return s.toUpper();
}

} // namespace

std::shared_ptr<const TableColumns> ColumnsOf(const QSqlDatabase &db, const QString &table, QSqlError *error)
{
    // The program never creates or alters tables, so a table's description is read once
    // per database and kept; an answer that came back empty (a lost connection) is not kept.
    static QHash<QString, std::shared_ptr<const TableColumns>> cache;
    static const auto none = std::make_shared<const TableColumns>();
    const QString key = db.databaseName() + QLatin1Char('|') + table.toUpper();
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    auto info = std::make_shared<TableColumns>();
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (ExecBound(q,
                      QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, "
                                     "F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                                     "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                     "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"),
                      {table.toUpper()})) {
            while (q.next()) {
                const QString name = q.value(0).toString().trimmed().toUpper();
                const int type = q.value(1).toInt();
                info->names << name;
                if (type == 261 && q.value(2).toInt() == 1)
                    info->textBlobs << name;
                else if ((type == 37 || type == 14) && !q.value(3).isNull())
                    info->widths.insert(name, q.value(3).toInt());
            }
            // A description cut short is not one: its columns would be taken for all of them.
            if (q.lastError().isValid()) {
                info->names.clear();
                if (error)
                    *error = FailureOn(db, q.lastError());
            }
        } else if (error) {
            *error = FailureOn(db, q.lastError());
        }
    }
    if (info->names.isEmpty())
        return none;
    cache.insert(key, info);
    return info;
}

namespace {
std::function<bool(const QSqlError &)> &ErrorHandler()
{
    static std::function<bool(const QSqlError &)> handler;
    return handler;
}
} // namespace

void SetDatabaseErrorHandler(std::function<bool(const QSqlError &)> handler)
{
    ErrorHandler() = std::move(handler);
}

bool ReportDatabaseError(const QSqlError &error)
{
    return ErrorHandler() && ErrorHandler()(error);
}

bool IsUniqueKeyViolation(const QSqlError &error)
{
    return error.nativeErrorCode() == QLatin1String("335544665") ||
           error.nativeErrorCode() == QLatin1String("335544349") ||
           error.databaseText().contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive);
}

namespace {
const QString kConflictText = QString::fromUtf8("다른 사용자가 이 자료를 먼저 수정했습니다. 현재 값을 다시 읽었습니다.");
} // namespace

SqlDataSet::SqlDataSet(QSqlDatabase readDb, QSqlDatabase updateDb, QString table, QStringList keyFields, QObject *parent)
    : QObject(parent), readDb_(std::move(readDb)), updateDb_(std::move(updateDb)), table_(std::move(table)),
      keyFields_(std::move(keyFields))
{
    for (QString &k : keyFields_)
        k = Upper(k);
}

// ---------------------------------------------------------------- counting after the first page

SqlDataSet::~SqlDataSet() = default;

namespace {

// Cancels what the attachment runs on the server now; callable from any thread. The statement
// fails with the server's "operation was cancelled"; its transaction stays, to be rolled back.
void CancelOnServer(unsigned int attachment)
{
    const fbclient::Library *library = fbclient::Loaded();
    if (!library || !library->cancelOperation)
        return;
    fbclient::Status status[20] = {};
    constexpr unsigned short kCancelRaise = 3; // fb_cancel_raise
    library->cancelOperation(status, &attachment, kCancelRaise);
}

// A change waits on the server for as long as another connection holds a row it changes (that
// connection's own change not yet committed: a bulk change still running on another PC, or a PC
// cut from the network before its commit, which the server keeps until it finds the PC gone,
// hours later). The server answers all the while, so the socket watch takes it for busy and
// leaves it: the change is cancelled on the server at the bound instead, and the window is told.
class ChangeBound
{
public:
    ChangeBound(const QSqlDatabase &db, int boundMs)
    {
        const QSqlDriver *driver = db.driver();
        if (!driver || db.driverName() != QLatin1String("QIBASE"))
            return;
        attachment_ = driver->handle().toUInt();
        if (attachment_ == 0)
            return;
        thread_ = std::thread([this, boundMs] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!returned_.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return finished_; })) {
                CancelOnServer(attachment_);
                cancelled_ = true;
            }
        });
    }
    ~ChangeBound() { Finish(); }
    ChangeBound(const ChangeBound &) = delete;
    ChangeBound &operator=(const ChangeBound &) = delete;

    // The statement is back: nothing is cancelled from here on. True when the bound cancelled it.
    bool Finish()
    {
        if (thread_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                finished_ = true;
            }
            returned_.notify_all();
            thread_.join();
        }
        return cancelled_;
    }

private:
    unsigned int attachment_ = 0;
    std::mutex mutex_;
    std::condition_variable returned_;
    bool finished_ = false;
    bool cancelled_ = false;
    std::thread thread_;
};

// Where the count connects: the read connection's parameters, taken on the thread that owns
// that connection (a connection is used only on the thread that made it).
using CountSource = AttachmentSource;

CountSource SourceOf(const QSqlDatabase &db)
{
    return SourceOfConnection(db);
}

QVariant ValueFromDb(bool textBlob, const QVariant &v)
{
    if (v.isNull())
        return v;
    if (textBlob && v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    if (v.typeId() == QMetaType::QString) {
        // CHAR columns come back padded; the system compares texts without the padding.
        QString s = v.toString();
        while (s.endsWith(' '))
            s.chop(1);
        return s;
    }
    return v;
}

struct CountJob
{
    CountSource source;
    QString countSql;
    QString pageSql;
    QVariantList values;
    QVector<bool> textBlob;
    // The place of a row: the count of the rows before it (values: `values`, then these).
    QString positionSql;
    QVariantList positionValues;
    // Pages of `pageSize` rows of this select in the set's order, by the count and the
    // place: the last page, and the pages around the row's place. The window's thread then
    // reads none of them by skipping rows (a jump to a place not read by key costs the server
    // a walk over every row before it).
    QString pagesSql;
    // The same select in the opposite order, where an index serves it (bothWays): pages
    // nearer the end are read from the end, skipping fewer rows.
    QString pagesSqlBack;
    int pageSize = 0;
    bool lastPage = false;
    bool aroundPosition = false;
    // Every row of a statement that reads a whole table (ReadOnCountThread), into `page`.
    QString rowsSql;
    QStringList textBlobs;
    std::shared_ptr<AwayRead> away;
    // A change run and committed in the job's own transaction (ChangeOnCountThread).
    QString changeSql;
};

QSqlError StoppedError()
{
    return QSqlError(QStringLiteral("stopped"), QStringLiteral("the read was stopped"), QSqlError::StatementError);
}

} // namespace

struct CountAnswer
{
    bool ok = false;
    int count = 0;
    int position = -1;
    QVector<QVector<QVariant>> page;
    std::map<int, QVector<QVector<QVariant>>> pages; // by page number (see CountJob)
    QSqlRecord record; // of rowsSql
    QSqlError error;
    // Of changeSql.
    int changed = -1;
    bool committed = false;
    bool commitUncertain = false;
};

namespace {

// The thread the late counts run on, with its connection. Opening a connection can take the
// server seconds on a cold morning, so the connection is kept for the session and opened
// again only when the read connection points elsewhere or the link broke.
class CountThread
{
public:
    static CountThread &Instance()
    {
        static CountThread *instance = [] {
            auto *t = new CountThread;
            // Stopped while the application is still whole; its connection goes with it.
            qAddPostRoutine([] { Instance().Stop(); });
            return t;
        }();
        return *instance;
    }

    void Post(std::function<void()> work)
    {
        QMetaObject::invokeMethod(worker_, std::move(work), Qt::QueuedConnection);
    }

    // Runs on the thread.
    CountAnswer Run(const CountJob &job)
    {
        CountAnswer answer;
        if (!Connect(job.source, answer.error))
            return answer;
        QSqlDatabase db = QSqlDatabase::database(kConnection, false);
        // The count and the first page in one snapshot of their own (see StartCount).
        if (!db.transaction()) {
            answer.error = FailureOn(db, db.lastError());
            db = QSqlDatabase();
            Drop();
            return answer;
        }
        // One read of the job: its first column as a number, or its rows.
        const auto read = [&](const QString &sql, const QVariantList &values, int *number,
                              QVector<QVector<QVariant>> *rows) {
            if (answer.error.isValid() || sql.isEmpty())
                return;
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!ExecBound(q, sql, values)) {
                answer.error = FailureOn(db, q.lastError());
                return;
            }
            const int columns = int(job.textBlob.size());
            while (q.next()) {
                if (number) {
                    *number = q.value(0).toInt();
                    return;
                }
                QVector<QVariant> row(columns);
                for (int c = 0; c < columns; ++c)
                    row[c] = ValueFromDb(job.textBlob[c], q.value(c));
                rows->push_back(std::move(row));
            }
            if (q.lastError().isValid() || WatchCutConnection(db))
                answer.error = FailureOn(db, q.lastError());
            else if (number)
                answer.error = QSqlError(QStringLiteral("no count"));
        };
        read(job.countSql, job.values, &answer.count, nullptr);
        read(job.positionSql, job.values + job.positionValues, &answer.position, nullptr);
        read(job.pageSql, job.values, nullptr, &answer.page);
        // The pages from `firstPage` to `lastPage` in one read.
        const auto readPages = [&](int firstPage, int lastPage) {
            const int first = firstPage * job.pageSize;
            const int end = std::min(answer.count, (lastPage + 1) * job.pageSize);
            if (end <= first)
                return;
            QVector<QVector<QVariant>> rows;
            const int after = answer.count - end; // rows listed after these
            if (!job.pagesSqlBack.isEmpty() && after < first) {
                read(job.pagesSqlBack + QStringLiteral(" ROWS %1 TO %2").arg(after + 1).arg(answer.count - first),
                     job.values, nullptr, &rows);
                std::reverse(rows.begin(), rows.end());
            } else {
                read(job.pagesSql + QStringLiteral(" ROWS %1 TO %2").arg(first + 1).arg(end), job.values, nullptr, &rows);
            }
            for (qsizetype i = 0; i < rows.size(); ++i)
                answer.pages[firstPage + int(i / job.pageSize)].push_back(std::move(rows[i]));
        };
        if (!job.rowsSql.isEmpty() && !answer.error.isValid())
            ReadAway(db, job, answer);
        if (!job.changeSql.isEmpty() && !answer.error.isValid())
            Change(db, job, answer);
        if (job.pageSize > 0 && answer.count > 0) {
            if (job.aroundPosition && answer.position >= 0) {
                const int page = std::min(answer.position, answer.count - 1) / job.pageSize;
                readPages(std::max(page - 1, 0), page + 1);
            }
            // A short last page leaves room on the screen for the end of the page before it.
            if (job.lastPage)
                readPages(std::max((answer.count - 1) / job.pageSize - 1, 0), (answer.count - 1) / job.pageSize);
        }
        if (!answer.committed)
            db.rollback(); // it only read, or its change is undone
        answer.ok = !answer.error.isValid();
        if (!answer.ok) {
            // A broken link is opened afresh for the next count.
            db = QSqlDatabase();
            Drop();
        }
        return answer;
    }

    // Runs on any thread: cancels the statement of `read` if the thread runs it now.
    void Cancel(const std::shared_ptr<AwayRead> &read)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!read || running_ != read)
            return;
        CancelLocked();
    }
    // Cancels the away read or change the thread runs now, if any.
    void CancelRunning()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_)
            CancelLocked();
    }

private:
    void CancelLocked()
    {
        if (attachment_ != 0)
            CancelOnServer(attachment_);
    }

    static constexpr const char *kConnection = "tarnwick-late-count";

    // Every row of job.rowsSql into answer.page, counting them into the shared progress and
    // giving up between two rows once a stop is asked (a stop during the server's own work
    // cancels the statement: Cancel).
    void ReadAway(QSqlDatabase &db, const CountJob &job, CountAnswer &answer)
    {
        AwayRead &read = *job.away;
        if (read.stopAsked) {
            answer.error = StoppedError();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = job.away;
        }
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (ExecBound(q, job.rowsSql, job.values)) {
                answer.record = q.record();
                const int columns = answer.record.count();
                QVector<bool> blob(columns);
                for (int c = 0; c < columns; ++c)
                    blob[c] = job.textBlobs.contains(answer.record.fieldName(c).toUpper());
                while (!read.stopAsked && q.next()) {
                    QVector<QVariant> row(columns);
                    // Texts as the server gives them: a grouping by the first characters of
                    // an address keeps the blank it ends on.
                    for (int c = 0; c < columns; ++c)
                        row[c] = blob[c] ? ValueFromDb(true, q.value(c)) : q.value(c);
                    answer.page.push_back(std::move(row));
                    read.rows.store(answer.page.size());
                }
                // A fetch cut under the rows may end as if the rows had ended: not a page.
                if (!read.stopAsked && (q.lastError().isValid() || WatchCutConnection(db)))
                    answer.error = FailureOn(db, q.lastError());
            } else {
                answer.error = FailureOn(db, q.lastError());
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_.reset();
        }
        if (read.stopAsked) {
            answer.page.clear();
            answer.error = StoppedError();
        }
    }

    // Runs job.changeSql and commits it, unless a stop came before the commit; a stop while
    // the server works on it cancels the statement there (Cancel).
    void Change(QSqlDatabase &db, const CountJob &job, CountAnswer &answer)
    {
        AwayRead &read = *job.away;
        if (read.stopAsked || stopAsked_) {
            answer.error = StoppedError();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = job.away;
        }
        {
            QSqlQuery q(db);
            if (ExecBound(q, job.changeSql, job.values))
                answer.changed = q.numRowsAffected();
            else
                answer.error = FailureOn(db, q.lastError());
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_.reset();
        }
        // A stop that came while the server worked undoes the change even when the server
        // finished first: the user who pressed it is told that nothing changed.
        if (read.stopAsked || stopAsked_) {
            answer.error = StoppedError();
            return;
        }
        if (answer.error.isValid())
            return;
        if (db.commit()) {
            answer.committed = true;
            return;
        }
        answer.error = FailureOn(db, db.lastError());
        // The commit went out; whether the server kept it is not known once the link broke.
        answer.commitUncertain = IsLostConnectionError(answer.error);
    }

    CountThread()
    {
        thread_.setObjectName(QStringLiteral("late count"));
        worker_ = new QObject;
        worker_->moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
        // A count the server holds must not run on while the libraries are torn down: the end
        // of the program stops the thread and waits for it (within its bound) like any worker.
        platform::TrackWorker(&thread_, [this] { AskStop(); });
        thread_.start(QThread::LowPriority);
    }

    // Once: after the thread ends its job object is gone.
    void AskStop()
    {
        if (stopAsked_)
            return;
        stopAsked_ = true;
        // A long statement on a server that answers is not waited out at the end: it is
        // cancelled there, and a change rolled back.
        CancelRunning();
        Post([this] { Drop(); });
        thread_.quit();
    }
    std::atomic<bool> stopAsked_{false};

    void Stop()
    {
        AskStop();
        // A count the server holds does not hold the application's end: the thread and what
        // it touches are never freed, so it is let go here and waited for once more at the
        // program's very end.
        thread_.wait(QDeadlineTimer(platform::EndTimeLeftMs(kStopWaitMs)));
    }
    static constexpr int kStopWaitMs = 2000;

    bool Connect(const CountSource &source, QSqlError &error)
    {
        if (open_ && source == source_) {
            if (QSqlDatabase::database(kConnection, false).isOpen())
                return true;
        }
        Drop();
        if (!OpenAttachmentLike(kConnection, source, &error)) {
            EndAttachment(kConnection);
            return false;
        }
        source_ = source;
        open_ = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            attachment_ = QSqlDatabase::database(kConnection, false).driver()->handle().toUInt();
        }
        return true;
    }

    void Drop()
    {
        if (!open_)
            return;
        open_ = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            attachment_ = 0;
        }
        EndAttachment(kConnection);
    }

    QThread thread_;
    QObject *worker_ = nullptr;
    // Touched only on the thread.
    CountSource source_;
    bool open_ = false;
    // The attachment and the away read it runs, for a cancel from another thread.
    std::mutex mutex_;
    unsigned int attachment_ = 0;
    std::shared_ptr<AwayRead> running_;
};

} // namespace

void RunOnCountThread(std::function<void()> work)
{
    CountThread::Instance().Post(std::move(work));
}

void ReadOnCountThread(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                       const QStringList &textBlobs, std::shared_ptr<AwayRead> read, QObject *context,
                       std::function<void(bool ok, const QSqlRecord &record, AwayRows rows, const QSqlError &error)> done)
{
    CountJob job;
    job.source = SourceOf(db);
    job.rowsSql = sql;
    job.values = values;
    job.textBlobs = textBlobs;
    job.away = std::move(read);
    const QPointer<QObject> receiver(context);
    CountThread::Instance().Post([job = std::move(job), receiver, done = std::move(done)]() mutable {
        CountAnswer answer = CountThread::Instance().Run(job);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, answer = std::move(answer), done = std::move(done)]() mutable {
                if (receiver)
                    done(answer.ok, answer.record, std::move(answer.page), answer.error);
            },
            Qt::QueuedConnection);
    });
}

void ChangeOnCountThread(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                         std::shared_ptr<AwayRead> read, QObject *context, std::function<void(const ChangeAnswer &)> done)
{
    CountJob job;
    job.source = SourceOf(db);
    job.changeSql = sql;
    job.values = values;
    job.away = std::move(read);
    const QPointer<QObject> receiver(context);
    CountThread::Instance().Post([job = std::move(job), receiver, done = std::move(done)]() mutable {
        const CountAnswer answer = CountThread::Instance().Run(job);
        ChangeAnswer change;
        change.ok = answer.ok;
        change.rows = answer.ok ? answer.changed : -1;
        change.error = answer.error;
        change.stopped = answer.error.type() == QSqlError::StatementError
                         && answer.error.driverText() == StoppedError().driverText();
        change.uncertain = answer.commitUncertain;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, change, done = std::move(done)] {
                if (receiver)
                    done(change);
            },
            Qt::QueuedConnection);
    });
}

void StopAwayRead(const std::shared_ptr<AwayRead> &read)
{
    if (!read)
        return;
    read->stopAsked = true;
    CountThread::Instance().Cancel(read);
}

bool StatementScansTable(const QSqlDatabase &db, const QString &sql, const QString &table)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return false;
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    if (!handle.canConvert<unsigned int>())
        return false;
    const fbclient::Library *library = fbclient::Loaded();
    if (!library || !library->sqlInfo)
        return false;
    QString plan;
    unsigned int statement = handle.toUInt();
    fbclient::Status status[20] = {};
    constexpr char kGetPlan = 22; // isc_info_sql_get_plan
    const char items[] = {kGetPlan};
    QByteArray buffer(32000, '\0');
    if (library->sqlInfo(status, &statement, sizeof items, items, short(buffer.size()), buffer.data()) == 0
        && buffer.at(0) == kGetPlan) {
        const int length = quint8(buffer.at(1)) | quint8(buffer.at(2)) << 8;
        plan = QString::fromUtf8(buffer.mid(3, length));
    }
    return plan.contains(QRegularExpression(QStringLiteral("\\b%1 NATURAL\\b").arg(table), QRegularExpression::CaseInsensitiveOption));
}

void CountOnCountThread(const QSqlDatabase &db, const QString &countSql, const QVariantList &values,
                        QObject *context, std::function<void(bool ok, int count, const QSqlError &error)> done)
{
    CountJob job;
    job.source = SourceOf(db);
    job.countSql = countSql;
    job.values = values;
    const QPointer<QObject> receiver(context);
    CountThread::Instance().Post([job = std::move(job), receiver, done = std::move(done)]() mutable {
        const CountAnswer answer = CountThread::Instance().Run(job);
        // The receiver is looked at only on the main thread, where it lives and dies.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, answer, done = std::move(done)] {
                if (receiver)
                    done(answer.ok, answer.count, answer.error);
            },
            Qt::QueuedConnection);
    });
}

bool SqlDataSet::LateWorkWanted() const
{
    return countPending_ || placed_.has_value() || lastWanted_;
}

bool SqlDataSet::StartCount()
{
    // Queued by Open behind the events of the moment (the first screen's paint), and asked for
    // by a post or a delete (a new row's place) and by the jump to the end. Counting a large
    // table takes the server from half a second to several on a cold file: it runs on the
    // count thread with a connection of its own while the window goes on answering. Each
    // job asks for all that is wanted at its start, in one snapshot; a newer job makes the
    // answer of an older one void. A caller that needs the count at once counts here
    // (WaitForCount).
    if (!LateWorkWanted())
        return true;
    if (state_ != State::Browse || !QCoreApplication::instance() || !readDb_.isValid()) {
        countDeferred_ = state_ != State::Browse;
        return true;
    }
    CountJob job;
    job.source = SourceOf(readDb_);
    job.countSql = QStringLiteral("SELECT COUNT(*) FROM ") + table_ + WhereSql(QString(), false);
    job.values = window_.values;
    job.textBlob = textBlob_;
    if (countPending_)
        job.pageSql = FirstPageSql();
    if (placed_) {
        job.positionSql = QStringLiteral("SELECT COUNT(*) FROM ") + table_ +
                          WhereSql(AfterSql(OrderValuesOf(placed_->row), true, job.positionValues), false);
        job.aroundPosition = true;
    }
    job.lastPage = lastWanted_;
    if (job.aroundPosition || job.lastPage) {
        job.pagesSql = WindowSql(-1, QString(), false, false);
        if (window_.bothWays)
            job.pagesSqlBack = WindowSql(-1, QString(), true, false);
        job.pageSize = pageSize_;
    }
    countRunning_ = true;
    const quint64 ticket = ++countTicket_;
    const QPointer<SqlDataSet> self(this);
    CountThread::Instance().Post([job = std::move(job), ticket, self] {
        CountAnswer answer = CountThread::Instance().Run(job);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ticket, answer = std::move(answer)]() mutable {
                if (self)
                    self->LateCountAnswered(ticket, std::move(answer));
            },
            Qt::QueuedConnection);
    });
    return true;
}

void SqlDataSet::LateCountAnswered(quint64 ticket, CountAnswer answer)
{
    if (ticket != countTicket_ || !countRunning_)
        return; // asked again, counted meanwhile, reopened or closed
    countRunning_ = false;
    if (!LateWorkWanted())
        return;
    if (state_ != State::Browse) {
        // A row being entered is not moved under the user's hands: the work is asked for
        // again once the row is stored or given up.
        countDeferred_ = true;
        return;
    }
    if (!answer.ok) {
        // The rows known stay; the list is whole again on the next open or refresh.
        countPending_ = false;
        lastWanted_ = false;
        SettlePlacement();
        Fail(answer.error, QStringLiteral("count"));
        return;
    }
    const bool wasPending = countPending_;
    countPending_ = false;
    if (placed_) {
        // The new row's place is known: the list is laid out by the server's order again.
        const int at = placed_->at;
        const int position = std::clamp(answer.position, 0, std::max(answer.count - 1, 0));
        int row = current_;
        if (current_ == at) {
            row = position;
        } else if (current_ >= 0) {
            const int server = current_ > at ? current_ - 1 : current_; // without the new row
            row = server >= position ? server + 1 : server;
        }
        row = answer.count == 0 ? -1 : std::clamp(row, 0, answer.count - 1);
        Q_EMIT AboutToReset();
        DropPages();
        placed_.reset();
        count_ = answer.count;
        if (wasPending && !answer.page.isEmpty())
            KeepPage(0, std::move(answer.page));
        for (auto &[page, rows] : answer.pages)
            KeepPage(page, std::move(rows));
        // What reads the current row as the rows are laid out again (a bound field) reads the
        // row that will be current, whose page came with the place: the index it had before
        // now names a row far from any page held, read only by a skip over every row before
        // it.
        current_ = row;
        Q_EMIT DataReset();
        eof_ = count_ == 0;
        bof_ = row <= 0;
        SetCurrent(row);
        Q_EMIT CountArrived(count_);
    } else if (wasPending) {
        CountDone(answer.count, std::move(answer.page));
    } else if (answer.count != count_) {
        // Others added or removed rows since the list was counted.
        Q_EMIT AboutToReset();
        DropPages();
        count_ = answer.count;
        Q_EMIT DataReset();
        const int row = count_ == 0 ? -1 : std::clamp(current_, 0, count_ - 1);
        eof_ = count_ == 0;
        bof_ = row <= 0;
        SetCurrent(row);
        Q_EMIT CountArrived(count_);
    }
    if (lastWanted_) {
        lastWanted_ = false;
        if (count_ == answer.count) {
            for (auto &[page, rows] : answer.pages) {
                if (!pages_.count(page))
                    KeepPage(page, std::move(rows));
            }
        }
        Last();
    }
}

void SqlDataSet::SettlePlacement()
{
    // Without its place the new row is shown where the server's order puts it, at the index
    // the list had; the rows are read afresh.
    if (!placed_)
        return;
    Q_EMIT AboutToReset();
    DropPages();
    placed_.reset();
    Q_EMIT DataReset();
    const int row = count_ == 0 ? -1 : std::clamp(current_, 0, count_ - 1);
    eof_ = count_ == 0;
    bof_ = row <= 0;
    // A row being entered keeps the editor's place; the post that follows moves the set.
    if (state_ == State::Browse)
        SetCurrent(row);
    else
        current_ = row;
}

void SqlDataSet::GoToLast()
{
    // The last page of a large table is far from any key read so far: reading it (and
    // counting, when the count is not in yet) takes the server seconds on a cold file. It is
    // read on the count thread and the set moves there when it is in. Where an index serves
    // the order backwards and the count is in, the last page is the first rows of that order:
    // a read by key, at once. A new row still waiting for its place then takes it from the
    // server's order; the rows are laid out again with the last one current, so that nothing
    // reads the row at the index the new one had.
    if (windowed_ && window_.bothWays && !countPending_ && placed_ && state_ == State::Browse && count_ > 0) {
        current_ = count_ - 1;
        SettlePlacement();
    }
    const bool known = !windowed_ || (!countPending_ && !placed_ &&
                                      (count_ == 0 || window_.bothWays || pages_.count((count_ - 1) / pageSize_) > 0));
    if (known) {
        Last();
        return;
    }
    SettlePlacement();
    lastWanted_ = true;
    StartCount();
}

bool SqlDataSet::CountNow()
{
    // The count and the first page in one short transaction of their own: QIBASE starts it as
    // a snapshot, so the two agree with each other whatever others commit meanwhile, and it
    // ends as soon as both are in. On failure the first page stays; the list is whole again
    // on the next open or refresh.
    SettlePlacement();
    CancelCount();
    if (!readDb_.transaction())
        return Fail(readDb_.lastError(), QStringLiteral("count"));
    int count = 0;
    QVector<Row> page;
    const bool ok = CountRows(count) && ReadRows(FirstPageSql(), window_.values, page, QStringLiteral("count"));
    readDb_.rollback(); // it only read
    if (ok)
        CountDone(count, std::move(page));
    return ok;
}

void SqlDataSet::CancelCount()
{
    countPending_ = false;
    countRunning_ = false;
    countDeferred_ = false;
    lastWanted_ = false;
    ++countTicket_;
}

bool SqlDataSet::WaitForCount()
{
    return !countPending_ || CountNow();
}

void SqlDataSet::CountDone(int count, QVector<Row> page)
{
    // The rows after the first page are read by key after its last row and counted from it:
    // a first page that is no longer the first page of the count (a row added, removed or
    // moved into it meanwhile) would lose or repeat rows. It is replaced by the one read
    // with the count.
    const auto held = pages_.find(0);
    bool same = held != pages_.end() && held->second.size() == page.size();
    for (qsizetype i = 0; same && i < page.size(); ++i)
        same = OrderValuesOf(held->second[i]) == OrderValuesOf(page[i]);
    if (same) {
        if (count > count_) {
            Q_EMIT RowsAboutToBeAppended(count_, count - 1);
            count_ = count;
            Q_EMIT RowsAppended();
        }
    } else {
        Q_EMIT AboutToReset();
        DropPages();
        count_ = count;
        if (!page.isEmpty())
            KeepPage(0, std::move(page));
        Q_EMIT DataReset();
        eof_ = count_ == 0;
        const int row = count_ == 0 ? -1 : std::clamp(current_, 0, count_ - 1);
        bof_ = row <= 0;
        SetCurrent(row);
    }
    Q_EMIT CountArrived(count_);
}

void SqlDataSet::SetSelectSql(const QString &sql, const QVariantList &values)
{
    windowed_ = false;
    selectSql_ = sql;
    positional_ = values;
    named_.clear();
}

void SqlDataSet::SetSelectSql(const QString &sql, const QVariantMap &namedValues)
{
    windowed_ = false;
    selectSql_ = sql;
    positional_.clear();
    named_ = namedValues;
}

QString SqlDataSet::SelectSql() const
{
    if (!windowed_)
        return selectSql_;
    return WindowSql(-1, QString(), false, false);
}

QString SqlDataSet::WindowSql(int first, const QString &extra, bool reversed, bool hidePlaced) const
{
    return QStringLiteral("SELECT ") + (first >= 0 ? QStringLiteral("FIRST %1 ").arg(first) : QString()) + window_.columns +
           QStringLiteral(" FROM ") + table_ + WhereSql(extra, hidePlaced) + OrderSql(reversed);
}

QVariantList SqlDataSet::ReadValues() const
{
    QVariantList values = window_.values;
    if (placed_)
        values << KeysOf(placed_->row);
    return values;
}

void SqlDataSet::SetWindowedSelect(const WindowedSelect &select)
{
    windowed_ = true;
    window_ = select;
    if (window_.columns.trimmed().isEmpty())
        window_.columns = QStringLiteral("*");
    order_.clear();
    for (const SortField &f : select.order)
        order_.push_back({Upper(f.field), f.descending});
    // The key fields go the way of the last sort field: an index serves an order only when
    // every field of it runs the same way as the index, so a descending order followed by
    // an ascending key would have the server sort the whole table for every page.
    const bool keysDown = !order_.isEmpty() && order_.back().descending;
    for (const QString &key : std::as_const(keyFields_)) {
        const bool listed = std::any_of(order_.cbegin(), order_.cend(), [&](const SortField &f) { return f.field == key; });
        if (!listed)
            order_.push_back({key, keysDown});
    }
    // The select shows what the form asked for; the order fields are read as well, since the
    // next page starts after the last row's values of them.
    if (window_.columns.trimmed() != QLatin1String("*")) {
        const QStringList listed = window_.columns.toUpper().split(QLatin1Char(','));
        for (const SortField &f : std::as_const(order_)) {
            const bool present = std::any_of(listed.cbegin(), listed.cend(),
                                             [&](const QString &c) { return c.trimmed() == f.field; });
            if (!present)
                window_.columns += QStringLiteral(", ") + f.field;
        }
    }
    selectSql_.clear();
}

bool SqlDataSet::Fail(const QSqlError &error, const QString &what)
{
    lastSqlError_ = error;
    lastError_ = what + QStringLiteral(": ") + error.text();
    lastErrorConflict_ = false;
    lastErrorSilent_ = ReportDatabaseError(error);
    Q_EMIT DatabaseError(error);
    return false;
}

bool SqlDataSet::FailText(const QString &text)
{
    lastSqlError_ = QSqlError();
    lastError_ = text;
    lastErrorSilent_ = false;
    lastErrorConflict_ = false;
    return false;
}

void SqlDataSet::SetState(State s)
{
    if (state_ == s)
        return;
    state_ = s;
    Q_EMIT StateChanged(s);
    if (s == State::Browse && countDeferred_ && LateWorkWanted()) {
        countDeferred_ = false;
        QMetaObject::invokeMethod(this, [this] { StartCount(); }, Qt::QueuedConnection);
    }
}

void SqlDataSet::SetCurrent(int row)
{
    current_ = row;
    Q_EMIT CurrentChanged(row);
    if (AfterScroll)
        AfterScroll(*this);
}

QVariant SqlDataSet::FromDb(int column, const QVariant &v) const
{
    return ValueFromDb(column < textBlob_.size() && textBlob_[column], v);
}

bool SqlDataSet::Describe(const QSqlRecord &rec)
{
    fieldNames_.clear();
    for (int i = 0; i < rec.count(); ++i)
        fieldNames_ << Upper(rec.fieldName(i));
    const QStringList blobs = ColumnsOf(readDb_, table_)->textBlobs;
    textBlob_.fill(false, fieldNames_.size());
    for (int i = 0; i < fieldNames_.size(); ++i)
        textBlob_[i] = blobs.contains(fieldNames_[i]);
    orderColumns_.clear();
    for (const SortField &f : std::as_const(order_))
        orderColumns_ << int(fieldNames_.indexOf(f.field));
    return true;
}

bool SqlDataSet::ReadRows(const QString &sql, const QVariantList &values, QVector<Row> &rows, const QString &what)
{
    return ReadRows(
        sql,
        [&](QSqlQuery &q) {
            for (const QVariant &v : values)
                q.addBindValue(v);
        },
        rows, what, fieldNames_.isEmpty());
}

bool SqlDataSet::ReadRows(const QString &sql, const std::function<void(QSqlQuery &)> &bind, QVector<Row> &rows,
                          const QString &what, bool describe)
{
    // The query lives only inside this function: QIBASE ends the statement's transaction
    // when the query goes, so no read transaction stays open once the rows are in.
    QSqlError error;
    {
        QSqlQuery q(readDb_);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            error = FailureOn(readDb_, q.lastError());
        } else {
            bind(q);
            if (!q.exec()) {
                error = FailureOn(readDb_, q.lastError());
            } else {
                if (describe)
                    Describe(q.record());
                const int columns = int(fieldNames_.size());
                while (q.next()) {
                    Row row(columns);
                    for (int c = 0; c < columns; ++c)
                        row[c] = FromDb(c, q.value(c));
                    rows.push_back(std::move(row));
                }
                // A fetch that fails partway must not look like the end of the data.
                if (q.lastError().isValid())
                    error = FailureOn(readDb_, q.lastError());
            }
        }
    }
    if (error.isValid())
        return Fail(error, what);
    return true;
}

bool SqlDataSet::ReadAll(QVector<Row> &rows)
{
    // A list that could not be read whole is not shown in part: its rows and its count
    // would disagree without anyone saying so.
    return ReadRows(
        selectSql_,
        [this](QSqlQuery &q) {
            for (const QVariant &v : std::as_const(positional_))
                q.addBindValue(v);
            for (auto it = named_.cbegin(); it != named_.cend(); ++it)
                q.bindValue(it.key().startsWith(':') ? it.key() : ':' + it.key(), it.value());
        },
        rows, QStringLiteral("open"), true);
}

QString SqlDataSet::WhereSql(const QString &extra, bool hidePlaced) const
{
    QStringList parts;
    if (!window_.where.trimmed().isEmpty())
        parts << QLatin1Char('(') + window_.where + QLatin1Char(')');
    if (hidePlaced && placed_) {
        // The new row is shown at its own place until the server's order has it: the pages
        // are read without it (its key values follow the condition's, see ReadValues).
        QStringList same;
        for (const QString &key : keyFields_)
            same << key + QStringLiteral(" IS NOT DISTINCT FROM ?");
        parts << QStringLiteral("NOT (") + same.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    if (!extra.isEmpty())
        parts << QLatin1Char('(') + extra + QLatin1Char(')');
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

QString SqlDataSet::OrderSql(bool reversed) const
{
    // NULLs first going up and last going down, said out loud so that the keyset conditions
    // below agree with the order whatever the server's default.
    QStringList parts;
    for (const SortField &f : order_) {
        const bool desc = f.descending != reversed;
        parts << f.field + (desc ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    }
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString SqlDataSet::AfterSql(const QVariantList &orderValues, bool reversed, QVariantList &values,
                             bool *nullsApart) const
{
    // (a, b, key) > (x, y, k) written out, since dialect 1 has no row comparison:
    // a after x, or a = x and b after y, or ... ; NULL sorts first going up.
    const qsizetype valuesBefore = values.size();
    QStringList terms;
    QStringList equal;
    QVariantList equalValues;
    const SortField &lead = order_.front();
    const QVariant leadValue = orderValues.value(0);
    const bool leadDown = lead.descending != reversed;
    // Going down the first field, the rows where it is NULL follow every value; left in, the
    // OR with IS NULL keeps the server from bounding its index walk by the value.
    const bool splitNulls = nullsApart && leadDown && !leadValue.isNull();
    if (nullsApart)
        *nullsApart = splitNulls;
    for (int i = 0; i < order_.size(); ++i) {
        const SortField &f = order_[i];
        const bool desc = f.descending != reversed;
        const bool nullsFirst = !desc;
        const QVariant v = orderValues.value(i);
        QString after;
        QVariantList afterValues;
        if (v.isNull()) {
            after = nullsFirst ? f.field + QStringLiteral(" IS NOT NULL") : QString();
        } else {
            const QString op = desc ? QStringLiteral(" < ?") : QStringLiteral(" > ?");
            after = nullsFirst || (i == 0 && splitNulls)
                        ? f.field + op
                        : QLatin1Char('(') + f.field + op + QStringLiteral(" OR ") + f.field + QStringLiteral(" IS NULL)");
            afterValues << v;
        }
        if (!after.isEmpty()) {
            QStringList term = equal;
            term << after;
            terms << QLatin1Char('(') + term.join(QStringLiteral(" AND ")) + QLatin1Char(')');
            values << equalValues << afterValues;
        }
        if (v.isNull()) {
            equal << f.field + QStringLiteral(" IS NULL");
        } else {
            equal << f.field + QStringLiteral(" = ?");
            equalValues << v;
        }
    }
    if (terms.isEmpty())
        return QStringLiteral("1 = 0");
    // A plain bound on the first field in front, which the server can answer from that
    // field's index; the OR chain alone makes it read the whole table.
    if (!leadValue.isNull() && (!leadDown || splitNulls)) {
        QVariantList all;
        all << leadValue << values.mid(valuesBefore);
        values = values.mid(0, valuesBefore) + all;
        return lead.field + (leadDown ? QStringLiteral(" <= ? AND (") : QStringLiteral(" >= ? AND (")) +
               terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    return terms.join(QStringLiteral(" OR "));
}

bool SqlDataSet::ReadPageAfter(const QVariantList &orderValues, bool reversed, int wanted, QVector<Row> &rows)
{
    QVariantList values = ReadValues();
    bool nullsApart = false;
    const QString after = AfterSql(orderValues, reversed, values, &nullsApart);
    if (!ReadRows(WindowSql(wanted, after, reversed), values, rows, QStringLiteral("fetch")))
        return false;
    if (nullsApart && rows.size() < wanted) {
        // The rows without a value in the first field come last this way.
        QVector<Row> more;
        if (!ReadRows(WindowSql(wanted - int(rows.size()), order_.front().field + QStringLiteral(" IS NULL"), reversed),
                      ReadValues(), more, QStringLiteral("fetch")))
            return false;
        rows += more;
    }
    if (reversed)
        std::reverse(rows.begin(), rows.end());
    return true;
}

bool SqlDataSet::CountRows(int &count)
{
    QSqlError error;
    {
        QSqlQuery q(readDb_);
        q.setForwardOnly(true);
        if (ExecBound(q, QStringLiteral("SELECT COUNT(*) FROM ") + table_ + WhereSql(QString()), ReadValues()) && q.next())
            count = q.value(0).toInt();
        else
            error = FailureOn(readDb_, q.lastError());
    }
    if (error.isValid())
        return Fail(error, QStringLiteral("count"));
    return true;
}

QVariantList SqlDataSet::OrderValuesOf(const Row &row) const
{
    QVariantList values;
    for (int column : orderColumns_)
        values << (column >= 0 ? row.value(column) : QVariant());
    return values;
}

bool SqlDataSet::LoadPage(int page) const
{
    if (pages_.count(page))
        return true;
    const int rowsRead = ServerRows();
    if (loadingPage_ || pageFailed_ || page < 0 || page * pageSize_ >= rowsRead)
        return false;
    auto *self = const_cast<SqlDataSet *>(this);
    const int first = page * pageSize_;
    const int wanted = std::min(pageSize_, rowsRead - first);
    const int afterPage = rowsRead - first - wanted; // rows listed after this page
    QVector<Row> rows;
    loadingPage_ = true;
    bool ok = false;
    // Without an index of the opposite direction pages are always read going the set's own
    // way: the other way the server would sort the whole table per page.
    if (const auto start = boundaries_.find(page); start != boundaries_.end()) {
        // By key: the server starts right after the last row of the page before.
        ok = self->ReadPageAfter(start->second, false, wanted, rows);
    } else if (const auto end = boundariesBack_.find(page); window_.bothWays && end != boundariesBack_.end()) {
        // By key from the other end: right before the first row of the page after.
        ok = self->ReadPageAfter(end->second, true, wanted, rows);
    } else {
        // A jump to a place not seen yet (the scroll bar dragged, the last row); nearer the
        // end it is counted from the end, where the server skips fewer rows.
        const bool fromEnd = window_.bothWays && afterPage < first;
        const int skipped = fromEnd ? afterPage : first;
        ok = self->ReadRows(WindowSql(-1, QString(), fromEnd) +
                                QStringLiteral(" ROWS %1 TO %2").arg(skipped + 1).arg(skipped + wanted),
                            ReadValues(), rows, QStringLiteral("fetch"));
        if (fromEnd)
            std::reverse(rows.begin(), rows.end());
    }
    loadingPage_ = false;
    if (!ok) {
        // Reported once; the view asking again for every cell must not repeat the error
        // until the list is read afresh (Refresh, Open) or the connection is back.
        pageFailed_ = true;
        QMetaObject::invokeMethod(self, [self, page] { Q_EMIT self->PageFailed(page); }, Qt::QueuedConnection);
        return false;
    }
    KeepPage(page, std::move(rows));
    TrimPages(page);
    return true;
}

void SqlDataSet::WhenNoRowIsTyped(QObject *context, std::function<void()> work)
{
    if (state_ != State::Insert && state_ != State::Edit) {
        work();
        return;
    }
    // Queued: the state leaves the typed row in the middle of a post or cancel, before its
    // after-rules ran.
    connect(this, &SqlDataSet::StateChanged, context, std::move(work),
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void SqlDataSet::ReadFailedPagesAgain()
{
    if (!std::exchange(pageFailed_, false))
        return;
    Q_EMIT PagesReadable();
}

void SqlDataSet::KeepPage(int page, QVector<Row> rows) const
{
    // Where the pages beside it start is kept (a few values a page), so that scrolling back
    // to a page that was dropped, or up from the end, reads it by key.
    if (rows.size() == pageSize_)
        boundaries_[page + 1] = OrderValuesOf(rows.back());
    if (window_.bothWays && page > 0 && !rows.isEmpty())
        boundariesBack_[page - 1] = OrderValuesOf(rows.front());
    pages_[page] = std::move(rows);
}

void SqlDataSet::TrimPages(int keep) const
{
    const int currentPage = current_ >= 0 ? current_ / pageSize_ : -1;
    while (int(pages_.size()) > maxPages_) {
        // Drop the page farthest from the one just asked for; the current row's page stays.
        auto far = pages_.end();
        int distance = -1;
        for (auto it = pages_.begin(); it != pages_.end(); ++it) {
            if (it->first == keep || it->first == currentPage)
                continue;
            const int d = std::abs(it->first - keep);
            if (d > distance) {
                distance = d;
                far = it;
            }
        }
        if (far == pages_.end())
            break;
        pages_.erase(far);
    }
}

void SqlDataSet::DropPages()
{
    pages_.clear();
    boundaries_.clear();
    boundariesBack_.clear();
    pageFailed_ = false;
}

const SqlDataSet::Row *SqlDataSet::RowAt(int row) const
{
    if (!windowed_)
        return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr;
    if (row < 0 || row >= count_)
        return nullptr;
    if (placed_) {
        // The pages hold the other rows; the new row sits at its place between them.
        if (row == placed_->at)
            return &placed_->row;
        if (row > placed_->at)
            --row;
    }
    const int page = row / pageSize_;
    if (!LoadPage(page))
        return nullptr;
    const QVector<Row> &rows = pages_[page];
    const int at = row - page * pageSize_;
    return at < rows.size() ? &rows[at] : nullptr;
}

SqlDataSet::Row *SqlDataSet::MutableRowAt(int row)
{
    return const_cast<Row *>(RowAt(row));
}

QVariantList SqlDataSet::KeysOf(const Row &row) const
{
    QVariantList keys;
    for (const QString &key : keyFields_) {
        const int i = FieldIndex(key);
        keys << (i >= 0 ? row.value(i) : QVariant());
    }
    return keys;
}

bool SqlDataSet::ReRead(const QVariantList &keys, Row &row, bool *gone)
{
    if (gone)
        *gone = false;
    QStringList where;
    for (const QString &key : std::as_const(keyFields_))
        where << key + QStringLiteral(" IS NOT DISTINCT FROM ?");
    const QString sql = QStringLiteral("SELECT * FROM ") + table_ + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    QSqlError error;
    bool found = false;
    {
        QSqlQuery q(readDb_);
        q.setForwardOnly(true);
        if (!ExecBound(q, sql, keys)) {
            error = FailureOn(readDb_, q.lastError());
        } else if (q.next()) {
            found = true;
            const QSqlRecord rec = q.record();
            for (int c = 0; c < fieldNames_.size(); ++c) {
                const int at = rec.indexOf(fieldNames_[c]);
                if (at >= 0)
                    row[c] = FromDb(c, q.value(at));
            }
        } else if (q.lastError().isValid()) {
            // A fetch that failed is not a row that is gone.
            error = FailureOn(readDb_, q.lastError());
        }
    }
    if (error.isValid())
        return Fail(error, QStringLiteral("read again"));
    if (!found && gone)
        *gone = true;
    return found;
}

int SqlDataSet::PositionOf(const Row &orderRow)
{
    // The row's place is the count of rows before it in the order.
    QVariantList values = ReadValues();
    const QString before = AfterSql(OrderValuesOf(orderRow), true, values);
    QSqlError error;
    int position = -1;
    {
        QSqlQuery q(readDb_);
        q.setForwardOnly(true);
        if (ExecBound(q, QStringLiteral("SELECT COUNT(*) FROM ") + table_ + WhereSql(before), values) && q.next())
            position = q.value(0).toInt();
        else
            error = FailureOn(readDb_, q.lastError());
    }
    if (error.isValid()) {
        Fail(error, QStringLiteral("locate"));
        return -1;
    }
    return position;
}

bool SqlDataSet::WindowedLocate(const QString &condition, const QVariantList &conditionValues)
{
    SettlePlacement();
    QVariantList values = ReadValues();
    values << conditionValues;
    QVector<Row> found;
    if (!ReadRows(WindowSql(1, condition, false), values, found, QStringLiteral("locate")))
        return false;
    if (found.isEmpty())
        return false;
    const int position = PositionOf(found.front());
    if (position < 0)
        return false;
    return MoveTo(position);
}

bool SqlDataSet::Open()
{
    Close();
    DropPages();
    if (windowed_ && window_.openAtEnd && window_.bothWays) {
        if (!OpenAtEnd())
            return false;
    } else if (windowed_ && window_.countLater) {
        // The first page describes the columns; a page that is not full holds every row.
        fieldNames_.clear();
        QVector<Row> first;
        if (!ReadRows(FirstPageSql(), window_.values, first, QStringLiteral("open")))
            return false;
        count_ = int(first.size());
        countPending_ = count_ == pageSize_;
        if (!first.isEmpty())
            KeepPage(0, std::move(first));
        if (countPending_)
            QMetaObject::invokeMethod(this, [this] { StartCount(); }, Qt::QueuedConnection);
    } else if (windowed_) {
        fieldNames_.clear();
        // An empty read describes the columns; then the server counts.
        QVector<Row> none;
        if (!ReadRows(QStringLiteral("SELECT FIRST 0 ") + window_.columns + QStringLiteral(" FROM ") + table_ +
                          WhereSql(QString()),
                      window_.values, none, QStringLiteral("open")))
            return false;
        int count = 0;
        if (!CountRows(count))
            return false;
        count_ = count;
    }
    QVector<Row> rows;
    if (!windowed_ && !ReadAll(rows))
        return false;
    return Opened(std::move(rows));
}

struct SqlDataSet::Shown
{
    bool windowed = false;
    WindowedSelect window;
    QList<SortField> order;
    QVector<int> orderColumns;
    QString selectSql;
    QVariantList positional;
    QVariantMap named;
    int count = 0;
    std::map<int, QVector<Row>> pages;
    std::map<int, QVariantList> boundaries;
    std::map<int, QVariantList> boundariesBack;
    bool pageFailed = false;
    bool countPending = false;
    std::optional<Placed> placed;
    QStringList fieldNames;
    QVector<bool> textBlob;
    QVector<Row> rows;
    int current = -1;
    bool eof = true;
    bool bof = true;
};

SqlDataSet::Shown SqlDataSet::CopyShown() const
{
    return Shown{windowed_,    window_, order_,   orderColumns_, selectSql_, positional_, named_,   count_,
                 pages_,       boundaries_, boundariesBack_, pageFailed_, countPending_, placed_, fieldNames_,
                 textBlob_,    rows_,   current_, eof_,          bof_};
}

void SqlDataSet::PutBack(Shown shown)
{
    Close();
    Q_EMIT AboutToReset();
    windowed_ = shown.windowed;
    window_ = std::move(shown.window);
    order_ = std::move(shown.order);
    orderColumns_ = std::move(shown.orderColumns);
    selectSql_ = std::move(shown.selectSql);
    positional_ = std::move(shown.positional);
    named_ = std::move(shown.named);
    count_ = shown.count;
    pages_ = std::move(shown.pages);
    boundaries_ = std::move(shown.boundaries);
    boundariesBack_ = std::move(shown.boundariesBack);
    // A page that could not be read is read again when next asked for, by the old select.
    pageFailed_ = shown.pageFailed;
    placed_ = std::move(shown.placed);
    fieldNames_ = std::move(shown.fieldNames);
    textBlob_ = std::move(shown.textBlob);
    rows_ = std::move(shown.rows);
    eof_ = shown.eof;
    bof_ = shown.bof;
    state_ = State::Browse;
    Q_EMIT DataReset();
    Q_EMIT StateChanged(state_);
    current_ = -1;
    SetCurrent(std::min(shown.current, RecordCount() - 1));
    // The count the old rows waited for was let go with them: it is asked for again, and told
    // when the server gives it.
    countPending_ = shown.countPending;
    if (countPending_ || placed_)
        QMetaObject::invokeMethod(this, [this] { StartCount(); }, Qt::QueuedConnection);
}

bool SqlDataSet::OpenInstead(const std::function<void()> &select)
{
    std::optional<Shown> shown;
    if (state_ != State::Inactive) {
        if (state_ == State::Edit || state_ == State::Insert)
            Cancel();
        shown = CopyShown();
    }
    Close();
    select();
    if (Open())
        return true;
    if (shown)
        PutBack(std::move(*shown));
    return false;
}

std::shared_ptr<const SqlDataSet::Shown> SqlDataSet::KeepShown() const
{
    if (state_ == State::Inactive)
        return nullptr;
    return std::make_shared<const Shown>(CopyShown());
}

void SqlDataSet::PutBackShown(const std::shared_ptr<const Shown> &shown)
{
    if (state_ == State::Edit || state_ == State::Insert)
        Cancel();
    if (shown)
        PutBack(*shown);
    else
        Close();
}

bool SqlDataSet::OpenWith(const QSqlRecord &record, const AwayRows &rows)
{
    Close();
    DropPages();
    windowed_ = false;
    Describe(record);
    QVector<Row> own;
    own.reserve(rows.size());
    for (const QVector<QVariant> &row : rows) {
        Row r(fieldNames_.size());
        for (int c = 0; c < r.size() && c < row.size(); ++c)
            r[c] = FromDb(c, row[c]);
        own.push_back(std::move(r));
    }
    return Opened(std::move(own));
}

bool SqlDataSet::Opened(QVector<Row> rows)
{
    Q_EMIT AboutToReset();
    rows_ = std::move(rows);
    state_ = State::Browse;
    Q_EMIT DataReset();
    Q_EMIT StateChanged(state_);
    if (windowed_ && window_.openAtEnd) {
        // As Last() leaves it.
        bof_ = RecordCount() == 0;
        eof_ = true;
        SetCurrent(RecordCount() - 1);
        return true;
    }
    bof_ = true;
    eof_ = RecordCount() == 0;
    SetCurrent(RecordCount() == 0 ? -1 : 0);
    return true;
}

bool SqlDataSet::OpenAtEnd()
{
    // The last page, read from the end, also describes the columns.
    fieldNames_.clear();
    QVector<Row> last;
    if (!ReadRows(WindowSql(pageSize_, QString(), true), window_.values, last, QStringLiteral("open")))
        return false;
    std::reverse(last.begin(), last.end());
    int count = int(last.size());
    if (count == pageSize_ && !CountRows(count))
        return false;
    count_ = count;
    if (count == 0)
        return true;
    // Pages are counted from the first row: the last one holds what is left over.
    const int page = (count - 1) / pageSize_;
    const int held = std::min(int(last.size()), count - page * pageSize_);
    KeepPage(page, last.mid(last.size() - held));
    return true;
}

void SqlDataSet::Close()
{
    CancelCount();
    placed_.reset();
    const bool wasActive = state_ != State::Inactive;
    if (wasActive)
        Q_EMIT AboutToReset();
    rows_.clear();
    DropPages();
    count_ = 0;
    buffer_.clear();
    original_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    if (wasActive) {
        state_ = State::Inactive;
        Q_EMIT DataReset();
        Q_EMIT StateChanged(state_);
    }
}

bool SqlDataSet::IsEmpty()
{
    return RecordCount() == 0 && state_ != State::Insert;
}

bool SqlDataSet::MoveTo(int row)
{
    if (state_ == State::Edit || state_ == State::Insert) {
        if (!Post())
            return false;
    }
    if (row >= RecordCount() && countPending_)
        WaitForCount(); // the row may be among those not counted yet
    const int count = RecordCount();
    if (count == 0) {
        eof_ = bof_ = true;
        SetCurrent(-1);
        return false;
    }
    bof_ = row < 0;
    eof_ = row >= count;
    row = std::clamp(row, 0, count - 1);
    if (windowed_)
        RowAt(row); // the page comes in before the hooks read the row
    if (row != current_) {
        // A move made while the jump to the end waits for the count thread is the later
        // wish: the jump is not made under it.
        lastWanted_ = false;
        SetCurrent(row);
    }
    return !bof_ && !eof_;
}

bool SqlDataSet::First()
{
    const bool ok = MoveTo(0);
    bof_ = true;
    return ok;
}

bool SqlDataSet::Next()
{
    return MoveTo(current_ + 1);
}

bool SqlDataSet::Prior()
{
    return MoveTo(current_ - 1);
}

bool SqlDataSet::Last()
{
    const bool ok = MoveTo(RecordCount() - 1);
    eof_ = true;
    return ok;
}

int SqlDataSet::FieldIndex(const QString &name) const
{
    return int(fieldNames_.indexOf(Upper(name)));
}

QVariant SqlDataSet::Value(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        return {};
    if (state_ == State::Edit || state_ == State::Insert)
        return buffer_.value(i);
    const Row *row = RowAt(current_);
    return row ? row->value(i) : QVariant();
}

QString SqlDataSet::AsString(const QString &name) const
{
    return Value(name).toString();
}

int SqlDataSet::AsInteger(const QString &name) const
{
    return Value(name).toInt();
}

double SqlDataSet::AsFloat(const QString &name) const
{
    return Value(name).toDouble();
}

QVariant SqlDataSet::ValueAt(int row, int column) const
{
    if (column < 0 || column >= fieldNames_.size())
        return {};
    if (row == current_ && state_ == State::Edit)
        return buffer_.value(column);
    const Row *r = RowAt(row);
    return r ? r->value(column) : QVariant();
}

bool SqlDataSet::SetValue(const QString &name, const QVariant &value)
{
    if (state_ != State::Edit && state_ != State::Insert)
        return FailText(QStringLiteral("dataset not in edit or insert state"));
    const int i = FieldIndex(name);
    if (i < 0)
        return FailText(QStringLiteral("field not found: ") + name);
    buffer_[i] = value;
    return true;
}

bool SqlDataSet::Insert()
{
    if (state_ == State::Inactive)
        return FailText(QStringLiteral("dataset is closed"));
    if ((state_ == State::Edit || state_ == State::Insert) && !Post())
        return false;
    buffer_ = Row(fieldNames_.size());
    original_.clear();
    insertAt_ = std::max(current_, 0);
    lastWanted_ = false; // the new row, not the last one, is where the set goes next (see MoveTo)
    SetState(State::Insert);
    for (const DataSetRules &r : std::as_const(rules_))
        if (r.OnNewRecord)
            r.OnNewRecord(*this);
    if (OnNewRecord)
        OnNewRecord(*this);
    return true;
}

bool SqlDataSet::Append()
{
    if (state_ == State::Inactive)
        return FailText(QStringLiteral("dataset is closed"));
    if (!Insert())
        return false;
    insertAt_ = RecordCount();
    return true;
}

bool SqlDataSet::Edit()
{
    if (state_ == State::Edit || state_ == State::Insert)
        return true;
    const Row *row = state_ == State::Browse ? RowAt(current_) : nullptr;
    if (!row)
        return FailText(QStringLiteral("no current row to edit"));
    buffer_ = *row;
    original_ = *row;
    SetState(State::Edit);
    return true;
}

void SqlDataSet::Cancel()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    const bool maybeStored = InsertMaybeStored();
    buffer_.clear();
    original_.clear();
    SetState(State::Browse);
    if (current_ >= 0)
        Q_EMIT RowChanged(current_);
    if (maybeStored) {
        uncertainInsertKeys_.clear();
        Q_EMIT MaybeStoredRowDropped();
    }
}

void SqlDataSet::CutToColumnWidths()
{
    // A KSC_5601 column takes more bytes than it gives back (n characters are read, 2n bytes
    // are accepted), so an uncut value would leave a row nobody can read. Every text is cut
    // to the column's width in CP949 bytes, on a whole character.
    const auto columns = ColumnsOf(updateDb_, table_);
    for (int i = 0; i < fieldNames_.size(); ++i) {
        const auto width = columns->widths.constFind(fieldNames_[i]);
        if (width == columns->widths.cend() || buffer_[i].typeId() != QMetaType::QString)
            continue;
        const QString text = buffer_[i].toString();
        const QString cut = CutToBytes(text, *width);
        if (cut.size() != text.size())
            buffer_[i] = cut;
    }
}

bool SqlDataSet::RunInUpdateTransaction(const std::function<bool(QSqlQuery &)> &work)
{
    commitUncertain_ = false;
    if (!updateDb_.transaction())
        return Fail(FailureOn(updateDb_, updateDb_.lastError()), QStringLiteral("start transaction"));
    QSqlQuery q(updateDb_);
    if (!work(q)) {
        lastSqlError_ = q.lastError();
        updateDb_.rollback();
        return false;
    }
    q.finish();
    QSqlError e;
    switch (CommitChange(updateDb_, &e)) {
    case CommitEnd::Committed:
        return true;
    case CommitEnd::Failed:
        return Fail(e, QStringLiteral("commit"));
    case CommitEnd::Uncertain:
        // Already reported as a lost connection; the caller tells what it means for its change.
        commitUncertain_ = true;
        lastSqlError_ = e;
        return false;
    }
    return false;
}

namespace {
// Marks RowHeldError's errors, which no server sends.
const QString kRowHeldCode = QStringLiteral("row-held");

bool IsRowHeld(const QSqlError &error)
{
    return error.nativeErrorCode() == kRowHeldCode;
}
} // namespace

QSqlError RowHeldError(HeldDeed deed)
{
    const int seconds = kStatementAnswerBoundMs / 1000;
    QString text;
    switch (deed) {
    case HeldDeed::Save:
        text = QString::fromUtf8("다른 사용자(PC)가 이 자료를 고치는 중이라 %1초 안에 저장하지 못했습니다. "
                                 "입력한 내용은 그대로 있습니다. 잠시 후 다시 저장해 주십시오.");
        break;
    case HeldDeed::Delete:
        text = QString::fromUtf8("다른 사용자(PC)가 이 자료를 고치는 중이라 %1초 안에 지우지 못했습니다. "
                                 "지워진 자료는 없습니다. 잠시 후 다시 해 주십시오.");
        break;
    case HeldDeed::Change:
        text = QString::fromUtf8("다른 사용자(PC)가 이 자료를 고치는 중이라 %1초 안에 바꾸지 못했습니다. "
                                 "바뀐 자료는 없습니다. 잠시 후 다시 해 주십시오.");
        break;
    }
    return QSqlError(text.arg(seconds), QString(), QSqlError::StatementError, kRowHeldCode);
}

bool ExecBound(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

QString UncertainChangeText()
{
    return QString::fromUtf8("서버의 응답을 받지 못해 자료가 바뀌었는지 알 수 없습니다.\n목록을 다시 읽어 확인하세요.");
}

bool ProgramEndAsked()
{
    return platform::SocketWatch::QuitWasAsked();
}

QString UncertainSaveText()
{
    return QString::fromUtf8("서버의 응답을 받지 못해 저장되었는지 알 수 없습니다.\n"
                             "입력한 내용은 그대로 있습니다. 다시 연결되면 다시 저장하세요. 두 번 저장되지는 않습니다.");
}

CommitEnd CommitChange(QSqlDatabase &db, QSqlError *error)
{
    if (db.commit())
        return CommitEnd::Committed;
    const QSqlError e = db.lastError();
    db.rollback();
    if (error)
        *error = e;
    if (!IsLostConnectionError(e))
        return CommitEnd::Failed;
    // The commit went out; whether the server kept it is not known once the link broke.
    ReportDatabaseError(e);
    return CommitEnd::Uncertain;
}

BoundedChange ExecChangeWithinBound(QSqlQuery &q, const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                    QSqlError *failure)
{
    // The prepare is a round trip of its own: a server lost there is the failure, not the run of
    // a statement never prepared that follows it. No row lock holds a prepare.
    if (!q.prepare(sql)) {
        if (failure)
            *failure = FailureOn(db, q.lastError());
        return BoundedChange::Failed;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    ChangeBound bound(db, kStatementAnswerBoundMs);
    const bool ran = q.exec();
    // Cancelled at the bound, it is undone even when its answer came in the same moment.
    if (bound.Finish())
        return BoundedChange::Held;
    if (ran)
        return BoundedChange::Ran;
    if (failure)
        *failure = FailureOn(db, q.lastError());
    return BoundedChange::Failed;
}

ChangeAnswer RunChangeAside(const QSqlDatabase &db, const QString &sql, const QVariantList &values, const QString &what)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        ChangeAnswer answer;
        QSqlQuery q(db);
        answer.ok = ExecBound(q, sql, values);
        answer.rows = answer.ok ? q.numRowsAffected() : -1;
        answer.error = q.lastError();
        return answer;
    }
    struct State
    {
        bool finished = false;
        ChangeAnswer answer;
    };
    const auto state = std::make_shared<State>();
    const auto read = std::make_shared<AwayRead>();
    ChangeOnCountThread(db, sql, values, read, QCoreApplication::instance(), [state](const ChangeAnswer &answer) {
        state->finished = true;
        state->answer = answer;
    });
    const auto finished = [state] { return state->finished; };
    const auto stop = [read] { StopAwayRead(read); };
    if (!DataNotices().WaitAway(what, finished, stop) && !state->finished && !platform::SocketWatch::QuitWasAsked()) {
        // Stopped by the user: the server is told to cancel, and its answer, which says whether
        // anything was kept, is waited for too (the socket watch bounds a server gone silent).
        DataNotices().WaitAway(QString::fromUtf8("작업을 멈추고 있습니다"), finished, stop);
    }
    if (state->finished)
        return state->answer;
    // The program ends meanwhile: the change is cancelled with the count thread.
    ChangeAnswer ended;
    ended.stopped = true;
    ended.error = StoppedError();
    return ended;
}

bool SqlDataSet::DescribedColumns(QStringList &columns)
{
    QSqlError error;
    columns = ColumnsOf(updateDb_, table_, &error)->names;
    if (!columns.isEmpty())
        return true;
    // Not a row with nothing to store: the server did not describe the table.
    if (error.isValid())
        return Fail(error, QStringLiteral("describe ") + table_);
    return FailText(QStringLiteral("unknown table ") + table_);
}

bool SqlDataSet::InsertRow()
{
    QStringList columns;
    if (!DescribedColumns(columns))
        return false;
    QStringList names;
    QVariantList values;
    for (int i = 0; i < fieldNames_.size(); ++i) {
        if (!columns.contains(fieldNames_[i]) || buffer_[i].isNull())
            continue;
        names << fieldNames_[i];
        values << buffer_[i];
    }
    if (names.isEmpty())
        return FailText(QStringLiteral("nothing to insert"));
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table_, names.join(','), marks.join(','));
    return ExecChange(sql, values, RowChange::Insert);
}

bool SqlDataSet::ExecChange(const QString &sql, const QVariantList &values, RowChange change, int *rowsAffected)
{
    QSqlError error;
    bool held = false;
    const bool ok = RunInUpdateTransaction([&](QSqlQuery &q) {
        const BoundedChange run = ExecChangeWithinBound(q, updateDb_, sql, values, &error);
        if (run == BoundedChange::Held) {
            held = true;
            return false;
        }
        if (run == BoundedChange::Failed)
            return false;
        if (rowsAffected) {
            *rowsAffected = q.numRowsAffected();
            // A row that vanished or changed underneath is rolled back like any failure.
            if (*rowsAffected == 0)
                return false;
        }
        return true;
    });
    if (commitUncertain_) {
        // A new row saved again is looked for first (SettleUncertainInsert); an update saved
        // again finds its own values (UpdateRow); a delete again deletes nothing more.
        if (change == RowChange::Insert)
            uncertainInsertKeys_ = KeysOf(buffer_);
        const QString text = change == RowChange::Delete ? UncertainChangeText() : UncertainSaveText();
        lastSqlError_ = QSqlError(text, QString(), QSqlError::TransactionError);
        lastError_ = text;
        lastErrorConflict_ = false;
        lastErrorSilent_ = false;
        Q_EMIT DatabaseError(lastSqlError_);
        return false;
    }
    if (held) {
        // Told in the user's words alone: there is something to do about it (save or delete
        // again later).
        lastSqlError_ = RowHeldError(change == RowChange::Delete ? HeldDeed::Delete : HeldDeed::Save);
        lastError_ = lastSqlError_.text();
        lastErrorConflict_ = false;
        lastErrorSilent_ = false;
        // A new row's key may be held by another PC's new row of the same key: Post tries a
        // fresh key first and tells only when that fails too.
        if (change != RowChange::Insert)
            Q_EMIT DatabaseError(lastSqlError_);
        return false;
    }
    if (!ok && error.isValid()) {
        const QString what = change == RowChange::Insert   ? QStringLiteral("insert into ")
                             : change == RowChange::Update ? QStringLiteral("update of ")
                                                           : QStringLiteral("delete from ");
        return Fail(error, what + table_);
    }
    return ok;
}

bool SqlDataSet::UpdateRow()
{
    QStringList columns;
    if (!DescribedColumns(columns))
        return false;
    QStringList sets;
    QVariantList values;
    QStringList unchanged;
    QVariantList readValues;
    QList<int> changed;
    for (int i = 0; i < fieldNames_.size(); ++i) {
        if (!columns.contains(fieldNames_[i]))
            continue;
        const bool same = buffer_[i].isNull() == original_[i].isNull() && buffer_[i] == original_[i];
        if (same)
            continue;
        changed << i;
        sets << fieldNames_[i] + QStringLiteral(" = ?");
        values << buffer_[i];
        // The field must still hold what this user read: a change someone made meanwhile
        // is not overwritten unseen. Fields this edit leaves alone are not checked, so edits
        // of different fields of one row both stay.
        unchanged << fieldNames_[i] + QStringLiteral(" IS NOT DISTINCT FROM ?");
        readValues << original_[i];
    }
    if (sets.isEmpty())
        return true;
    QStringList where;
    QVariantList keys;
    for (const QString &key : std::as_const(keyFields_)) {
        const int i = FieldIndex(key);
        if (i < 0)
            return FailText(QStringLiteral("key field not selected: ") + key);
        where << key + QStringLiteral(" IS NOT DISTINCT FROM ?");
        keys << original_[i];
    }
    values << keys << readValues;
    where << unchanged;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table_, sets.join(", "), where.join(" AND "));
    int affected = -1;
    if (ExecChange(sql, values, RowChange::Update, &affected)) {
        uncertainUpdate_.reset();
        return true;
    }
    if (commitUncertain_) {
        UncertainUpdate lost{keys, {}};
        // Sent again with more typed since, what this save sent counts as this user's own.
        if (uncertainUpdate_ && uncertainUpdate_->keys == keys)
            lost.sent = uncertainUpdate_->sent;
        for (int i : std::as_const(changed))
            lost.sent.insert(i, buffer_[i]);
        uncertainUpdate_ = std::move(lost);
        return false;
    }
    if (affected != 0)
        return false;
    Row current = original_;
    bool gone = false;
    if (!ReRead(keys, current, &gone)) {
        if (gone)
            return FailText(QStringLiteral("the row was deleted by another user"));
        return false;
    }
    const auto holds = [&current](int i, const QVariant &value) {
        return current[i].isNull() == value.isNull() && current[i] == value;
    };
    // This user's own saves may be in the row: an earlier save whose answer was lost with the
    // connection and that was kept after all. A field holding what this edit stores is saved; a
    // field holding what the lost save sent goes on from it; anything else is another user's.
    Row own = original_;
    if (uncertainUpdate_ && uncertainUpdate_->keys == keys) {
        const UncertainUpdate lost = *std::exchange(uncertainUpdate_, std::nullopt);
        for (auto it = lost.sent.cbegin(); it != lost.sent.cend(); ++it)
            own[it.key()] = it.value();
    }
    bool ownSaves = true;
    bool left = false;
    for (int i : std::as_const(changed)) {
        if (holds(i, buffer_[i]))
            continue;
        left = true;
        ownSaves = ownSaves && holds(i, own[i]);
    }
    if (!left)
        return true;
    // Once: a row read again as this user's own that still takes no update is not chased.
    if (ownSaves && !rebasedOnOwnSave_) {
        for (int i : std::as_const(changed))
            original_[i] = current[i];
        rebasedOnOwnSave_ = true;
        const bool saved = UpdateRow();
        rebasedOnOwnSave_ = false;
        return saved;
    }
    // Someone else changed a field this edit changes: the user sees the row as it is now
    // and decides again.
    if (Row *row = MutableRowAt(current_))
        *row = current;
    buffer_.clear();
    original_.clear();
    SetState(State::Browse);
    Q_EMIT RowChanged(current_);
    FailText(kConflictText);
    lastErrorConflict_ = true;
    return false;
}

bool SqlDataSet::RunBeforePost()
{
    for (const DataSetRules &r : std::as_const(rules_))
        if (r.BeforePost && !r.BeforePost(*this))
            return false;
    return !BeforePost || BeforePost(*this);
}

bool SqlDataSet::RunBeforeDelete()
{
    for (const DataSetRules &r : std::as_const(rules_))
        if (r.BeforeDelete && !r.BeforeDelete(*this))
            return false;
    return !BeforeDelete || BeforeDelete(*this);
}

void SqlDataSet::RunAfter(std::function<void(SqlDataSet &)> DataSetRules::*rule, const std::function<void(SqlDataSet &)> &hook)
{
    for (const DataSetRules &r : std::as_const(rules_))
        if (r.*rule)
            (r.*rule)(*this);
    if (hook)
        hook(*this);
}

bool SqlDataSet::HandleKeyConflict()
{
    if (OnKeyConflict) {
        OnKeyConflict(*this);
        return true;
    }
    for (const DataSetRules &r : std::as_const(rules_)) {
        if (r.OnKeyConflict) {
            r.OnKeyConflict(*this);
            return true;
        }
    }
    return RegenerateGeneratedKey();
}

bool SqlDataSet::Post()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return true;
    if (!allowEdit_)
        return FailText(QStringLiteral("no right to change rows"));
    lastError_.clear();
    if (!RunBeforePost())
        return FailText(lastError_.isEmpty() ? QStringLiteral("post refused") : lastError_);
    CutToColumnWidths();
    if (state_ == State::Insert) {
        // An earlier new row still waiting for its place takes the server's order now.
        if (windowed_)
            SettlePlacement();
        const int kept = SettleUncertainInsert();
        if (kept < 0)
            return false;
        bool ok = kept == 1 || InsertRow();
        // Two windows or PCs made the same key in the same second: one more try with a
        // fresh one. Keys the program did not generate are never changed behind the
        // caller's back. The other PC's row may not be committed yet (that PC cut from the
        // network before its commit holds the key for hours): its key is taken as well.
        if (!ok && (IsUniqueKeyViolation(lastSqlError_) || IsRowHeld(lastSqlError_)) && HandleKeyConflict())
            ok = InsertRow();
        if (!ok) {
            if (IsRowHeld(lastSqlError_))
                Q_EMIT DatabaseError(lastSqlError_);
            return false;
        }
        // The table fills in what the insert left out (defaults, triggers): the row shown is
        // the row stored.
        ReRead(KeysOf(buffer_), buffer_);
        const int at = std::clamp(insertAt_, 0, RecordCount());
        Q_EMIT RowAboutToBeInserted(at);
        if (windowed_) {
            // Where the order puts the row takes the server a count of the rows before it:
            // seconds on a large table. The row is shown where it was entered at once and
            // moves to its place when the count thread has it (with the count, in one
            // snapshot: a count still out would miss the row or count it twice). The pages
            // read so far stay: they are read without the new row, which sits between them
            // (RowAt), so the rows around it are never read again by skipping rows.
            ++count_;
            placed_ = Placed{buffer_, at};
            countDeferred_ = false; // asked for below
        } else {
            rows_.insert(at, buffer_);
        }
        buffer_.clear();
        uncertainInsertKeys_.clear();
        SetState(State::Browse);
        Q_EMIT RowInserted(at);
        eof_ = bof_ = false;
        SetCurrent(at);
        if (windowed_)
            StartCount();
    } else {
        if (!UpdateRow())
            return false;
        ReRead(KeysOf(buffer_), buffer_);
        if (Row *row = MutableRowAt(current_))
            *row = buffer_;
        buffer_.clear();
        original_.clear();
        SetState(State::Browse);
        Q_EMIT RowChanged(current_);
        // A new row changed before its place came in: its place is asked for again.
        if (placed_ && current_ == placed_->at)
            StartCount();
    }
    lastError_.clear();
    RunAfter(&DataSetRules::AfterPost, AfterPost);
    return true;
}

bool SqlDataSet::InsertMaybeStored() const
{
    return state_ == State::Insert && !uncertainInsertKeys_.isEmpty() && uncertainInsertKeys_ == KeysOf(buffer_);
}

void SqlDataSet::TakeInsertAsMaybeStored()
{
    if (state_ == State::Insert)
        uncertainInsertKeys_ = KeysOf(buffer_);
}

int SqlDataSet::SettleUncertainInsert()
{
    if (uncertainInsertKeys_.isEmpty())
        return 0;
    const QVariantList keys = KeysOf(buffer_);
    if (keys != uncertainInsertKeys_) {
        uncertainInsertKeys_.clear();
        return 0;
    }
    Row stored = buffer_;
    bool gone = false;
    if (!ReRead(keys, stored, &gone))
        return gone ? (uncertainInsertKeys_.clear(), 0) : -1;
    // The server kept the earlier save: what was typed since goes onto that row.
    QStringList columns;
    if (!DescribedColumns(columns))
        return -1;
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < fieldNames_.size(); ++i) {
        if (!columns.contains(fieldNames_[i]) || keyFields_.contains(fieldNames_[i]) || buffer_[i].isNull())
            continue;
        if (!stored[i].isNull() && stored[i] == buffer_[i])
            continue;
        sets << fieldNames_[i] + QStringLiteral(" = ?");
        values << buffer_[i];
    }
    if (!sets.isEmpty()) {
        QStringList where;
        for (const QString &key : std::as_const(keyFields_))
            where << key + QStringLiteral(" IS NOT DISTINCT FROM ?");
        values << keys;
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table_, sets.join(", "), where.join(" AND "));
        if (!ExecChange(sql, values, RowChange::Update))
            return -1;
    }
    uncertainInsertKeys_.clear();
    return 1;
}

bool SqlDataSet::RegenerateGeneratedKey()
{
    static const QRegularExpression generated(QStringLiteral("^\\d{6}:\\d{6}:\\d{6}$"));
    const int column = FieldIndex(QStringLiteral("OID"));
    if (column < 0 || !keyFields_.contains(QStringLiteral("OID")))
        return false;
    if (!generated.match(buffer_[column].toString()).hasMatch())
        return false;
    buffer_[column] = NewRecordOid();
    return true;
}

bool SqlDataSet::Delete()
{
    if (state_ == State::Insert) {
        Cancel();
        return true;
    }
    if (state_ == State::Edit)
        Cancel();
    // The rows around a new row still waiting for its place take the server's order first,
    // unless the new row itself goes.
    if (placed_ && current_ != placed_->at)
        SettlePlacement();
    const Row *row = state_ == State::Browse ? RowAt(current_) : nullptr;
    if (!row)
        return FailText(QStringLiteral("no current row to delete"));
    if (!allowDelete_)
        return FailText(QStringLiteral("no right to delete rows"));
    if (!RunBeforeDelete())
        return FailText(QStringLiteral("delete refused"));
    row = RowAt(current_);
    if (!row)
        return FailText(QStringLiteral("no current row to delete"));
    QStringList where;
    for (const QString &key : std::as_const(keyFields_)) {
        if (FieldIndex(key) < 0)
            return FailText(QStringLiteral("key field not selected: ") + key);
        where << key + QStringLiteral(" IS NOT DISTINCT FROM ?");
    }
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table_, where.join(" AND "));
    row = RowAt(current_);
    if (!row)
        return FailText(QStringLiteral("no current row to delete"));
    const QVariantList keys = KeysOf(*row);
    if (windowed_) {
        // The neighbours are read while the row still exists (see Post).
        RowAt(current_ - 1);
        RowAt(current_ + 1);
    }
    if (!ExecChange(sql, keys, RowChange::Delete))
        return false;
    const int removed = current_;
    Q_EMIT RowAboutToBeRemoved(removed);
    if (windowed_) {
        --count_;
        if (placed_) {
            // The new row gone, the pages (read without it) are the server's order as they were.
            placed_.reset();
        } else {
            // The pages before the row's own page stay; that page loses the row and takes the
            // next one by key. The pages after it start a row later now: they are read again,
            // by key after that page, never by skipping rows from the start.
            const int page = removed / pageSize_;
            std::optional<QVector<Row>> rows;
            if (const auto held = pages_.find(page); held != pages_.end())
                rows = held->second;
            pages_.erase(pages_.lower_bound(page), pages_.end());
            boundaries_.erase(boundaries_.upper_bound(page), boundaries_.end());
            boundariesBack_.clear();
            if (rows && removed - page * pageSize_ < rows->size()) {
                const QVariantList last = OrderValuesOf(rows->back());
                rows->removeAt(removed - page * pageSize_);
                QVector<Row> next;
                if ((page + 1) * pageSize_ <= ServerRows() && !ReadPageAfter(last, false, 1, next))
                    rows.reset();
                else
                    KeepPage(page, *rows + next);
            }
        }
    } else {
        rows_.removeAt(removed);
    }
    Q_EMIT RowRemoved(removed);
    if (RecordCount() == 0) {
        eof_ = bof_ = true;
        SetCurrent(-1);
    } else {
        SetCurrent(std::min(removed, RecordCount() - 1));
    }
    // A count that was out may or may not have seen the row: it is asked for again.
    if (windowed_ && countPending_)
        StartCount();
    RunAfter(&DataSetRules::AfterDelete, AfterDelete);
    return true;
}

bool SqlDataSet::Locate(const QString &field, const QVariant &value, bool caseInsensitive, bool partial)
{
    const int column = FieldIndex(field);
    if (column < 0)
        return false;
    const QString wanted = value.toString();
    if (windowed_) {
        // The server searches; the name is one of the set's own fields, never outside text.
        QString target = fieldNames_[column];
        QString bound = wanted;
        if (caseInsensitive) {
            target = QStringLiteral("UPPER(") + target + QLatin1Char(')');
            bound = wanted.toUpper();
        }
        const QString condition = target + (partial ? QStringLiteral(" STARTING WITH ?") : QStringLiteral(" = ?"));
        return WindowedLocate(condition, {bound});
    }
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = 0; row < rows_.size(); ++row) {
        const QString text = rows_[row][column].toString();
        const bool match = partial ? text.startsWith(wanted, cs) : text.compare(wanted, cs) == 0;
        if (match)
            return MoveTo(row);
    }
    return false;
}

SqlDataSet::Bookmark SqlDataSet::GetBookmark() const
{
    const Row *row = RowAt(current_);
    return row ? KeysOf(*row) : Bookmark();
}

int SqlDataSet::FindBookmark(const Bookmark &bookmark)
{
    if (bookmark.isEmpty())
        return -1;
    if (windowed_) {
        Row row(fieldNames_.size());
        if (!ReRead(bookmark, row))
            return -1;
        SettlePlacement();
        return PositionOf(row);
    }
    for (int row = 0; row < rows_.size(); ++row) {
        if (KeysOf(rows_[row]) == bookmark)
            return row;
    }
    return -1;
}

bool SqlDataSet::GotoBookmark(const Bookmark &bookmark)
{
    const int row = FindBookmark(bookmark);
    if (row < 0)
        return false;
    return MoveTo(row);
}

bool SqlDataSet::Refresh()
{
    if (state_ == State::Inactive)
        return Open();
    if (state_ == State::Edit || state_ == State::Insert)
        Cancel();
    const Bookmark bm = GetBookmark();
    const int oldRow = current_;
    placed_.reset();
    if (windowed_) {
        int count = 0;
        if (!CountRows(count))
            return false;
        CancelCount(); // counted just now
        Q_EMIT AboutToReset();
        DropPages();
        count_ = count;
    } else {
        QVector<Row> rows;
        if (!ReadAll(rows))
            return false;
        Q_EMIT AboutToReset();
        rows_ = std::move(rows);
    }
    Q_EMIT DataReset();
    int row = FindBookmark(bm);
    if (row < 0)
        row = std::min(oldRow, RecordCount() - 1);
    eof_ = RecordCount() == 0;
    bof_ = row <= 0;
    SetCurrent(RecordCount() == 0 ? -1 : std::max(row, 0));
    return true;
}
