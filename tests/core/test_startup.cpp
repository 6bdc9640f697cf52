// Start-up: the option table, the marker file, the admin reset, the daily hand-over, one
// instance, and the data module's connections (embedded, a real Firebird server that goes
// away, and a real MariaDB message server).
#include "TestSupport.h"

#include "core/data/Undatanotice.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unfirebird.h"
#include "core/data/Unrowwriter.h"
#include "core/settings/Uninifile.h"
#include "core/ui/Undatabase_connect_error.h"
#include "core/ui/Undatanotices.h"
#include "core/ui/Unmessage.h"
#include "core/users/Unpassword.h"
#include "core/app/Unstartup.h"
#include "core/platform/SingleInstance.h"
#include "telephony/engine/Unctilog.h"
#include "telephony/engine/Unctirecords.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <unistd.h>

namespace {

TEST(StartOptions, FirstParameterTable)
{
    struct Case
    {
        const char *param;
        bool reset, skipLogin, todayExact, clearError;
    } cases[] = {
        {"", false, false, false, false},
        {"RESETPWD", true, false, false, false},
        {"recall", false, true, false, false},          // any case
        {"XRECALLED", false, true, false, false},       // inside a longer word
        {"PARAM_TODAY", false, true, true, false},      // silent and no hand-over
        {"param_today", false, true, false, false},     // silent, but the hand-over test runs
        {"PARAM_TODAY2", false, true, false, false},
        {"RESETPWD_RECALL", true, true, false, false},  // reset first, then the silent login
        {"CLEAR_ERROR_RECORD", false, false, false, true},
    };
    for (const Case &c : cases) {
        const StartOptions o = ParseStartOptions(c.param);
        EXPECT_EQ(o.resetPassword, c.reset) << c.param;
        EXPECT_EQ(IsLoginSkipped(c.param), c.skipLogin) << c.param;
        EXPECT_EQ(o.todayExact, c.todayExact) << c.param;
        EXPECT_EQ(o.clearErrorRecord, c.clearError) << c.param;
    }
}

// A program folder with the test database and a data module pointed at it.
class StartupTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        WriteIni("[DATABASE_PATH]\r\ndatabase_address_path=" + folder->File("Database").toUtf8() + "\r\n");
        dm = std::make_unique<TDm>();
        dm->connectErrorNotice = [this] { ++notices; };
        SetMessageSink([this](const QString &text) { messages << text; });
    }
    void TearDown() override
    {
        SetMessageSink({});
        dm.reset();
        DatabaseTest::TearDown();
    }
    void WriteIni(const QByteArray &text) { folder->WriteFile("system/Tarnwick.ini", text); }
    void PointAtMissingDatabase()
    {
        WriteIni("[DATABASE_PATH]\r\ndatabase_address_path=" + folder->File("Nowhere").toUtf8() + "\r\n");
    }

    std::unique_ptr<TDm> dm;
    int notices = 0;
    QStringList messages;
};

TEST_F(StartupTest, MarkerMakesOneConnectAndGoes)
{
    folder->WriteFile("restruct.rbd", "");
    QSignalSpy labels(dm.get(), &TDm::ConnectionLabelChanged);
    const QString old = QDir::currentPath();
    QDir::setCurrent("/"); // found under the program folder whatever the current directory
    EXPECT_TRUE(ApplyRestructMarker("restruct.rbd"));
    QDir::setCurrent(old);
    EXPECT_FALSE(QFile::exists(folder->File("restruct.rbd")));
    EXPECT_FALSE(dm->IsDatabaseConnected());
    ASSERT_EQ(labels.count(), 2);
    EXPECT_EQ(labels[0][0].toString(), QString::fromUtf8("◈"));
    EXPECT_EQ(labels[1][0].toString(), QString::fromUtf8("◇"));
    EXPECT_FALSE(ApplyRestructMarker("restruct.rbd")); // no marker: nothing happens
}

TEST_F(StartupTest, FailedConnectShowsNoticeAndLeavesTheMarker)
{
    PointAtMissingDatabase();
    EXPECT_FALSE(dm->ConnectDatabase(true));
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(QFile::exists(folder->File("restruct.rbd")));

    // An existing marker is left as it is, not truncated.
    folder->WriteFile("restruct.rbd", "kept");
    EXPECT_FALSE(dm->ConnectDatabase(false));
    EXPECT_EQ(notices, 1); // not asked to show it
    EXPECT_EQ(folder->ReadFile("restruct.rbd"), QByteArray("kept"));

    // The marker stays when the database is still unreachable at the next start.
    EXPECT_FALSE(ApplyRestructMarker("restruct.rbd"));
    EXPECT_TRUE(QFile::exists(folder->File("restruct.rbd")));
}

