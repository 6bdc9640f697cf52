// The start-up checks of the main window: the judgement of the update server's listing, the
// listing fetched from a real FTP server on loopback (refused login, no server, a server
// that never answers), the asynchronous check, and the backup reminder's dates.
#include "TestSupport.h"

#include "core/settings/Unsettings.h"
#include "core/shell/Unupdatecheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <vector>

namespace {

// The result is a small code: -1 for nothing new, 1 for a newer version, 2 for a notice that is
// due, and 3 when both hold.
TEST(JudgeUpdateListing, VersionAndNoticeStampsCompareAsBytes)
{
    // The judgement compares the digits of this text with what follows "last_". The comparison is
    // textual: "1" beats "0100201403010" at the first character although it is the smaller number,
    // and "0" loses because it is only a prefix.
    const QString installed = "Ver:01.00_2014/03/01:0"; // 0100201403010
    struct Case
    {
        const char *label;
        QStringList names;
        // A notice counts when its stamp is strictly later than lastNotice and not later than now.
        // With the stamp 201404011200, a now of 201403311200 is too early, and a lastNotice of the
        // same stamp means it was already seen.
        QString lastNotice;
        QString now;
        int result;
    } cases[] = {
        {"same version", {"last_0100201403010"}, "201001011200", "201401010000", -1},
        {"newer version", {"last_0101201405010"}, "201001011200", "201401010000", 1},
        {"one digit 1 beats 0", {"last_1"}, "201001011200", "201401010000", 1},
        {"one digit 0 is older", {"last_0"}, "201001011200", "201401010000", -1},
        {"notice in the future", {"notice_201404011200.htm"}, "201001011200", "201403311200", -1},
        {"notice since passed", {"notice_201404011200.htm"}, "201001011200", "201404020000", 2},
        {"notice already seen", {"notice_201404011200.htm"}, "201404011200", "201405010000", -1},
        {"both", {"readme.txt", "last_0101", "notice_201404011200"}, "201001011200", "201405010000", 3},
        {"other names", {"B20140301.ZIP", "lastnotice"}, "201001011200", "201405010000", -1},
    };
    // Names that fit neither pattern must be passed over: "lastnotice" lacks the underscore, and
    // "readme.txt" stands beside two real matches without changing their result of 3.
    for (const Case &c : cases) {
        const UpdateServerAnswer a = JudgeUpdateListing(c.names, installed, c.lastNotice, c.now);
        EXPECT_EQ(a.result, c.result) << c.label;
    }
    // The outputs hold the last matching names, new or not.
    const UpdateServerAnswer a =
        JudgeUpdateListing({"last_0101", "last_0001", "notice_201404011200.htm"}, installed, "201001011200", "201405010000");
    // "0001" is older than the installed version, yet it is reported because it came last. The
    // result still includes the version part, since the earlier "last_0101" was newer.
    EXPECT_EQ(a.versionSuffix, "0001");
    EXPECT_EQ(a.noticeStamp, "201404011200");
    EXPECT_EQ(a.result, 3);
}

// The default stamp keeps a first check from bringing up old notices: ten days before 2014-04-11
// 09:30 is 201404010930.
TEST(JudgeUpdateListing, MissingNoticeStampDefaultsToTenDaysBack)
{
    const QDateTime now(QDate(2014, 4, 11), QTime(9, 30));
    EXPECT_EQ(DefaultNoticeStamp(now), "201404010930");
    const QString stamp = DefaultNoticeStamp(now);
    // The notice of 201404051200 lies between the default stamp and now, so it is due. No "last_"
    // name is listed, so the version adds nothing and the result is 2.
    EXPECT_EQ(JudgeUpdateListing({"notice_201404051200"}, "Ver:01", stamp, now.toString("yyyyMMddHHmm")).result, 2);
}

// A real FTP server of Debian's pyftpdlib on a free loopback port, serving a folder.
class FtpServer
{
public:
    // Listening on port 0 lets the system pick a free port. The probe has to be closed again
    // before the Python server can bind the same number.
    FtpServer(const QString &root, const QString &user, const QString &password)
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        process.start("/usr/bin/python3", {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port), "-d",
                                           root, "-u", user, "-P", password});
        // The server needs time to start, so the constructor tries to connect until it succeeds.
        // After 100 attempts, each with up to 200 ms of connecting and 100 ms of pause, it gives
        // up and leaves up false.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(200)) {
                up = true;
                return;
            }
            QTest::qWait(100);
        }
    }
    ~FtpServer()
    {
        // Waiting up to five seconds lets the server end by itself; a QProcess destroyed while its
        // program still runs kills it.
        process.terminate();
        process.waitForFinished(5000);
    }
    QProcess process;
    quint16 port = 0;
    // The constructor reports a failed start only through this flag, so whoever creates the server
    // must test it before use.
    bool up = false;
};

