/*
 * Builds a scratch schema on a live MariaDB server around each test and gives the tests helpers to
 * fill and read it. The settings come from environment variables, and without a port the fixture
 * skips, so a machine with no server can still run the suite. SetUp opens one named connection,
 * drops what an earlier run left and creates the queue table; result tables are added by the tests
 * that need them. The helpers share that connection, so they work only between SetUp and TearDown.
 */
#pragma once
// A message-server database for the messaging tests: the queue table and this month's
// result table created afresh per test on the MariaDB server named by the environment.
#include "messaging/Unsmsserver.h"

#include "TestSupport.h"
#include "core/text/Untext.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>


inline SmsSettings ServerSettingsFromEnv()
{
    SmsSettings s;
    s.host = EnvOrEmpty("TARNWICK_TEST_MYSQL_HOST");
    s.port = EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT");
    s.database = EnvOrEmpty("TARNWICK_TEST_MYSQL_DB");
    s.user = EnvOrEmpty("TARNWICK_TEST_MYSQL_USER");
    s.password = EnvOrEmpty("TARNWICK_TEST_MYSQL_PASSWORD");
    s.ftp_port = EnvOrEmpty("TARNWICK_TEST_FTP_PORT").toInt();
    s.ftp_user = EnvOrEmpty("TARNWICK_TEST_FTP_USER");
    s.ftp_password = EnvOrEmpty("TARNWICK_TEST_FTP_PASSWORD");
    s.KESTRELON_ID = QStringLiteral("tester");
    s.SMS_AGREE = 1;
    return s;
}

inline MessagingAccount TestAccount()
{
    MessagingAccount a;
    a.account_code = QStringLiteral("ACC-1");
    a.sms_id = QStringLiteral("sid1");
    a.sw_key = QStringLiteral("SWKEY");
    a.price = {20.f, 50.f, 200.f};
    a.monthly_max = {100, 100, 100};
    return a;
}

// One column list serves the queue and the result tables, so rows of either can be written and
// read with the same code. The auto-increment msg_seq is what Rows() sorts by.
inline QString QueueColumns()
{
    return QStringLiteral("msg_seq INT AUTO_INCREMENT PRIMARY KEY, msg_type VARCHAR(2) NOT NULL, "
                          "dstaddr VARCHAR(20) NOT NULL, callback VARCHAR(20), stat VARCHAR(2), "
                          "ext_smsname VARCHAR(40), ext_smsid VARCHAR(40), ext_smspwd VARCHAR(40), "
                          "ext_smstype VARCHAR(2), ext_swkey VARCHAR(64), subject VARCHAR(120), text VARCHAR(4000), "
                          "request_time DATETIME, result VARCHAR(10), dkey VARCHAR(20), dcnt INT");
}

class MessageServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT").isEmpty())
            GTEST_SKIP() << "no MariaDB server: TARNWICK_TEST_MYSQL_* not set (scripts/servers.sh start)";
        settings = ServerSettingsFromEnv();
        db = OpenMessageServer(settings, QStringLiteral("msgtest"), 5);
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        // Taken once from today's date, so that a test creates and fills its result table under
        // one name.
        month = ResultTableName(QDate::currentDate().year(), QDate::currentDate().month());
        // Tables left by a run that died before TearDown would make the CREATE below fail.
        DropTables();
        Run(QStringLiteral("CREATE TABLE msg_queue (%1, filecnt INT, fileloc1 VARCHAR(255), filesize1 INT) CHARACTER SET utf8")
                .arg(QueueColumns()));
    }
    void TearDown() override
    {
        if (db.isOpen()) {
            DropTables();
            db.close();
        }
        // Qt expects no QSqlDatabase object to hold the connection when it is removed by name, so
        // the member is replaced by an empty one first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("msgtest"));
    }
    void DropTables()
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SHOW TABLES"));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        // The names are read to the end before the first drop, so no table list is still being
        // fetched while tables disappear.
        for (const QString &n : names)
            if (n == QLatin1String("msg_queue") || n.startsWith(QLatin1String("msg_result_")))
                Run(QStringLiteral("DROP TABLE %1").arg(n));
    }
    void CreateResultTable(const QString &name)
    {
        Run(QStringLiteral("CREATE TABLE %1 (%2) CHARACTER SET utf8").arg(name, QueueColumns()));
    }
    // A failed ASSERT leaves this function only; the calling test is marked as failed but runs on
    // unless it checks for that itself.
    void Run(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << " " << sql.toStdString();
        for (const QVariant &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << " " << sql.toStdString();
    }
    // The rows of a table as maps of column to text, in insert order.
    QList<QVariantMap> Rows(const QString &table)
    {
        QList<QVariantMap> rows;
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY msg_seq").arg(table)));
        while (q.next()) {
            QVariantMap row;
            for (int i = 0; i < q.record().count(); ++i)
                row[q.record().fieldName(i)] = q.value(i);
            rows << row;
        }
        return rows;
    }

    SmsSettings settings;
    MessagingAccount account = TestAccount();
    QSqlDatabase db;
    QString month;
};