// The data module shows no window: the start-up's notices do. The user meets the connection
// notice with the engine's own words and closes it; without installed notices only the log
// hears of it.
TEST_F(StartupTest, FailedConnectReachesTheUserThroughTheInstalledNotices)
{
    PointAtMissingDatabase();
    dm->connectErrorNotice = nullptr;
    QString shownDetail;
    QString shownText;
    bool closed = false;
    // Runs in the notice's own loop; a timer of this test only, so none is left behind.
    QTimer user;
    user.setSingleShot(true);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *notice = qobject_cast<TfrmDatabase_connect_error *>(QApplication::activeModalWidget());
        ASSERT_NE(notice, nullptr) << "no connection notice came up";
        shownDetail = notice->labDetail->isVisibleTo(notice) ? notice->labDetail->text() : QString();
        shownText = notice->labText->text() + notice->imgVista->text();
        notice->findChild<QPushButton *>(QStringLiteral("bcmdClose"))->click();
        closed = true;
    });
    user.start(0);
    EXPECT_FALSE(dm->ConnectDatabase(true));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(shownDetail.isEmpty());
    EXPECT_EQ(shownDetail, dm->LastConnectError);
    // Advice that holds here: no hint about another system's versions.
    for (const char *hint : {"비스타", "윈도우", "XP"})
        EXPECT_FALSE(shownText.contains(QString::fromUtf8(hint))) << shownText.toStdString();

    SetDataNotifier(nullptr);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget *window = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a window came up without installed notices";
            window->close();
        }
    });
    guard.start(0);
    EXPECT_FALSE(dm->ConnectDatabase(true));
    InstallDataNotices();
}

// A database file of Firebird 2.x (on-disk structure 11, as older Windows installations left
// them) is refused by the engine in English; the user reads in Korean what it is and the way
// over (gbak -b with the old server, gbak -c with this one), the engine's words below it. The
// file is the test database with the structure version of its header page set back to 11.
TEST_F(StartupTest, DatabaseOfAnOlderFirebirdIsToldInKoreanWithTheWayOver)
{
    const QString old = folder->File("Old");
    QDir().mkpath(old);
    const QString file = old + QStringLiteral("/tarnwickdb.fdb");
    ASSERT_TRUE(QFile::copy(dbPath, file));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The header page: its page header (16 bytes), the page size, then the structure
        // version with the Firebird flag (0x8000).
        ASSERT_TRUE(f.seek(18));
        const QByteArray version = f.read(2);
        ASSERT_EQ(version, QByteArray::fromHex("0c80"));
        ASSERT_TRUE(f.seek(18));
        ASSERT_EQ(f.write(QByteArray::fromHex("0b80")), 2);
    }
    WriteIni("[DATABASE_PATH]\r\ndatabase_address_path=" + old.toUtf8() + "\r\n");
    dm->connectErrorNotice = nullptr;
    QString shown;
    QTimer user;
    user.setSingleShot(true);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *notice = qobject_cast<TfrmDatabase_connect_error *>(QApplication::activeModalWidget());
        ASSERT_NE(notice, nullptr) << "no connection notice came up";
        shown = notice->labDetail->isVisibleTo(notice) ? notice->labDetail->text() : QString();
        notice->findChild<QPushButton *>(QStringLiteral("bcmdClose"))->click();
    });
    user.start(0);
    EXPECT_FALSE(dm->ConnectDatabase(true));
    for (const char *part : {"Firebird 2.x", "ODS 11", "gbak -b", "gbak -c", "옛 Firebird 서버", "unsupported on-disk structure"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(part))) << part << " missing in:\n" << shown.toStdString();
    EXPECT_LT(shown.indexOf(QString::fromUtf8("gbak -b")), shown.indexOf(QString::fromUtf8("gbak -c")));
}