// Each test gets its own folder and its own server process, and the real FTP look-up is switched
// on only for the length of the test.
class UpdateServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder and its files come first because the server is started with this path as its
        // root.
        root = std::make_unique<TempProgramFolder>();
        for (const char *name : {"last_0101201405010", "notice_201404011200.htm", "setup.exe"})
            root->WriteFile(name, "x");
        server = std::make_unique<FtpServer>(root->Path(), "update", "s3cret");
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // the stub fetcher is put back in this case too.
        if (!server->up)
            GTEST_FAIL() << "python3-pyftpdlib could not start: the test's own server is part of the test";
        SetFtpNameListFetcher({}); // the real look-up
    }
    void TearDown() override
    {
        // The stub reports failure at once, so tests that run later in this program do not reach
        // for a network by accident.
        SetFtpNameListFetcher([](const FtpAccount &, QStringList &) { return false; });
        server.reset();
    }
    // Only the password varies between callers; host, port and user match the running server, so a
    // refusal can be put down to the login.
    FtpAccount Account(const QString &password)
    {
        FtpAccount a;
        a.host = "127.0.0.1";
        a.port = server->port;
        a.user = "update";
        a.password = password;
        return a;
    }
    std::unique_ptr<TempProgramFolder> root;
    std::unique_ptr<FtpServer> server;
};

