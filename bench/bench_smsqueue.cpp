// Queuing a batch of 1,000 recipients as the message window does (one bound insert per
// recipient, each committed on its own), beside a bare multi-row insert of the same rows on
// the same server. Needs the MariaDB server of scripts/servers.sh (TARNWICK_TEST_MYSQL_*).
#include "TestSupport.h"

#include "messaging/Unsmsserver.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

constexpr int kRecipients = 1000;

QSqlDatabase Server()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    if (QSqlDatabase::contains(QStringLiteral("bench")))
        return QSqlDatabase::database(QStringLiteral("bench"));
    SmsSettings s;
    s.host = EnvOrEmpty("TARNWICK_TEST_MYSQL_HOST");
    s.port = EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT");
    s.database = EnvOrEmpty("TARNWICK_TEST_MYSQL_DB");
    s.user = EnvOrEmpty("TARNWICK_TEST_MYSQL_USER");
    s.password = EnvOrEmpty("TARNWICK_TEST_MYSQL_PASSWORD");
    QSqlDatabase db = OpenMessageServer(s, QStringLiteral("bench"), 5);
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS msg_queue (msg_seq INT AUTO_INCREMENT PRIMARY KEY, msg_type VARCHAR(2), "
                          "dstaddr VARCHAR(20), callback VARCHAR(20), stat VARCHAR(2), ext_smsname VARCHAR(40), "
                          "ext_smsid VARCHAR(40), ext_smspwd VARCHAR(40), ext_smstype VARCHAR(2), ext_swkey VARCHAR(64), "
                          "subject VARCHAR(120), text VARCHAR(4000), request_time DATETIME, result VARCHAR(10), "
                          "dkey VARCHAR(20), dcnt INT, filecnt INT, fileloc1 VARCHAR(255), filesize1 INT) CHARACTER SET utf8"));
    return db;
}

SmsBatch Batch()
{
    SmsBatch b;
    b.request.text = QString::fromUtf8("{받는분}님, 12월 정기 점검 안내드립니다. 문의 02-1234-5678");
    b.request.title = QString::fromUtf8("점검 안내");
    b.request.callback = QStringLiteral("0212345678");
    b.request.kind = kSms;
    b.request_time = QStringLiteral("2026-12-13 10:00:00");
    for (int i = 0; i < kRecipients; ++i)
        b.recipients.append({QString::fromUtf8("고객%1").arg(i), QStringLiteral("010%1").arg(10000000 + i)});
    b.request.recipients = kRecipients;
    return b;
}

void BM_QueueBatch(benchmark::State &state)
{
    if (EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT").isEmpty()) {
        state.SkipWithError("no MariaDB server");
        return;
    }
    QSqlDatabase db = Server();
    const SmsBatch batch = Batch();
    MessagingAccount account;
    account.account_code = QStringLiteral("ACC");
    account.sms_id = QStringLiteral("sid");
    for (auto _ : state) {
        const SmsBatchResult r = RunSmsBatch(db, account, batch, {});
        if (r.sent != kRecipients)
            state.SkipWithError("insert failed");
        state.PauseTiming();
        QSqlQuery(db).exec(QStringLiteral("DELETE FROM msg_queue"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecipients);
}
BENCHMARK(BM_QueueBatch)->Unit(benchmark::kMillisecond);

void BM_BareMultiRowInsert(benchmark::State &state)
{
    if (EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT").isEmpty()) {
        state.SkipWithError("no MariaDB server");
        return;
    }
    QSqlDatabase db = Server();
    const SmsBatch batch = Batch();
    QString sql = QStringLiteral("INSERT INTO msg_queue (msg_type, dstaddr, callback, stat, ext_smsname, ext_smsid, ext_smspwd, "
                                 "ext_smstype, ext_swkey, subject, text, request_time) VALUES ");
    for (int i = 0; i < kRecipients; ++i)
        sql += QStringLiteral("%1(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(i ? QStringLiteral(", ") : QString());
    for (auto _ : state) {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const BatchRecipient &r : batch.recipients) {
            for (const QVariant &v : QVariantList{QStringLiteral("1"), r.digits, batch.request.callback, QStringLiteral("0"), r.name,
                                                  QStringLiteral("sid"), QStringLiteral("ACC"), QStringLiteral("1"), QString(),
                                                  batch.request.title,
                                                  QString(batch.request.text).replace(QString::fromUtf8("{받는분}"), r.name),
                                                  batch.request_time})
                q.addBindValue(v);
        }
        if (!q.exec())
            state.SkipWithError("insert failed");
        state.PauseTiming();
        QSqlQuery(db).exec(QStringLiteral("DELETE FROM msg_queue"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecipients);
}
BENCHMARK(BM_BareMultiRowInsert)->Unit(benchmark::kMillisecond);

} // namespace