// The attach started at launch fails on its own and quietly: the login's connect meets the
// same failure, tells it once, and leaves the marker, as a start without it does; nothing is
// made at the path it tried.
// "연결 문제 도움말" used to start a viewer that is not delivered and say nothing; the box
// itself now says what to check, naming the server (or the file) this PC reaches for.
TEST_F(StartupTest, ConnectionHelpSaysWhatToCheckNamingTheDatabase)
{
    const struct
    {
        const char *what;
        QByteArray ini;
        QStringList named;
    } cases[] = {
        {"a server",
         "[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=10.1.2.3/3055\r\ndatabasecs_address_path=/srv/t\r\n",
         {"10.1.2.3", "3055"}},
        {"a server on the standard port",
         "[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=10.1.2.4\r\ndatabasecs_address_path=/srv/t\r\n",
         {"10.1.2.4", "3050"}},
        {"a local file", "[DATABASE_PATH]\r\ndatabase_address_path=" + folder->File("Database").toUtf8() + "\r\n",
         {folder->File("Database/tarnwickdb.fdb")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteIni(c.ini);
        TfrmDatabase_connect_error box;
        box.show();
        QTest::mouseClick(box.imgVista, Qt::LeftButton);
        ASSERT_TRUE(box.labHelp && box.labHelp->isVisible()) << "the help said nothing";
        for (const QString &name : c.named)
            EXPECT_TRUE(box.labHelp->text().contains(name)) << box.labHelp->text().toStdString();
        EXPECT_TRUE(box.isVisible());
    }
}

TEST_F(StartupTest, EarlyAttachThatFailsChangesNothingTheStartShows)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray refusingPort = QByteArray::number(closed.serverPort());
    closed.close();
    QDir().mkpath(folder->File("Empty"));
    struct Case
    {
        const char *what;
        QByteArray ini;
        QString mustNotAppear;
    } cases[] = {
        {"no such folder", "database_address_path=" + folder->File("Nowhere").toUtf8(), folder->File("Nowhere")},
        {"a folder without the database", "database_address_path=" + folder->File("Empty").toUtf8(),
         folder->File("Empty/tarnwickdb.fdb")},
        {"a server that refuses", "clientserver_mode=1\r\ndatabase_server_ip=127.0.0.1/" + refusingPort +
                                      "\r\ndatabasecs_address_path=" + folder->File("Empty").toUtf8() +
                                      "\r\ndatabase_user=SYSDBA\r\ndatabase_password=x",
         folder->File("Empty/tarnwickdb.fdb")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteIni("[DATABASE_PATH]\r\n" + c.ini + "\r\n");
        // Today's start: the connect alone.
        notices = 0;
        EXPECT_FALSE(dm->ConnectDatabase(true));
        const QString today = dm->LastConnectError;
        EXPECT_FALSE(today.isEmpty());
        EXPECT_EQ(notices, 1);
        ASSERT_TRUE(QFile::remove(folder->File("restruct.rbd")));

        const QPointer<QThread> early = StartEarlyAttach();
        ASSERT_FALSE(early.isNull());
        QElapsedTimer waited;
        waited.start();
        while (!early.isNull() && waited.elapsed() < 15000)
            QTest::qWait(20);
        ASSERT_TRUE(early.isNull()) << "the early attach did not end";
        EXPECT_EQ(notices, 1);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(folder->File("restruct.rbd")));
        EXPECT_FALSE(QFile::exists(c.mustNotAppear));

        // Started and not waited for, as at launch: the login's connect decides alone.
        StartEarlyAttach();
        EXPECT_FALSE(dm->ConnectDatabase(true));
        EXPECT_EQ(dm->LastConnectError, today);
        EXPECT_EQ(notices, 2);
        EXPECT_TRUE(QFile::exists(folder->File("restruct.rbd")));
        EXPECT_FALSE(QFile::exists(c.mustNotAppear));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        QFile::remove(folder->File("restruct.rbd"));
    }
}

// At launch the early attach runs while the login's connect opens the same file on the main
// thread: both succeed, and the program's connections are its own and work as before.
TEST_F(StartupTest, EarlyAttachBesideTheLoginsConnect)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QPointer<QThread> early = StartEarlyAttach();
        ASSERT_TRUE(dm->ConnectDatabase(true)) << dm->LastConnectError.toStdString();
        QSqlQuery q = dm->fqrTemp();
        ASSERT_TRUE(q.exec("INSERT INTO ADDR (OID, NAME) VALUES ('early" + QString::number(round) + "', 'beside')"));
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM ADDR WHERE OID STARTING WITH 'early'") && q.next());
        EXPECT_EQ(q.value(0).toInt(), round + 1);
        q.finish();
        QElapsedTimer waited;
        waited.start();
        while (!early.isNull() && waited.elapsed() < 15000)
            QTest::qWait(20);
        EXPECT_TRUE(early.isNull());
        dm->DisconnectDatabase();
    }
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(QFile::exists(folder->File("restruct.rbd")));
}

TEST_F(StartupTest, ConnectWhileConnectedDoesNotRereadThePath)
{
    ASSERT_TRUE(dm->ConnectDatabase(true));
    PointAtMissingDatabase();
    EXPECT_TRUE(dm->ConnectDatabase(true));
    dm->DisconnectDatabase();
    EXPECT_FALSE(dm->ConnectDatabase(false)); // takes effect after a disconnect
}

