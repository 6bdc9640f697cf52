// Queuing a batch of 1,000 recipients as the message window does (one bound insert per
// recipient, each committed on its own) on the MariaDB server of scripts/servers.sh
// (TARNWICK_TEST_MYSQL_*). Beside it, on the same server and the same rows, the bare
// statements: the same bound insert per recipient committed on its own, and one multi-row
// insert of them all. Rates are rows per second of wall-clock time: the work waits on the
// server, which the process's CPU time does not see.
#include "BenchSupport.h"

#include "messaging/Unsmsserver.h"

#include <benchmark/benchmark.h>

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Times three ways of putting the same 1,000 rows into msg_queue: through RunSmsBatch, through one
// prepared insert executed per recipient, and through a single insert carrying all the rows. The
// three cases share one named connection, which Server() opens on first use and Teardown() drops
// at the end. Batch() gives each case identical input, and the bare cases turn it into bound
// values with RowValues(). After each pass CheckAndRemoveBatch() counts and deletes the rows by
// their fixed request_time, so that value ties the input, the check and the clean-up together.
constexpr int kRecipients = 1000;
const QString kConnection = QStringLiteral("bench-sms");
bool createdQueue = false; // the benchmark made msg_queue and takes it away again

// Returns the shared connection, opening it on the first call only. The framework may enter a
// benchmark function several times while it settles on an iteration count, so later calls must
// find the connection by name. A failed connection or table creation ends the whole process
// through qFatal.
QSqlDatabase Server()
{
    if (QSqlDatabase::contains(kConnection))
        return QSqlDatabase::database(kConnection);
    SmsSettings s;
    s.host = EnvOrEmpty("TARNWICK_TEST_MYSQL_HOST");
    s.port = EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT");
    s.database = EnvOrEmpty("TARNWICK_TEST_MYSQL_DB");
    s.user = EnvOrEmpty("TARNWICK_TEST_MYSQL_USER");
    s.password = EnvOrEmpty("TARNWICK_TEST_MYSQL_PASSWORD");
    QSqlDatabase db = OpenMessageServer(s, kConnection, 5);
    if (!db.isOpen())
        qFatal("no message server: %s", qUtf8Printable(db.lastError().text()));
    QSqlQuery q(db);
    q.exec(QStringLiteral("SHOW TABLES LIKE 'msg_queue'"));
    if (!q.next()) {
        if (!q.exec(QStringLiteral("CREATE TABLE msg_queue (msg_seq INT AUTO_INCREMENT PRIMARY KEY, msg_type VARCHAR(2), "
                                   "dstaddr VARCHAR(20), callback VARCHAR(20), stat VARCHAR(2), ext_smsname VARCHAR(40), "
                                   "ext_smsid VARCHAR(40), ext_smspwd VARCHAR(40), ext_smstype VARCHAR(2), ext_swkey VARCHAR(64), "
                                   "subject VARCHAR(120), text VARCHAR(4000), request_time DATETIME, result VARCHAR(10), "
                                   "dkey VARCHAR(20), dcnt INT, filecnt INT, fileloc1 VARCHAR(255), filesize1 INT) CHARACTER SET utf8")))
            qFatal("cannot make msg_queue: %s", qUtf8Printable(q.lastError().text()));
        // Set only after CREATE TABLE succeeded, so a msg_queue that was already there is never
        // dropped by Teardown().
        createdQueue = true;
    }
    return db;
}

void Teardown()
{
    if (!QSqlDatabase::contains(kConnection))
        return;
    {
        // The handle lives in its own block so that it is gone before DropConnection; Qt expects
        // no live handle on a connection that is being removed.
        QSqlDatabase db = QSqlDatabase::database(kConnection);
        if (createdQueue)
            QSqlQuery(db).exec(QStringLiteral("DROP TABLE msg_queue"));
    }
    DropConnection(kConnection);
}

// Counts the rows by the batch's request_time. A failed query gives -1, which can't be mistaken
// for a full batch or an empty one.
int QueuedRows(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM msg_queue WHERE request_time = '2026-12-13 10:00:00'")) && q.next()
               ? q.value(0).toInt()
               : -1;
}

// Outside the timing: checks that the batch is queued whole and removes its rows again.
void CheckAndRemoveBatch(benchmark::State &state, QSqlDatabase db)
{
    state.PauseTiming();
    if (QueuedRows(db) != kRecipients)
        state.SkipWithError("the batch was not queued whole");
    QSqlQuery q(db);
    // This time must stay equal to the one in Batch() and in QueuedRows(). If they drift apart,
    // rows pile up from pass to pass and the second count would be 2,000 instead of 1,000.
    q.prepare(QStringLiteral("DELETE FROM msg_queue WHERE request_time = ?"));
    q.addBindValue(QStringLiteral("2026-12-13 10:00:00"));
    q.exec();
    state.ResumeTiming();
}