TEST_F(UpdateServerTest, ListsTheServerNamesAndRefusesAWrongLogin)
{
    QStringList names;
    ASSERT_TRUE(FetchFtpNameList(Account("s3cret"), names));
    names.removeAll("system"); // the temporary program folder's own sub-folder
    // Sorting makes the comparison independent of the order in which the server lists its files.
    names.sort();
    EXPECT_EQ(names, (QStringList{"last_0101201405010", "notice_201404011200.htm", "setup.exe"}));

    QString error;
    EXPECT_FALSE(FetchFtpNameList(Account("wrong"), names, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(UpdateServerTest, AsyncCheckAnswersOnTheWindowThreadWithoutBlockingIt)
{
    UserSettings s;
    s.version = "Ver:01.00_2014/03/01:0";
    s.upgrade_host = "127.0.0.1";
    s.port = QString::number(server->port);
    s.userid = "update";
    s.userpwd = "s3cret";
    s.notice_lastcheckdate = "201001011200";
    QObject context;
    std::optional<UpdateServerAnswer> answer;
    QElapsedTimer timer;
    timer.start();
    // The callback writes to a local variable by reference, so the test has to wait for the answer
    // before it leaves this scope or starts the next check.
    CheckUpdateServerAsync(&context, s, QDateTime(QDate(2014, 5, 1), QTime(0, 0)), [&](const UpdateServerAnswer &a) {
        answer = a;
    });
    EXPECT_LT(timer.elapsed(), 2000) << "the check must not hold the caller";
    // No event loop has run since the call, so an answer already present here would mean the
    // callback was run inside the call itself.
    EXPECT_FALSE(answer.has_value());
    // qWaitFor keeps processing events while it waits, which lets the answer reach this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 15000));
    // Both parts are new: 0101201405010 beats 0100201403010, and the notice of 2014-04-01 lies
    // between the last check in 2010 and the given time of 2014-05-01.
    EXPECT_EQ(answer->result, 3);
    EXPECT_EQ(answer->versionSuffix, "0101201405010");

    // A refused login is a quiet "nothing new".
    s.userpwd = "wrong";
    // Without this reset the answer of the first check would end the next wait immediately.
    answer.reset();
    CheckUpdateServerAsync(&context, s, QDateTime(QDate(2014, 5, 1), QTime(0, 0)), [&](const UpdateServerAnswer &a) {
        answer = a;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 15000));
    EXPECT_EQ(answer->result, -1);
}

TEST(UpdateServerDown, NoServerAndASilentServerEndWithinTheTimeLimit)
{
    // Nobody listens on the port.
    QTcpServer probe;
    // Opening and closing a probe yields a port number on which nothing listens any more, so the
    // connection is refused.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 closed = probe.serverPort();
    probe.close();
    FtpAccount a;
    a.host = "127.0.0.1";
    a.port = closed;
    a.timeoutSeconds = 2;
    QStringList names;
    EXPECT_FALSE(FetchFtpNameList(a, names));

    // A server that accepts the connection and never greets.
    QTcpServer silent;
    // The system completes the connection for a listening socket even though the test never
    // handles it. The client therefore connects and then waits in vain for a greeting.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    a.port = silent.serverPort();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(FetchFtpNameList(a, names));
    // The account still carries its limit of 2 seconds; the bound of 6 leaves room for a slow
    // machine while still catching a hang.
    EXPECT_LT(timer.elapsed(), 6000);
}

// Every way of making a copy counts: the backup program's stamped ZIP, the gbak line of the
// README, the database file copied by hand (dated by when it was written); the date a name
// holds wins over when the file came into the folder.
TEST(BackupReminder, NewestCopyByTheDateItsNameHoldsOrItsTime)
{
    // This day serves as the file time of copies whose name gives no date, such as tarnwickdb.fdb.
    const QDateTime written(QDate(2014, 2, 20), QTime(12, 0));
    struct File
    {
        const char *name;
        bool old; // written on 2014-02-20, else now
    };
    const struct
    {
        const char *what;
        std::vector<File> files;
        QString newest;
    } cases[] = {
        {"none", {}, QString()},
        {"backup program's stamps, either case",
         {{"B20140215.ZIP", false}, {"B20140301.ZIP", false}, {"b20150101.zip", false}},
         QStringLiteral("2015-01-01")},
        {"gbak copy named by its day, moved in later", {{"tarnwick-2014-03-05.fbk", false}}, QStringLiteral("2014-03-05")},
        {"database copied by hand", {{"tarnwickdb.fdb", true}}, QStringLiteral("2014-02-20")},
        {"the newest of several kinds",
         {{"B20140215.ZIP", false}, {"tarnwick-2014-03-05.fbk", false}, {"tarnwickdb.fdb", true}},
         QStringLiteral("2014-03-05")},
        {"a number that is no date is no date", {{"copy-20141345.fdb", true}}, QStringLiteral("2014-02-20")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder folder;
        // The sub-folder made below is named after a day in 2030, later than any file here, so
        // counting folders would spoil every case, including the empty one.
        QDir().mkpath(folder.File("Backup"));
        // A folder inside is no copy.
        QDir().mkpath(folder.File("Backup/2030-01-01"));
        for (const File &f : c.files) {
            const QString path = folder.File(QStringLiteral("Backup/") + QLatin1String(f.name));
            folder.WriteFile(QStringLiteral("Backup/") + QLatin1String(f.name), "copy");
            if (f.old) {
                // setFileTime needs an open file. It comes after the content is written, because
                // writing would move the time back to now.
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
            }
        }
        EXPECT_EQ(FindLastBackupDate(folder.File("Backup")), c.newest);
    }
}

// The README's ways of making a copy put the reminder off; without a copy it comes.
TEST(BackupReminder, ACopyMadeAsTheReadmeSaysPutsTheReminderOff)
{
    TempProgramFolder folder;
    QDir().mkpath(folder.File("Backup"));
    QDir().mkpath(folder.File("Database"));
    folder.WriteFile("Database/tarnwickdb.fdb", "database");
    UserSettings s;
    s.DUTY = 1;
    s.backup_days = 7;
    // The real clock is needed here because the copy's name holds no date and it is judged by its
    // real file time. Its age is then 0 days, below the 7 allowed.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(IsBackupReminderDue(s, 0, FindLastBackupDate(folder.File("Backup")), now));
    ASSERT_TRUE(QFile::copy(folder.File("Database/tarnwickdb.fdb"), folder.File("Backup/tarnwickdb.fdb")));
    EXPECT_FALSE(IsBackupReminderDue(s, 0, FindLastBackupDate(folder.File("Backup")), now));
}

// The period is inclusive: with 7 days and a now of 2014-03-10, a backup of 2014-03-03 is due and
// one of 2014-03-05 is not. An unreadable date counts as no date, so it never holds the reminder
// back.
TEST(BackupReminder, DueOnlyForTheAdministratorWhenThePeriodHasPassed)
{
    const QDateTime now(QDate(2014, 3, 10), QTime(10, 0));
    struct Case
    {
        const char *label;
        int duty;
        // Modes 0 and 1 can be reminded, while mode 2 is the client case and is not, even with no
        // backup at all.
        int mode;
        int days;
        QString lastReminder;
        QString lastBackup;
        bool due;
    } cases[] = {
        {"no backup at all", 1, 0, 7, "2014-03-09", "", true},
        {"reminded today", 1, 0, 7, "2014-03-10", "", false},
        {"backup young enough", 1, 0, 7, "2014-03-01", "2014-03-05", false},
        {"backup exactly the period old", 1, 0, 7, "2014-03-01", "2014-03-03", true},
        {"not the administrator", 0, 0, 7, "2014-03-01", "", false},
        {"client of a server", 1, 2, 7, "2014-03-01", "", false},
        {"reminder off", 1, 0, 0, "2014-03-01", "", false},
        {"stored day is no date", 1, 0, 7, "garbage", "", true},
        {"backup stamp is no date", 1, 1, 7, "2014-03-01", "2014-13-45", true},
    };
    for (const Case &c : cases) {
        UserSettings s;
        s.DUTY = c.duty;
        s.backup_days = c.days;
        s.backup_lastdate = c.lastReminder;
        EXPECT_EQ(IsBackupReminderDue(s, c.mode, c.lastBackup, now), c.due) << c.label;
    }
}

TEST(BackupReminder, TheQuestionMovesTheReminderDayEitherWay)
{
    TempProgramFolder folder;
    // Yes and no must both store the day, or a user who declines would be asked again on the same
    // day.
    for (bool choice : {false, true}) {
        UserSettings s;
        s.user_id = "admin";
        QString shown;
        // The answerer stands in for the dialog: it records the text and returns the choice. The
        // empty backup date passed below selects the text that says there is no recent backup.
        SetBackupAnswerer([&](const QString &text) {
            shown = text;
            return choice;
        });
        EXPECT_EQ(AskBackup(nullptr, s, "", QDate(2014, 3, 10)), choice);
        EXPECT_EQ(shown, QString::fromUtf8("최근 백업한 자료가 없습니다."));
        EXPECT_EQ(s.backup_lastdate, "2014-03-10");
        // Reading into a fresh object shows that AskBackup saved the day and did not merely change
        // the settings in memory.
        UserSettings reread;
        LoadUserSettings(reread);
        EXPECT_EQ(reread.backup_lastdate, "2014-03-10");
    }
    // The answerer set in the loop refers to local variables, so it must be replaced before they
    // go out of scope.
    SetBackupAnswerer([](const QString &) { return false; });
}

} // namespace