TEST_F(StartupTest, ResetAdminPasswordStoresTheHashOfTheDefault)
{
    Exec("UPDATE USERINFO SET USERID = 'someone', USERPWD = 'x' WHERE OID = 'admin_oid'");
    EXPECT_TRUE(ResetAdminPassword("recall")); // not asked: nothing changes
    EXPECT_EQ(Scalar("SELECT USERID FROM USERINFO WHERE OID = 'admin_oid'").toString(), "someone");

    EXPECT_TRUE(ResetAdminPassword("resetpwd"));
    EXPECT_EQ(Scalar("SELECT USERID FROM USERINFO WHERE OID = 'admin_oid'").toString(), "admin");
    const QString stored = Scalar("SELECT USERPWD FROM USERINFO WHERE OID = 'admin_oid'").toString();
    EXPECT_TRUE(VerifyPassword("dovrenix", stored));
    EXPECT_FALSE(stored.contains("dovrenix"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString::fromUtf8("admin 계정의 기본 password를 기본 값으로 바꿨습니다."));
    EXPECT_FALSE(dm->IsDatabaseConnected());

    // An installation that configured its own default gets that one.
    TIniFile(folder->File("system/Tarnwick.ini")).WriteString("RUN_MODE", "admin_default_password", "other pw");
    ResetAdminPassword("RESETPWD");
    EXPECT_TRUE(VerifyPassword("other pw", Scalar("SELECT USERPWD FROM USERINFO WHERE OID = 'admin_oid'").toString()));
}

TEST_F(StartupTest, ResetWithUnreachableDatabaseGoesOn)
{
    PointAtMissingDatabase();
    ResetAdminPassword("RESETPWD");
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST(Password, DeliveredHashAndRoundTrip)
{
    const QString delivered = "pbkdf2-sha256$10000$5461726e7769636b2d61646d696e2d31$"
                              "417a958a270f3222eef95770c4a62fe6d5ce503153ac059a96fcab9b099efe9a";
    EXPECT_TRUE(VerifyPassword("dovrenix", delivered));
    EXPECT_FALSE(VerifyPassword("Dovrenix", delivered));
    const QString h = HashPassword(QString::fromUtf8("비밀똠"));
    EXPECT_TRUE(VerifyPassword(QString::fromUtf8("비밀똠"), h));
    EXPECT_NE(HashPassword("a"), HashPassword("a")); // salted
    for (const char *bad : {"", "dovrenix", "pbkdf2-sha256$x$00$00", "pbkdf2-sha256$10$$"})
        EXPECT_FALSE(VerifyPassword("dovrenix", bad)) << bad;
}

TEST(Password, PublishedVectorsVerifyAndNewHashesTakeTheSetCount)
{
    // PBKDF2-HMAC-SHA256 of "password" with the salt "salt" (the published vectors).
    const QString salt = QString::fromLatin1(QByteArray("salt").toHex());
    const struct
    {
        int iterations;
        const char *key;
    } vectors[] = {
        {1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const auto &v : vectors) {
        const QString stored = QStringLiteral("pbkdf2-sha256$%1$%2$%3").arg(v.iterations).arg(salt, QLatin1String(v.key));
        EXPECT_TRUE(VerifyPassword("password", stored)) << v.iterations;
        EXPECT_FALSE(VerifyPassword("passworD", stored)) << v.iterations;
    }
    // The test programs run with a small count; the real one is what the program uses.
    EXPECT_EQ(PasswordHashIterations(HashPassword("x")), TARNWICK_TEST_HASH_ITERATIONS);
    SetPasswordIterationsForTests(0);
    EXPECT_EQ(PasswordIterations(), 600000);
    SetPasswordIterationsForTests(TARNWICK_TEST_HASH_ITERATIONS);
    // The delivered database's admin carries the real count.
    TempProgramFolder folder;
    const QString copy = folder.File("delivered.fdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_DELIVERED_DB), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSqlDatabase db = OpenTestDatabase(copy, "delivered");
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT USERPWD FROM USERINFO WHERE OID = 'admin_oid'") && q.next());
        EXPECT_EQ(PasswordHashIterations(q.value(0).toString()), 600000);
    }
    QSqlDatabase::removeDatabase("delivered");
}

// The program's start needs no web engine: neither the program nor a test program outside
// the browser's links it (it is a module loaded with the first browser window).
TEST(Startup, NoProgramOutsideTheBrowserLinksTheWebEngine)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("WebEngine"));
    const QString program = QStringLiteral(TARNWICK_PROGRAM_DIR "/Tarnwick");
    if (!QFile::exists(program))
        GTEST_SKIP() << "the program is not built";
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    const QByteArray dynamic = readelf.readAllStandardOutput();
    EXPECT_TRUE(dynamic.contains("libQt6Widgets")) << dynamic.toStdString();
    EXPECT_FALSE(dynamic.contains("WebEngine")) << dynamic.toStdString();
}

class HandOverTest : public StartupTest
{
protected:
    void InstallCompanion()
    {
        folder->WriteFile("Tidewatch", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/companion-args.txt\"\n");
        QFile::setPermissions(folder->File("Tidewatch"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool CompanionRan()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000) {
            if (folder->ReadFile("companion-args.txt") == "PARAM_TODAY\n")
                return true;
            QTest::qWait(20);
        }
        return false;
    }
};

TEST_F(HandOverTest, DecisionTable)
{
    const QDate today(2026, 12, 13);
    struct Case
    {
        const char *param;
        const char *show;     // is_daily_tidewatch_show, null: key missing
        const char *lastDate; // tide_watch_lastdate, null: key missing
        bool companion;
        bool handsOver;
    } cases[] = {
        {"", "1", "2010-01-01", true, true},
        {"", "1", "", true, true},             // empty compares lower than any date
        {"", "1", nullptr, true, true},        // default 2010-01-01
        {"", "1", "2026-12-13", true, false},  // already shown today
        {"", "1", "2027-01-01", true, false},
        {"", "0", "2010-01-01", true, false},
        {"", nullptr, nullptr, true, false},
        {"PARAM_TODAY", "1", "2010-01-01", true, false},
        {"param_today", "1", "2010-01-01", true, true},
        {"RECALL", "1", "2010-01-01", true, true},
        {"", "1", "2010-01-01", false, false}, // missing companion: the main window opens
    };
    for (const Case &c : cases) {
        QFile::remove(folder->File("Tidewatch"));
        QFile::remove(folder->File("companion-args.txt"));
        QByteArray ini = "[DATABASE_PATH]\r\ndatabase_address_path=" + folder->File("Database").toUtf8() + "\r\n[USER_INFO]\r\n";
        if (c.show)
            ini += QByteArray("is_daily_tidewatch_show=") + c.show + "\r\n";
        if (c.lastDate)
            ini += QByteArray("tide_watch_lastdate=") + c.lastDate + "\r\n";
        WriteIni(ini);
        if (c.companion)
            InstallCompanion();
        ASSERT_TRUE(dm->ConnectDatabase(false));
        const bool result = RunDailyHandOver(c.param, today);
        EXPECT_EQ(result, c.handsOver) << c.param << " " << (c.show ? c.show : "-") << " " << (c.lastDate ? c.lastDate : "-");
        if (result) {
            EXPECT_TRUE(CompanionRan());
            EXPECT_FALSE(dm->IsDatabaseConnected());
        }
        dm->DisconnectDatabase();
    }
}

TEST(SingleInstance, SecondStartRaisesTheFirst)
{
    const QString name = "tarnwick-test-" + QUuid::createUuid().toString(QUuid::Id128);
    platform::SingleInstance first(name);
    ASSERT_TRUE(first.TryBecomeFirst());
    QSignalSpy received(&first, &platform::SingleInstance::MessageReceived);

    platform::SingleInstance second(name);
    EXPECT_FALSE(second.TryBecomeFirst());
    EXPECT_TRUE(platform::SingleInstance::Send(name, platform::UM_BRINGTOFRONT));
    ASSERT_TRUE(received.wait(3000));
    EXPECT_EQ(received[0][0].toInt(), platform::UM_BRINGTOFRONT);

    EXPECT_FALSE(platform::SingleInstance::Send(name + "-none", platform::UM_BRINGTOFRONT));
}

TEST(SingleInstance, LeftoverSocketOfACrashedRunDoesNotKeepUsOut)
{
    const QString name = "tarnwick-test-" + QUuid::createUuid().toString(QUuid::Id128);
    {
        platform::SingleInstance crashed(name);
        ASSERT_TRUE(crashed.TryBecomeFirst());
    }
    platform::SingleInstance next(name);
    EXPECT_TRUE(next.TryBecomeFirst());
}

// RESETPWD given to a second start while the program runs: that start resets nothing, and
// says so in a box instead of ending unseen. A plain second start still ends at once.
TEST(SingleInstance, ResetAskedOfASecondStartIsToldNotDropped)
{
    QTemporaryDir dir;
    const QString runtime = dir.path() + "/run";
    const QString home = dir.path() + "/home";
    for (const QString &f : {runtime, home}) {
        ASSERT_TRUE(QDir().mkpath(f));
        ::chmod(QFile::encodeName(f).constData(), 0700);
    }
    ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    platform::SingleInstance running(QStringLiteral("Tarnwick"));
    ASSERT_TRUE(running.TryBecomeFirst());
    QSignalSpy raised(&running, &platform::SingleInstance::MessageReceived);

    const auto start = [&](const QString &parameter, QProcess &p) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_RUNTIME_DIR", runtime);
        e.insert("TARNWICK_HOME", home);
        e.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(TARNWICK_PROGRAM_DIR "/Tarnwick"), {parameter});
        return p.waitForStarted();
    };
    {
        QProcess plain;
        ASSERT_TRUE(start(QStringLiteral("RECALL"), plain));
        EXPECT_TRUE(plain.waitForFinished(30000));
        EXPECT_EQ(plain.exitCode(), 0);
    }
    QProcess reset;
    ASSERT_TRUE(start(QStringLiteral("RESETPWD"), reset));
    const QString expected = RunningInstanceResetText().section('\n', 0, 0);
    QString err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains(expected) && clock.elapsed() < 30000 && reset.state() == QProcess::Running) {
        reset.waitForReadyRead(200);
        err += QString::fromUtf8(reset.readAllStandardError());
    }
    const bool waiting = reset.state() == QProcess::Running;
    reset.kill();
    reset.waitForFinished();
    EXPECT_TRUE(err.contains(expected)) << err.toStdString();
    EXPECT_TRUE(waiting) << "it ended without its box";
    EXPECT_TRUE(raised.wait(3000) || raised.count() > 0) << "the running program was not raised";
}