SmsBatch Batch()
{
    SmsBatch b;
    b.request.text = QString::fromUtf8("{받는분}님, 12월 정기 점검 안내드립니다. 문의 02-1234-5678");
    b.request.title = QString::fromUtf8("점검 안내");
    b.request.callback = QStringLiteral("0212345678");
    b.request.kind = kSms;
    b.request_time = QStringLiteral("2026-12-13 10:00:00");
    // Gives every recipient a distinct name and an 11-digit number: i = 0 becomes 01010000000 and
    // i = 999 becomes 01010000999.
    for (int i = 0; i < kRecipients; ++i)
        b.recipients.append({QString::fromUtf8("고객%1").arg(i), QStringLiteral("010%1").arg(10000000 + i)});
    b.request.recipients = kRecipients;
    return b;
}

// The values of one queue row as the window writes them.
QVariantList RowValues(const SmsBatch &batch, const BatchRecipient &r)
{
    // The twelve values follow the column order of kInsertHead, one per mark in kRowMarks; a
    // change to one needs the same change in the others. The text is copied first because
    // replace() works in place and the batch is const.
    return {QStringLiteral("1"), r.digits, batch.request.callback, QStringLiteral("0"), r.name, QStringLiteral("sid"),
            QStringLiteral("ACC"), QStringLiteral("1"), QString(), batch.request.title,
            QString(batch.request.text).replace(QString::fromUtf8("{받는분}"), r.name), batch.request_time};
}

const QString kInsertHead = QStringLiteral("INSERT INTO msg_queue (msg_type, dstaddr, callback, stat, ext_smsname, ext_smsid, "
                                           "ext_smspwd, ext_smstype, ext_swkey, subject, text, request_time) VALUES ");
const QString kRowMarks = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Only the port variable decides whether a server is expected. Call this before Server(), which
// would otherwise end the process instead of skipping the case.
bool NoServer(benchmark::State &state)
{
    if (!EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT").isEmpty())
        return false;
    state.SkipWithError("no MariaDB server");
    return true;
}

void BM_QueueBatch(benchmark::State &state)
{
    if (NoServer(state))
        return;
    QSqlDatabase db = Server();
    const SmsBatch batch = Batch();
    MessagingAccount account;
    // The same account strings that RowValues() writes, "ACC" and "sid".
    account.account_code = QStringLiteral("ACC");
    account.sms_id = QStringLiteral("sid");
    for (auto _ : state) {
        const SmsBatchResult r = RunSmsBatch(db, account, batch, {});
        if (r.sent != kRecipients)
            state.SkipWithError("insert failed");
        CheckAndRemoveBatch(state, db);
    }
    state.SetItemsProcessed(state.iterations() * kRecipients);
}
BENCHMARK(BM_QueueBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarePerRowInsert(benchmark::State &state)
{
    if (NoServer(state))
        return;
    QSqlDatabase db = Server();
    const SmsBatch batch = Batch();
    for (auto _ : state) {
        QSqlQuery q(db);
        // Prepared once per batch and executed 1,000 times, so the parse cost is shared. After
        // each exec, addBindValue starts again at the first mark. No transaction is opened here,
        // so under autocommit each row is its own commit.
        q.prepare(kInsertHead + kRowMarks);
        for (const BatchRecipient &r : batch.recipients) {
            for (const QVariant &v : RowValues(batch, r))
                q.addBindValue(v);
            if (!q.exec()) {
                state.SkipWithError("insert failed");
                break;
            }
        }
        CheckAndRemoveBatch(state, db);
    }
    state.SetItemsProcessed(state.iterations() * kRecipients);
}
BENCHMARK(BM_BarePerRowInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareMultiRowInsert(benchmark::State &state)
{
    if (NoServer(state))
        return;
    QSqlDatabase db = Server();
    const SmsBatch batch = Batch();
    QStringList marks;
    for (int i = 0; i < kRecipients; ++i)
        marks << kRowMarks;
    // Joins 1,000 groups of 12 marks into one statement with 12,000 placeholders. MariaDB allows
    // 65,535 in a prepared statement, so at 12 per row kRecipients can't go beyond 5,461. The text
    // is built before the loop and stays out of the timing, while prepare, binding and exec are
    // inside it.
    const QString sql = kInsertHead + marks.join(QStringLiteral(", "));
    for (auto _ : state) {
        QSqlQuery q(db);
        q.prepare(sql);
        // Values are bound by position across the whole statement, so each row's twelve must be
        // added together before the next row's.
        for (const BatchRecipient &r : batch.recipients) {
            for (const QVariant &v : RowValues(batch, r))
                q.addBindValue(v);
        }
        if (!q.exec())
            state.SkipWithError("insert failed");
        CheckAndRemoveBatch(state, db);
    }
    state.SetItemsProcessed(state.iterations() * kRecipients);
}
BENCHMARK(BM_BareMultiRowInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // No setup is passed because Server() connects when a benchmark first needs it; without a
    // configured port, nothing is opened and Teardown() returns at once.
    return RunBenchmarks(argc, argv, {}, Teardown);
}
