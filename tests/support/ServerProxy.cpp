#include "ServerProxy.h"

#include "TestSupport.h"

#include <QLatin1Char>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <chrono>
#include <csignal>

ServerProxy::~ServerProxy()
{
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
    QString target = EnvOrEmpty("TARNWICK_TEST_FB_HOST").replace(QLatin1Char('/'), QLatin1Char(':'));
    if (!target.contains(QLatin1Char(':')))
        target += QStringLiteral(":3050");
    process_.start(QStringLiteral(TARNWICK_PYTHON3),
                   {QStringLiteral(TARNWICK_SOURCE_DIR "/tests/peers/vanishing_proxy.py"), QStringLiteral("--target"), target});
    if (!process_.waitForStarted(10000) || !QTest::qWaitFor([this] { return process_.canReadLine(); }, 10000))
        return 0;
    const QByteArray line = process_.readLine().trimmed();
    port_ = line.startsWith("port ") ? quint16(line.mid(5).toUInt()) : 0;
    return port_;
}

void ServerProxy::HoldWhen(std::function<bool()> seen)
{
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
    if (command == "resume")
        EndWatch();
    process_.write(command + '\n');
    return QTest::qWaitFor([this] { return process_.canReadLine(); }, 5000) && !process_.readLine().isEmpty();
}

int ServerAttachmentsOf(const QString &databaseName, qint64 pid)
{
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