// --- Real servers started by scripts/test.sh -------------------------------------------

// RESETPWD on a PC of a server installation: the office's shared admin account is put back
// only by someone who types the database owner's password, checked by a login as the owner;
// the box never echoes it, and the settings' password is never taken in its place.
class ResetOnServerTest : public StartupTest
{
protected:
    // Answers the password box as a person does: types and presses Enter, or presses Escape
    // when nothing is given. What the box showed is kept.
    void AnswerPasswordBox(const std::optional<QString> &typed)
    {
        boxLabel.clear();
        boxEchoed = true;
        answerer = std::make_unique<QTimer>();
        answerer->setInterval(50);
        QObject::connect(answerer.get(), &QTimer::timeout, [this, typed] {
            auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            answerer->stop();
            boxLabel = box->labelText();
            auto *edit = box->findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            boxEchoed = edit->echoMode() != QLineEdit::Password;
            if (!typed) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(edit, *typed);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        answerer->start();
    }
    QString AdminId()
    {
        if (!dm->ConnectDatabase(false))
            return QStringLiteral("(no connect)");
        QSqlQuery q(dm->fdbAddr);
        const QString id = q.exec("SELECT USERID FROM USERINFO WHERE OID = 'admin_oid'") && q.next()
                               ? q.value(0).toString().trimmed()
                               : QStringLiteral("(no row)");
        dm->DisconnectDatabase();
        return id;
    }
    bool SetAdminId(const QString &id)
    {
        if (!dm->ConnectDatabase(false))
            return false;
        QSqlQuery q = dm->fqrTemp();
        const bool ok = q.exec("UPDATE USERINFO SET USERID = '" + id + "' WHERE OID = 'admin_oid'");
        q.finish();
        dm->DisconnectDatabase();
        return ok;
    }
    std::unique_ptr<QTimer> answerer;
    QString boxLabel;
    bool boxEchoed = true;
};

TEST_F(ResetOnServerTest, OnlyTheOwnersTypedPasswordResetsTheSharedAdmin)
{
    const QString data = EnvOrEmpty("TARNWICK_TEST_FB_DATA");
    const QString host = EnvOrEmpty("TARNWICK_TEST_FB_HOST");
    const QString control = EnvOrEmpty("TARNWICK_TEST_FB_CONTROL");
    if (data.isEmpty() || host.isEmpty() || control.isEmpty())
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    const QString owner = EnvOrEmpty("TARNWICK_TEST_FB_OWNER");
    const QString ownerPassword = EnvOrEmpty("TARNWICK_TEST_FB_OWNER_PASSWORD");
    const QString sysdbaPassword = EnvOrEmpty("TARNWICK_TEST_FB_PASSWORD");
    ASSERT_FALSE(owner.isEmpty() || ownerPassword.isEmpty()) << "the test server has no database owner";
    const QString dir = NewServerDataFolder();
    ASSERT_FALSE(dir.isEmpty());
    const QString file = dir + "/tarnwickdb.fdb";
    ASSERT_EQ(QProcess::execute(control, {QStringLiteral("fb-restore-as-owner"), QStringLiteral(TARNWICK_TEST_EMPTY_DB), file}),
              0);
    // This PC logs in as the server's master account; the owner's password is nowhere in
    // its settings, and the settings' password is not the owner's.
    WriteIni("[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=" + host.toUtf8() +
             "\r\ndatabasecs_address_path=" + dir.toUtf8() + "\r\ndatabase_user=SYSDBA\r\ndatabase_password=" +
             sysdbaPassword.toUtf8() + "\r\n");

    const QString refusedWord = QString::fromUtf8("아는 사람만");
    const QString failedWord = QString::fromUtf8("접속하지 못해");
    struct Case
    {
        const char *what;
        std::optional<QString> typed;
        const QString *told; // a word of the message
        bool reset;
    } cases[] = {
        {"the box closed", std::nullopt, &refusedWord, false},
        {"nothing typed", QString(), &refusedWord, false},
        {"a wrong password", QStringLiteral("not-the-owners"), &failedWord, false},
        {"the settings' password", sysdbaPassword, &failedWord, false},
        {"the owner's password", ownerPassword, nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetAdminId(QStringLiteral("someone")));
        messages.clear();
        AnswerPasswordBox(c.typed);
        EXPECT_EQ(ResetAdminPassword(QStringLiteral("RESETPWD")), c.reset);
        EXPECT_TRUE(boxLabel.contains(owner)) << "the box names whose password: " << boxLabel.toStdString();
        EXPECT_FALSE(boxEchoed);
        EXPECT_FALSE(dm->IsDatabaseConnected());
        EXPECT_EQ(AdminId(), c.reset ? QStringLiteral("admin") : QStringLiteral("someone"));
        ASSERT_EQ(messages.size(), 1) << messages.join(" | ").toStdString();
        if (c.told) {
            EXPECT_TRUE(messages[0].contains(*c.told)) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(owner)) << messages[0].toStdString();
        } else {
            EXPECT_EQ(messages[0], QString::fromUtf8("admin 계정의 기본 password를 기본 값으로 바꿨습니다."));
        }
    }
    answerer.reset();
    QFile::remove(file);
    QDir().rmdir(dir);
}

class MessageServerTest : public StartupTest
{
};

TEST_F(MessageServerTest, ConnectsAndRoundTripsKoreanText)
{
    if (EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT").isEmpty())
        GTEST_SKIP() << "no MariaDB server: run through scripts/test.sh";
    dm->SmsSettings.host = EnvOrEmpty("TARNWICK_TEST_MYSQL_HOST");
    dm->SmsSettings.port = EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT");
    dm->SmsSettings.database = EnvOrEmpty("TARNWICK_TEST_MYSQL_DB");
    dm->SmsSettings.user = EnvOrEmpty("TARNWICK_TEST_MYSQL_USER");
    dm->SmsSettings.password = EnvOrEmpty("TARNWICK_TEST_MYSQL_PASSWORD");
    ASSERT_TRUE(dm->ConnectMessageServer(true)) << dm->adConnection.lastError().text().toStdString();
    EXPECT_TRUE(dm->ConnectMessageServer(true)); // already connected
    const QString table = "t_" + QUuid::createUuid().toString(QUuid::Id128);
    QSqlQuery q(dm->adConnection);
    ASSERT_TRUE(q.exec("CREATE TABLE " + table + " (msg VARCHAR(100)) CHARACTER SET utf8")) << q.lastError().text().toStdString();
    const QString text = QString::fromUtf8("안녕하세요 '똠' \"x\"");
    q.prepare("INSERT INTO " + table + " (msg) VALUES (?)");
    q.addBindValue(text);
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.exec("SELECT msg FROM " + table));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), text);
    q.exec("DROP TABLE " + table);
    dm->DisconnectMessageServer();
    EXPECT_FALSE(dm->adConnection.isOpen());

    dm->SmsSettings.password = "wrong";
    EXPECT_FALSE(dm->ConnectMessageServer(true));
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(QFile::exists(folder->File("restruct.rbd"))); // no marker for the message server
}

