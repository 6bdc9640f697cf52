/*
 * Runs a proxy process in front of the database server so that tests can freeze the connection,
 * and prepares a database whose first commit is slow enough to be caught midway. Commands and
 * replies are single lines over the process's stdin and stdout, while freezing uses signals sent
 * from a watcher thread. Start has to succeed before the other proxy methods are of use.
 */
#include "ServerProxy.h"

#include "TestSupport.h"

#include <QLatin1Char>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <chrono>
#include <csignal>

ServerProxy::~ServerProxy()
{
    // Comes first because destroying a joinable std::thread terminates the program, and a stopped
    // process could not react to its input being closed.
    EndWatch();
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000))
        process_.kill();
    process_.waitForFinished(5000);
}

quint16 ServerProxy::Start()
{
    // Turns Firebird's host/port notation into host:port and adds the standard port if none is
    // given: "db/3051" becomes "db:3051" and "db" becomes "db:3050".
    QString target = EnvOrEmpty("TARNWICK_TEST_FB_HOST").replace(QLatin1Char('/'), QLatin1Char(':'));
    if (!target.contains(QLatin1Char(':')))
        target += QStringLiteral(":3050");
    process_.start(QStringLiteral(TARNWICK_PYTHON3),
                   {QStringLiteral(TARNWICK_SOURCE_DIR "/tests/peers/vanishing_proxy.py"), QStringLiteral("--target"), target});
    // An interpreter started on a machine busy with a build can take many seconds to print.
    if (!process_.waitForStarted(30000) || !QTest::qWaitFor([this] { return process_.canReadLine(); }, 30000))
        return 0;
    const QByteArray line = process_.readLine().trimmed();
    port_ = line.startsWith("port ") ? quint16(line.mid(5).toUInt()) : 0;
    return port_;
}

// Calls `seen` on the watcher thread about every 50 ms until it returns true. The process then
// stays stopped, its connections open but silent, until EndWatch.
void ServerProxy::HoldWhen(std::function<bool()> seen)
{
    // Assigning to a thread that is still joinable would terminate the program.
    EndWatch();
    const pid_t pid = pid_t(process_.processId());
    watching_ = true;
    watch_ = std::thread([this, pid, seen = std::move(seen)] {
        while (watching_) {
            if (seen()) {
                stopped_ = ::kill(pid, SIGSTOP) == 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

// The join comes before the look at stopped_, because the watcher may still stop the process in
// its last round. The exchange clears the flag, so a repeated call sends no second SIGCONT.
void ServerProxy::EndWatch()
{
    watching_ = false;
    if (watch_.joinable())
        watch_.join();
    if (stopped_.exchange(false))
        ::kill(pid_t(process_.processId()), SIGCONT);
}

bool ServerProxy::Command(const QByteArray &command)
{
    // A process held by SIGSTOP cannot read its input, so it is continued before the command is
    // written.
    if (command == "resume")
        EndWatch();
    process_.write(command + '\n');
    return QTest::qWaitFor([this] { return process_.canReadLine(); }, 5000) && !process_.readLine().isEmpty();
}

QByteArray ServerProxy::Reply(const QByteArray &command)
{
    process_.write(command + '\n');
    if (!QTest::qWaitFor([this] { return process_.canReadLine(); }, 5000))
        return {};
    return process_.readLine().trimmed();
}

qint64 ServerProxy::SentBytes()
{
    // An empty reply, as after a timeout, splits into one word and so gives -1.
    const QList<QByteArray> words = Reply("count").split(' ');
    return words.size() == 4 && words[0] == "sent" ? words[1].toLongLong() : -1;
}

bool ServerProxy::HeldAfter()
{
    const QList<QByteArray> words = Reply("count").split(' ');
    return words.size() == 4 && words[3] == "1";
}

int ServerAttachmentsOf(const QString &databaseName, qint64 pid)
{
    // Stays -1 when the query fails, which tells a failure from a count of 0. The inner block
    // destroys the query and the handle before removeDatabase, as Qt requires.
    int count = -1;
    {
        QSqlDatabase db = OpenTestDatabase(databaseName, QStringLiteral("attachments-of"));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = ?"));
        q.addBindValue(pid);
        if (q.exec() && q.next())
            count = q.value(0).toInt();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("attachments-of"));
    return count;
}

// The table triggers flag a transaction that changes data, and the commit trigger holds the first
// flagged commit for about 8 seconds. Its marker row is written in an autonomous transaction, so
// other connections see it while the commit still runs. Once the row is there, later commits are
// not delayed.
bool MakeTheFirstCommitSlow(const QString &databaseName, const QStringList &tables, QString *error)
{
    bool ok = true;
    {
        QSqlDatabase db = OpenTestDatabase(databaseName, QStringLiteral("slow-commit"));
        QSqlQuery q(db);
        const auto run = [&](const QString &sql) {
            // After the first failure the remaining statements are skipped, so `error` keeps the
            // cause.
            if (ok && !q.exec(sql)) {
                ok = false;
                if (error)
                    *error = q.lastError().text();
            }
        };
        for (const QString &table : tables)
            run(QStringLiteral("CREATE TRIGGER CUT_AT_COMMIT_MARK_%1 FOR %1 AFTER INSERT OR UPDATE OR DELETE AS "
                               "DECLARE R INTEGER; BEGIN "
                               "R = RDB$SET_CONTEXT('USER_TRANSACTION', 'SLOW_COMMIT', '1'); END")
                    .arg(table));
        // Each CAST of 'NOW' reads the clock again, unlike CURRENT_TIMESTAMP, so the waiting loop
        // sees time pass.
        run(QStringLiteral("CREATE TRIGGER CUT_AT_COMMIT_SLOW ON TRANSACTION COMMIT AS "
                           "DECLARE T TIMESTAMP; BEGIN "
                           "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'SLOW_COMMIT') = '1' AND NOT EXISTS "
                           "(SELECT 1 FROM ITEMS WHERE OID = 'commit-under-way')) THEN BEGIN "
                           "IN AUTONOMOUS TRANSACTION DO "
                           "INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('commit-under-way', 901, 'x', 1); "
                           "T = CAST('NOW' AS TIMESTAMP); "
                           "WHILE (CAST('NOW' AS TIMESTAMP) < DATEADD(8 SECOND TO T)) DO T = T; "
                           "END END"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("slow-commit"));
    return ok;
}

// Needs MakeTheFirstCommitSlow on the same database, whose marker row is the signal. Each poll
// opens its own connection because Qt ties a connection to the thread that created it, and the
// name is captured by value because the watch outlives this call.
void HoldAtTheCommit(ServerProxy &proxy, const QString &databaseName)
{
    proxy.HoldWhen([databaseName] {
        bool underWay = false;
        {
            QSqlDatabase db = OpenTestDatabase(databaseName, QStringLiteral("commit-watch"));
            QSqlQuery q(db);
            underWay = q.exec(QStringLiteral("SELECT 1 FROM ITEMS WHERE OID = 'commit-under-way'")) && q.next();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("commit-watch"));
        return underWay;
    });
}
