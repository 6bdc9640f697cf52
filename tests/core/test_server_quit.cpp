// The program itself, logged in on a real Firebird server that then stops answering (every
// byte held by a loopback proxy, the connections left open, as a stopped server process or a
// network that drops packets): a quit signal ends it within 5 s, however long the server
// stays silent.
#include "ServerProxy.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class ProgramOnStallingServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty() || EnvOrEmpty("TARNWICK_TEST_FB_HOST").isEmpty())
            GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
        folder = std::make_unique<TempProgramFolder>();
        dir = NewServerDataFolder();
        ASSERT_FALSE(dir.isEmpty());
        const QString file = dir + "/tarnwickdb.fdb";
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_TEST_EMPTY_DB), file));
        ASSERT_TRUE(GiveToServerAccount({file}));
        direct = EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + file;
        ASSERT_NE(proxy.Start(), 0) << proxy.Errors().toStdString();
        folder->WriteFile("system/Tarnwick.ini",
                          "[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=127.0.0.1/"
                              + QByteArray::number(proxy.Port()) + "\r\ndatabasecs_address_path=" + dir.toUtf8()
                              + "\r\ndatabase_user=SYSDBA\r\ndatabase_password="
                              + EnvOrEmpty("TARNWICK_TEST_FB_PASSWORD").toUtf8()
                              + "\r\n[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=dovrenix\r\nshow_save_id=1\r\n"
                                "show_login_pwd=0\r\nis_daily_tidewatch_show=0\r\nis_autoupgrade=0\r\nis_shownotice=0\r\n");
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        proxy.Command("resume");
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }

    // Starts the program (logged in by the stored login) and waits until it works on the
    // server with its own connections, then a little more for the main window's start.
    bool StartLoggedIn(const QString &executable, const QStringList &arguments, int connections)
    {
        if (!QFile::exists(executable))
            return false;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(executable, arguments);
        if (!program.waitForStarted(10000))
            return false;
        const bool up = QTest::qWaitFor(
            [&] { return program.state() == QProcess::Running && ServerAttachmentsOf(direct, program.processId()) >= connections; },
            60000);
        QTest::qWait(2000);
        return up && program.state() == QProcess::Running;
    }

    // SIGTERM while the server is silent; how long the program took to end (-1: it did not
    // within 20 s).
    qint64 QuitWhileHeld()
    {
        // The stall ends by itself after 60 s, so that a program that waits it out still ends.
        if (!proxy.Command("hold 60"))
            return -2;
        QTest::qWait(500);
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(20000))
            return -1;
        return clock.elapsed();
    }

    std::unique_ptr<TempProgramFolder> folder;
    QString dir;
    QString direct;
    ServerProxy proxy;
    QProcess program;
};

struct QuitCase
{
    const char *what;
    const char *program;
    const char *argument;
    int connections; // those it holds once it is up
};

const QuitCase kQuitCases[] = {
    // The windows' read and update connections (the row writer's comes with the first row).
    {"the main program", "Tarnwick", "RECALL", 2},
    // The day view's one connection, its first search done.
    {"the day view", "Tidewatch", nullptr, 1},
};

class QuitOnStallingServer : public ProgramOnStallingServer, public ::testing::WithParamInterface<QuitCase>
{
};

TEST_P(QuitOnStallingServer, SigtermWhileTheServerIsSilentEndsTheProgramWithinFiveSeconds)
{
    const QuitCase &c = GetParam();
    const QStringList arguments = c.argument ? QStringList{QString::fromUtf8(c.argument)} : QStringList{};
    ASSERT_TRUE(StartLoggedIn(QStringLiteral(TARNWICK_PROGRAM_DIR "/") + QString::fromUtf8(c.program), arguments,
                              c.connections))
        << program.readAll().toStdString();
    const qint64 ms = QuitWhileHeld();
    const std::string output = program.readAll().toStdString();
    EXPECT_GE(ms, 0) << "the program did not end: " << output;
    EXPECT_LE(ms, 5000) << output;
    // Ended as a quit ends it, not by a crash in the libraries' teardown or a stuck worker.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(program.exitCode(), 0) << output;
    EXPECT_EQ(output.find("did not end"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Programs, QuitOnStallingServer, ::testing::ValuesIn(kQuitCases), NameFromWhat());

} // namespace