class LostConnectionTest : public StartupTest
{
protected:
    static bool Control(const char *verb)
    {
        return QProcess::execute(EnvOrEmpty("TARNWICK_TEST_FB_CONTROL"), {verb}) == 0;
    }
    static bool HaveServer()
    {
        return !EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty() && !EnvOrEmpty("TARNWICK_TEST_FB_CONTROL").isEmpty();
    }
    // A copy of its own on the server, readable by the server's account, and the program's
    // settings pointing at it.
    void UseServerDatabase()
    {
        dir = NewServerDataFolder();
        ASSERT_FALSE(dir.isEmpty());
        file = dir + "/tarnwickdb.fdb";
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_TEST_EMPTY_DB), file));
        ASSERT_TRUE(GiveToServerAccount({file}));
        WriteIni("[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=" + EnvOrEmpty("TARNWICK_TEST_FB_HOST").toUtf8() +
                 "\r\ndatabasecs_address_path=" + dir.toUtf8() + "\r\ndatabase_user=SYSDBA\r\ndatabase_password=" +
                 EnvOrEmpty("TARNWICK_TEST_FB_PASSWORD").toUtf8() + "\r\n");
    }
    QString dir;
    QString file;
};

TEST_F(LostConnectionTest, ServerGoesAwayAndComesBack)
{
    if (!HaveServer())
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    ASSERT_NO_FATAL_FAILURE(UseServerDatabase());

    QStringList labels;
    QObject::connect(dm.get(), &TDm::ConnectionLabelChanged, [&labels](const QString &t) { labels << t; });
    ASSERT_TRUE(dm->ConnectDatabase(true)) << "server connect failed";
    {
        QSqlQuery q = dm->fqrTemp();
        ASSERT_TRUE(q.exec("INSERT INTO ADDR (OID, NAME) VALUES ('committed', 'before the loss')"));
    }

    ASSERT_TRUE(Control("fb-stop"));
    QSqlQuery lost(dm->fdbAddr);
    EXPECT_FALSE(lost.exec("SELECT COUNT(*) FROM ADDR"));
    // The statement is abandoned silently: the handler takes it as a lost connection.
    EXPECT_TRUE(ReportDatabaseError(lost.lastError())) << lost.lastError().text().toStdString();
    EXPECT_TRUE(dm->IsConnectionLost());
    // At least two failed attempts while the server is away.
    QElapsedTimer away;
    away.start();
    while (dm->RestoreErrorCount < 2 && away.elapsed() < 20000)
        QTest::qWait(100);
    ASSERT_GE(dm->RestoreErrorCount, 2);

    ASSERT_TRUE(Control("fb-start"));
    QElapsedTimer waited;
    waited.start();
    while (dm->IsConnectionLost() && waited.elapsed() < 15000)
        QTest::qWait(100);
    ASSERT_FALSE(dm->IsConnectionLost());

    ASSERT_GE(labels.size(), 5);
    EXPECT_EQ(labels[0], QString::fromUtf8("◈"));
    EXPECT_EQ(labels[1], "X");
    EXPECT_EQ(labels[2], "1");
    EXPECT_EQ(labels[3], "2");
    EXPECT_EQ(labels.last(), "R");
    EXPECT_EQ(dm->RestoreErrorCount, labels.size() - 3);

    QSqlQuery again(dm->fdbAddr);
    ASSERT_TRUE(again.exec("SELECT NAME FROM ADDR WHERE OID = 'committed'")) << again.lastError().text().toStdString();
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.value(0).toString(), "before the loss");
    again.finish();
    dm->DisconnectDatabase();
    QFile::remove(file);
    QDir().rmdir(dir);
}

