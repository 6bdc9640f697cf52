// The day view on a real Firebird server, reached through a loopback proxy that can vanish
// as a server gone from the network does: the view's later reads ask the server within the
// same bounds as its first connect, with the window live all along.
#include "TestSupport.h"

#include "core/data/Unfirebird.h"
#include "dayview/unTidewatchmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>


namespace {

class TidewatchOnServer : public DatabaseTest
{
protected:
    void TearDown() override
    {
        if (proxy.state() != QProcess::NotRunning) {
            proxy.closeWriteChannel();
            if (!proxy.waitForFinished(5000))
                proxy.kill();
            proxy.waitForFinished(5000);
        }
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
        DatabaseTest::TearDown();
    }

    // A copy of the empty database on the server, readable by the server's account.
    void UseServerDatabase()
    {
        dir = NewServerDataFolder();
        ASSERT_FALSE(dir.isEmpty());
        const QString file = dir + "/tarnwickdb.fdb";
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_TEST_EMPTY_DB), file));
        ASSERT_TRUE(GiveToServerAccount({file}));
    }

    // The proxy in front of the server; its port.
    quint16 StartProxy()
    {
        const QString target = EnvOrEmpty("TARNWICK_TEST_FB_HOST").replace(QLatin1Char('/'), QLatin1Char(':'));
        proxy.start(QStringLiteral(TARNWICK_PYTHON3),
                    {QStringLiteral(TARNWICK_SOURCE_DIR "/tests/peers/vanishing_proxy.py"), QStringLiteral("--target"),
                     target.contains(QLatin1Char(':')) ? target : target + QStringLiteral(":3050")});
        if (!proxy.waitForStarted(10000) || !QTest::qWaitFor([this] { return proxy.canReadLine(); }, 10000))
            return 0;
        const QByteArray line = proxy.readLine().trimmed();
        return line.startsWith("port ") ? quint16(line.mid(5).toUInt()) : 0;
    }

    QString dir;
    QProcess proxy;
};

TEST_F(TidewatchOnServer, AServerThatVanishesIsToldWithinTheBoundAtTheNextRead)
{
    if (EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty() || EnvOrEmpty("TARNWICK_TEST_FB_HOST").isEmpty())
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    ASSERT_NO_FATAL_FAILURE(UseServerDatabase());
    const quint16 port = StartProxy();
    ASSERT_NE(port, 0) << proxy.readAllStandardError().constData();
    folder->WriteFile("system/Tarnwick.ini",
                      "[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=127.0.0.1/" + QByteArray::number(port)
                          + "\r\ndatabasecs_address_path=" + dir.toUtf8() + "\r\ndatabase_user=SYSDBA\r\ndatabase_password="
                          + EnvOrEmpty("TARNWICK_TEST_FB_PASSWORD").toUtf8()
                          + "\r\n[USER_INFO]\r\nis_daily_tidewatch_birthday=1\r\nis_daily_tidewatch_marryday=1\r\n");

    QStringList notices, messages;
    TfrmTidewatchmain w(QString(), [] { return QDate(2023, 3, 22); });
    w.connectErrorNotice = [&notices](const QString &detail) { notices << detail; };
    w.showMessage = [&messages](const QString &text) { messages << text; };
    w.startProgram = [](const QString &, const QStringList &) { return qint64(4242); };
    ASSERT_TRUE(w.FormShow()) << notices.join('\n').toStdString();
    w.show();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    proxy.write("vanish\n");
    ASSERT_TRUE(QTest::qWaitFor([this] { return proxy.canReadLine(); }, 5000));

    // The user asks for the day again: the read finds the connection gone.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w.sbSeek, Qt::LeftButton);
    const qint64 ms = clock.elapsed();
    ticker.stop();
    EXPECT_LE(ms, kServerConnectTimeoutMs + kServerAnswerTimeoutMs + 3000);
    EXPECT_GE(ticks, ms / 50 / 2) << "waited " << ms << " ms";
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QLatin1String("15"))) << messages[0].toStdString();
    EXPECT_TRUE(notices.isEmpty());
    w.close();
}

} // namespace