// Call rows handed over while the server is away are kept, in their order, and land once it
// is back: the ring's row and the result that followed it at once.
TEST_F(LostConnectionTest, CallRowsWaitForTheServerAndLandInOrder)
{
    if (!HaveServer())
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    ASSERT_NO_FATAL_FAILURE(UseServerDatabase());
    ASSERT_TRUE(dm->ConnectDatabase(true)) << "server connect failed";
    dm->UserSettings.user_id = QStringLiteral("admin");

    ASSERT_TRUE(Control("fb-stop"));
    CurrentCallRecord call;
    NewCallRecord(call, QString::fromUtf8("수신"));
    call.TELNO = QStringLiteral("010)1234-5678");
    call.CALLERSID = QStringLiteral("lost.1");
    EXPECT_TRUE(WriteCallLog(call, kCallLogInsert));
    EXPECT_TRUE(SetCallResultBySid(QStringLiteral("lost.1"), QString::fromUtf8("통화")));
    EXPECT_FALSE(dm->RowWriter().Flush(2000)) << "written while the server was away?";
    EXPECT_EQ(dm->RowWriter().Pending(), 2);

    ASSERT_TRUE(Control("fb-start"));
    ASSERT_TRUE(dm->RowWriter().Flush(60000)) << "the kept rows did not reach the server";
    {
        QSqlDatabase check = OpenTestDatabase(BuildDatabaseName(dm->DatabasePathSettings), QStringLiteral("lost-check"));
        QSqlQuery q(check);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT TELNO, GUBUN FROM CTI WHERE CALLERSID = 'lost.1'")));
        ASSERT_TRUE(q.next()) << "the ring's row was lost";
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("010)1234-5678"));
        EXPECT_EQ(q.value(1).toString(), QString::fromUtf8("통화"));
        EXPECT_FALSE(q.next());
        q.finish();
        check.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lost-check"));
    dm->DisconnectDatabase();
    QFile::remove(file);
    QDir().rmdir(dir);
}

} // namespace
