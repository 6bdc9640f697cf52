// Tests of unit Ungetkey: the credential check against a real copy of the delivered
// database, the start-up decision, the login dialog driven offscreen, and the writing of
// the user's own row.
#include "core/users/Ungetkey.h"

#include "core/app/Unstartup.h"
#include "core/users/Unlogintoken.h"

#include "core/text/Uncodec.h"
#include "core/data/Undm.h"
#include "core/data/Undataset.h"
#include "core/data/Unfirebird.h"
#include "core/ui/Unmessage.h"
#include "core/users/Unpassword.h"
#include "core/users/Unrights.h"
#include "core/settings/Undbpath.h"
#include "core/settings/Unpathfunction.h"
#include "core/settings/Uninifile.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const QString kTooShort = U("아이디 및 비밀번호는 최소 4자리 이상입니다");
const QString kNoMatch = U("등록되지 않은 ID 이거나 비밀번호가 맞지 않습니다");
const QString kNoDbChange = U("해당 작업 파일을 찾을 수 없습니다. [Ferrow_client.exe]");
const QString kAdminPassword = QStringLiteral("dovrenix"); // the delivered admin row's password

// Restores the cheap test count of new hashes when a test that needs the real cost ends.
struct RealHashCost
{
    RealHashCost() { SetPasswordIterationsForTests(0); }
    ~RealHashCost() { SetPasswordIterationsForTests(TARNWICK_TEST_HASH_ITERATIONS); }
};

struct UserRow
{
    QString oid;
    QString id;
    QString password;
    QVariant duty = QStringLiteral("T");
    QVariant readok = QStringLiteral("T");
    QVariant writeok = QStringLiteral("T");
    QVariant deleteok = QStringLiteral("T");
    QString share = QStringLiteral("1111111111111111111111111");
    QString name = QStringLiteral("name");
};

class LoginTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The registry substitute must not reach the machine's own settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, registryDir.path());
        WriteIni({});
        dm = std::make_unique<TDm>();
        dm->connectErrorNotice = [this] { ++notices; };
        SetMessageSink([this](const QString &text) { messages << text; });
        SetQuestionAnswerer([](const QString &) { return false; });
        SetRemovableDriveProbe([this] { return removable; });
        SetLoginDialogRunner([this](TfrmGetKey &dialog) {
            ++dialogsShown;
            dialog.show();
            if (driveDialog)
                driveDialog(dialog);
            else
                dialog.sbExitClick();
        });
    }

    void TearDown() override
    {
        SetLoginDialogRunner({});
        SetRemovableDriveProbe({});
        SetMessageSink({});
        SetQuestionAnswerer({});
        dm.reset();
        DatabaseTest::TearDown();
    }

    // Tarnwick.ini with the database path and the given USER_INFO lines.
    void WriteIni(const std::vector<std::string> &userInfo, const QString &dbFolder = QString())
    {
        QByteArray text = "[DATABASE_PATH]\r\ndatabase_address_path="
                          + QFile::encodeName(dbFolder.isNull() ? folder->Path() + "Database" : dbFolder) + "\r\n";
        text += "[USER_INFO]\r\n";
        for (const std::string &line : userInfo)
            text += ToCp949(QString::fromStdString(line)) + "\r\n";
        folder->WriteFile(QStringLiteral("system/Tarnwick.ini"), text);
    }

    QString IniValue(const QByteArray &key) const
    {
        for (const QByteArray &line : folder->ReadFile(QStringLiteral("system/Tarnwick.ini")).split('\n')) {
            if (line.startsWith(key + '='))
                return FromCp949(line.mid(key.size() + 1).trimmed());
        }
        return {};
    }

    void AddUser(const UserRow &r)
    {
        Exec(QStringLiteral("INSERT INTO USERINFO (OID, USERID, USERPWD, DUTY, READOK, WRITEOK, DELETEOK, SHARE, NAME,"
                            " HPHONE, TEL1, ADD11, ADD12, ZIP1, EMAIL, OFFICEID, KPHONE, ISCID, ISCTIADMIN, ISREC,"
                            " ISRECREAD, ISRECDEL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '010-1', '02-2', 'a1', 'a2',"
                            " '123-456', 'e@x', 'office', '201', 'T', 'F', 'T', 'F', 'T')"),
             {r.oid, r.id, HashPassword(r.password), r.duty, r.readok, r.writeok, r.deleteok, r.share, r.name});
    }

    // Types into a box of the dialog as a user would.
    static void Type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        QTest::keyClicks(box, text);
    }

    static void Enter(QLineEdit *box) { QTest::keyClick(box, Qt::Key_Return); }

    QTemporaryDir registryDir;
    std::unique_ptr<TDm> dm;
    QStringList messages;
    int notices = 0;
    bool removable = false;
    int dialogsShown = 0;
    std::function<void(TfrmGetKey &)> driveDialog;
};

// ---------------------------------------------------------------------------------------
// LoginCheck

TEST_F(LoginTest, CheckFillsTheSettingsFromTheMatchingRow)
{
    AddUser({QStringLiteral("o1"), QStringLiteral("kim1"), QStringLiteral("secret1"), QStringLiteral("F"),
             QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("0101"), U("김철수")});
    UserSettings s;
    s.user_id = QStringLiteral("before");
    ASSERT_EQ(LoginCheckResult(QStringLiteral("kim1"), QStringLiteral("secret1"), s), LoginResult::Ok);
    EXPECT_EQ(s.user_id, "kim1");
    // The row holds a hash; the settings keep the password that passed, for the next start.
    EXPECT_EQ(s.user_pwd, "secret1");
    EXPECT_EQ(s.officeid, "office");
    EXPECT_EQ(s.DUTY, 0);
    EXPECT_EQ(s.READOK, 1);
    EXPECT_EQ(s.WRITEOK, 1);
    EXPECT_EQ(s.DELETEOK, 0);
    EXPECT_EQ(s.SHARE, QStringLiteral("0101") + QString(21, ' '));
    EXPECT_EQ(s.name, U("김철수"));
    EXPECT_EQ(s.uphon, "010-1");
    EXPECT_EQ(s.utel, "02-2");
    EXPECT_EQ(s.addr1, "a1");
    EXPECT_EQ(s.addr2, "a2");
    EXPECT_EQ(s.zip, "123-456");
    EXPECT_EQ(s.email, "e@x");
    EXPECT_EQ(s.kphone, "201");
    EXPECT_EQ(s.iscid, "T");
    EXPECT_EQ(s.isctiadmin, "F");
    EXPECT_EQ(s.isrec, "T");
    EXPECT_EQ(s.isrecread, "F");
    EXPECT_EQ(s.isrecdel, "T");
}

TEST_F(LoginTest, CheckRightsFlagsAndShareWidth)
{
    struct Case
    {
        const char *id;
        QVariant flag; // DUTY, WRITEOK and DELETEOK of the row
        int expected;
        QString share;
        QString expectedShare;
    };
    const QString s30 = QStringLiteral("101010101010101010101010101111");
    const std::vector<Case> cases = {
        {"flagt", QStringLiteral("T"), 1, QStringLiteral("1"), QStringLiteral("1") + QString(24, ' ')},
        {"flagf", QStringLiteral("F"), 0, s30, s30.left(25)},
        // A flag the program never writes grants nothing.
        {"flagempty", QStringLiteral(""), 0, QString(), QString(25, ' ')},
        {"flagnull", QVariant(QMetaType(QMetaType::QString)), 0, QString(25, '0'), QString(25, '0')},
        {"flaglower", QStringLiteral("t"), 0, QString(26, '1'), QString(25, '1')},
    };
    int n = 0;
    for (const Case &c : cases) {
        UserRow r{QStringLiteral("oid%1").arg(++n), QString::fromLatin1(c.id), QStringLiteral("pw%1x").arg(n)};
        r.duty = r.writeok = r.deleteok = c.flag;
        r.share = c.share;
        AddUser(r);
    }
    n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        UserSettings s;
        ASSERT_TRUE(LoginCheck(QString::fromLatin1(c.id), QStringLiteral("pw%1x").arg(++n), s));
        EXPECT_EQ(s.DUTY, c.expected);
        EXPECT_EQ(s.WRITEOK, c.expected);
        EXPECT_EQ(s.DELETEOK, c.expected);
        EXPECT_EQ(s.SHARE, c.expectedShare);
    }
}

TEST_F(LoginTest, CheckShowsTheStockAdminNameAsAdministrator)
{
    AddUser({QStringLiteral("o1"), QStringLiteral("kim1"), QStringLiteral("secret1"), QStringLiteral("T"),
             QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T"), QString(), StockAdminName()});
    UserSettings s;
    ASSERT_TRUE(LoginCheck(QStringLiteral("admin"), kAdminPassword, s));
    EXPECT_EQ(s.name, U("관리자"));
    EXPECT_EQ(s.DUTY, 1);
    EXPECT_EQ(s.SHARE, QString(25, '1'));
    // Only the id "admin" is renamed.
    ASSERT_TRUE(LoginCheck(QStringLiteral("kim1"), QStringLiteral("secret1"), s));
    EXPECT_EQ(s.name, StockAdminName());
}

TEST_F(LoginTest, CheckRefusesWrongPairsAndQuotesWithoutTouchingTheSettings)
{
    AddUser({QStringLiteral("o1"), QStringLiteral("x' OR '1'='1"), QStringLiteral("quote'pw")});
    struct Case
    {
        QString id;
        QString password;
        bool ok;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("admin"), QStringLiteral("wrongpw"), false},
        {QStringLiteral("nobody"), kAdminPassword, false},
        {QStringLiteral("Admin"), kAdminPassword, false},
        {QStringLiteral("admin"), QString(), false},
        {QStringLiteral("x' OR '1'='1"), QStringLiteral("x' OR '1'='1"), false},
        {QStringLiteral("admin"), QStringLiteral("x' OR '1'='1"), false},
        {QStringLiteral("admin' --"), QStringLiteral("anything"), false},
        {QStringLiteral("' OR USERID = 'admin"), kAdminPassword, false},
        // The quoted id is an ordinary id: its own password passes, nothing else.
        {QStringLiteral("x' OR '1'='1"), QStringLiteral("quote'pw"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString() + " / " + c.password.toStdString());
        UserSettings s;
        s.user_id = QStringLiteral("untouched");
        s.DUTY = 7;
        EXPECT_EQ(LoginCheck(c.id, c.password, s), c.ok);
        if (!c.ok) {
            EXPECT_EQ(s.user_id, "untouched");
            EXPECT_EQ(s.DUTY, 7);
        } else {
            EXPECT_EQ(s.user_id, c.id);
        }
    }
    EXPECT_EQ(notices, 0);
}

TEST_F(LoginTest, CheckWithTwoRowsOfOneIdTakesTheRowWhosePasswordPasses)
{
    AddUser({QStringLiteral("o1"), QStringLiteral("twin"), QStringLiteral("first11"), QStringLiteral("F"),
             QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T"), QString(), QStringLiteral("one")});
    AddUser({QStringLiteral("o2"), QStringLiteral("twin"), QStringLiteral("second2"), QStringLiteral("T"),
             QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T"), QString(), QStringLiteral("two")});
    UserSettings s;
    ASSERT_TRUE(LoginCheck(QStringLiteral("twin"), QStringLiteral("second2"), s));
    EXPECT_EQ(s.name, "two");
    EXPECT_EQ(s.DUTY, 1);
    ASSERT_TRUE(LoginCheck(QStringLiteral("twin"), QStringLiteral("first11"), s));
    EXPECT_EQ(s.name, "one");
    EXPECT_EQ(s.DUTY, 0);
}

TEST_F(LoginTest, CheckOnAnUnreachableDatabaseGivesTheNoticeAndNoLogin)
{
    WriteIni({}, folder->Path() + "NoSuchFolder");
    UserSettings s;
    EXPECT_EQ(LoginCheckResult(QStringLiteral("admin"), kAdminPassword, s), LoginResult::DatabaseError);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(s.user_id.isEmpty());
    EXPECT_EQ(s.DUTY, 0);
}

// ---------------------------------------------------------------------------------------
// RunStartupLogin

TEST_F(LoginTest, StartupDecisionTable)
{
    AddUser({QStringLiteral("o1"), QStringLiteral("abc"), QStringLiteral("abcd1234")});   // 3-byte id
    AddUser({QStringLiteral("o2"), QStringLiteral("short1"), QStringLiteral("abc")});     // 3-byte password
    struct Case
    {
        const char *name;
        QString parameter;
        bool removable;
        int showLoginPwd;
        QString id;
        QString password;
        bool dbReachable;
        bool dialog;      // the dialog opens (and is given up)
        bool result;
    };
    const QString admin = QStringLiteral("admin");
    const QString bad = QStringLiteral("wrongpw");
    const std::vector<Case> cases = {
        {"stored account passes", QString(), false, 0, admin, kAdminPassword, true, false, true},
        {"always ask", QString(), false, 1, admin, kAdminPassword, true, true, false},
        {"stored password wrong", QString(), false, 0, admin, bad, true, true, false},
        {"stored id of 3 bytes", QString(), false, 0, QStringLiteral("abc"), QStringLiteral("abcd1234"), true, true, false},
        {"stored password of 3 bytes", QString(), false, 0, QStringLiteral("short1"), QStringLiteral("abc"), true, true,
         false},
        {"no stored account", QString(), false, 0, QString(), QString(), true, true, false},
        {"removable drive asks", QString(), true, 0, admin, kAdminPassword, true, true, false},
        {"RECALL passes silently", QStringLiteral("RECALL"), false, 1, admin, kAdminPassword, true, false, true},
        {"recall inside a word", QStringLiteral("xxrecallxx"), false, 1, admin, kAdminPassword, true, false, true},
        {"PARAM_TODAY on a removable drive", QStringLiteral("PARAM_TODAY"), true, 1, admin, kAdminPassword, true, false,
         true},
        {"RESETPWD alone is no silent start", QStringLiteral("RESETPWD"), false, 1, admin, kAdminPassword, true, true,
         false},
        {"RECALL with a wrong stored password asks", QStringLiteral("RECALL"), false, 0, admin, bad, true, true, false},
        {"RECALL with an unknown id asks", QStringLiteral("RECALL"), false, 0, QStringLiteral("gone"), bad, true, true,
         false},
        {"RECALL with the database away asks", QStringLiteral("RECALL"), false, 0, admin, kAdminPassword, false, true,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dm->DisconnectDatabase();
        WriteIni({"user_id=" + c.id.toStdString(), "user_pwd=" + c.password.toStdString(),
                  "show_login_pwd=" + std::to_string(c.showLoginPwd)},
                 c.dbReachable ? QString() : folder->Path() + "NoSuchFolder");
        removable = c.removable;
        dialogsShown = 0;
        notices = 0;
        dm->UserSettings = UserSettings();
        EXPECT_EQ(RunStartupLogin(c.parameter), c.result);
        EXPECT_EQ(dialogsShown, c.dialog ? 1 : 0);
        EXPECT_EQ(notices, c.dbReachable ? 0 : 1);
        const UserSettings &us = dm->UserSettings;
        if (c.result) {
            EXPECT_EQ(us.user_id, "admin");
            EXPECT_EQ(us.name, U("관리자"));
            EXPECT_EQ(us.DUTY, 1);
        } else {
            // The file says "admin"; without a passed check that is worth nothing.
            EXPECT_EQ(us.DUTY, 0);
            EXPECT_EQ(us.WRITEOK, 0);
            EXPECT_EQ(us.DELETEOK, 0);
        }
        if (c.removable && c.dialog) {
            EXPECT_EQ(us.show_login_pwd, 1);
            EXPECT_TRUE(us.user_pwd.isEmpty());
        }
        EXPECT_EQ(frmGetKey, nullptr);
    }
}

// ---------------------------------------------------------------------------------------
// The dialog

TEST_F(LoginTest, DialogThreeShortAttemptsCloseItAndStartupFails)
{
    WriteIni({"show_login_pwd=1"});
    std::vector<bool> visibleAfter;
    driveDialog = [&](TfrmGetKey &d) {
        Type(d.edId, QStringLiteral("abc"));
        Type(d.edPassword, kAdminPassword);
        for (int i = 0; i < 3; ++i) {
            Enter(d.edPassword);
            visibleAfter.push_back(d.isVisible());
        }
        EXPECT_EQ(d.TryCount, 3);
        EXPECT_EQ(d.LoginOk, 0);
    };
    EXPECT_FALSE(RunStartupLogin(QString()));
    EXPECT_EQ(visibleAfter, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(messages, QStringList({kTooShort, kTooShort, kTooShort}));
}

TEST_F(LoginTest, DialogCountsEveryEnterAndLogsInOnTheThird)
{
    WriteIni({"show_login_pwd=1"});
    driveDialog = [&](TfrmGetKey &d) {
        // Blanks count for the length rule: " ab " passes it, is trimmed and then fails.
        Type(d.edId, QStringLiteral(" ab "));
        Type(d.edPassword, kAdminPassword);
        Enter(d.edPassword);
        EXPECT_EQ(d.TryCount, 1);
        EXPECT_TRUE(d.edId->text().isEmpty());
        EXPECT_TRUE(d.edPassword->text().isEmpty());
        EXPECT_EQ(d.focusWidget(), d.edId);

        Type(d.edId, QStringLiteral("admin"));
        Type(d.edPassword, QStringLiteral("x' or '1'='1"));
        Enter(d.edPassword);
        EXPECT_EQ(d.TryCount, 2);
        EXPECT_TRUE(d.isVisible());

        // Typed capitals become lower case; blanks around are trimmed before the check.
        Type(d.edId, QStringLiteral(" ADMIN"));
        EXPECT_EQ(d.edId->text(), " admin");
        Type(d.edPassword, QStringLiteral("DOVRENIX "));
        d.cbSaveid->setChecked(true);
        d.sbGo->click();
        EXPECT_EQ(d.TryCount, 3);
        EXPECT_EQ(d.LoginOk, 1);
        EXPECT_FALSE(d.isVisible());
    };
    EXPECT_TRUE(RunStartupLogin(QString()));
    EXPECT_EQ(messages, QStringList({kNoMatch, kNoMatch}));
    EXPECT_EQ(dm->UserSettings.user_id, "admin");
    EXPECT_EQ(dm->UserSettings.DUTY, 1);
    // The account is stored for the next start, the password scrambled.
    EXPECT_EQ(IniValue("user_id"), "admin");
    EXPECT_EQ(IniValue("show_save_id"), "1");
    const QString storedPwd = IniValue("user_pwd");
    EXPECT_FALSE(storedPwd.isEmpty());
    EXPECT_NE(storedPwd, kAdminPassword);
    // ... and the next start with that file, no longer told to ask, passes without asking.
    dialogsShown = 0;
    driveDialog = {};
    dm->UserSettings = UserSettings();
    SaveUserSettings([&] {
        UserSettings s;
        LoadUserSettings(s);
        s.show_login_pwd = 0;
        return s;
    }());
    EXPECT_TRUE(RunStartupLogin(QString()));
    EXPECT_EQ(dialogsShown, 0);
}

TEST_F(LoginTest, DialogOnARemovableDriveNeverStoresThePassword)
{
    removable = true;
    WriteIni({"user_id=admin", "user_pwd=dovrenix", "show_login_pwd=0"});
    driveDialog = [&](TfrmGetKey &d) {
        Type(d.edId, QStringLiteral("admin"));
        Type(d.edPassword, kAdminPassword);
        Enter(d.edPassword);
    };
    EXPECT_TRUE(RunStartupLogin(QString()));
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(dm->UserSettings.user_pwd, kAdminPassword); // kept in memory for the session
    EXPECT_TRUE(IniValue("user_pwd").isEmpty());
    EXPECT_EQ(IniValue("show_save_pwd"), "0");
    EXPECT_EQ(IniValue("user_id"), "admin");
}

TEST_F(LoginTest, DialogPrefillsTheStoredIdOnlyWhenAsked)
{
    struct Case
    {
        int showSaveId;
        int mode;
        QString id;
        bool ticked;
        const char *picture;
    };
    // The box holds lower case only, the stored id included.
    for (const Case &c : {Case{1, 0, QStringLiteral("kim1"), true, "dbpath_local.bmp"},
                          Case{0, 2, QString(), false, "dbpath_cs.bmp"}}) {
        SCOPED_TRACE(c.showSaveId);
        dm->UserSettings.user_id = QStringLiteral("Kim1");
        dm->UserSettings.show_save_id = c.showSaveId;
        folder->WriteFile(QStringLiteral("system/Tarnwick.ini"),
                          "[DATABASE_PATH]\r\nclientserver_mode=" + QByteArray::number(c.mode) + "\r\n");
        TfrmGetKey d;
        d.show();
        EXPECT_EQ(d.edId->text(), c.id);
        EXPECT_EQ(d.cbSaveid->isChecked(), c.ticked);
        EXPECT_EQ(d.TryCount, 0);
        EXPECT_TRUE(d.DbChangePicture.endsWith(QLatin1String(c.picture))) << d.DbChangePicture.toStdString();
        d.sbExitClick();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.LoginOk, 0);
    }
}

TEST_F(LoginTest, DialogWithTheDatabaseAwayShowsTheNoticeOnly)
{
    WriteIni({"show_login_pwd=1"}, folder->Path() + "NoSuchFolder");
    driveDialog = [&](TfrmGetKey &d) {
        Type(d.edId, QStringLiteral("admin"));
        Type(d.edPassword, kAdminPassword);
        Enter(d.edPassword);
        EXPECT_EQ(d.TryCount, 1);
        EXPECT_EQ(d.LoginOk, 0);
        d.sbExitClick();
    };
    EXPECT_FALSE(RunStartupLogin(QString()));
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LoginTest, DialogStartsTheDatabaseSwitchAndEnds)
{
    TfrmGetKey d;
    int terminated = 0;
    d.TerminateApplication = [&] { ++terminated; };
    d.show();
    d.sbDbchangeClick();
    EXPECT_EQ(messages, QStringList({kNoDbChange}));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(terminated, 0);

    const QString script = folder->File(QStringLiteral("Ferrow_client"));
    folder->WriteFile(QStringLiteral("Ferrow_client"), "#!/bin/sh\ntouch \"$0.started\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString before = QDir::currentPath();
    d.sbDbchangeClick();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(d.LoginOk, 0);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(QDir(QDir::currentPath()).canonicalPath(), QDir(folder->Path()).canonicalPath());
    QDir::setCurrent(before);
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(script + ".started") && timer.elapsed() < 5000)
        QTest::qSleep(20);
    EXPECT_TRUE(QFile::exists(script + ".started"));
}

// ---------------------------------------------------------------------------------------
// SaveOwnUserRow

TEST_F(LoginTest, SaveOwnRowWritesQuotedTextsAndANewPasswordHash)
{
    AddUser({QStringLiteral("o1"), QStringLiteral("kim1"), QStringLiteral("oldpw11")});
    AddUser({QStringLiteral("o2"), QStringLiteral("lee2"), QStringLiteral("leepw22"), QStringLiteral("T"),
             QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T"), QString(), QStringLiteral("lee")});
    UserSettings s;
    ASSERT_TRUE(LoginCheck(QStringLiteral("kim1"), QStringLiteral("oldpw11"), s));
    s.user_pwd = QStringLiteral("new'pw1");
    s.name = U("O'Brien 김");
    s.addr1 = QStringLiteral("1 Main St', NAME = 'hacked");
    s.addr2 = QStringLiteral("'; DELETE FROM USERINFO; --");
    s.uphon = QStringLiteral("010-1234-5678");
    ASSERT_TRUE(SaveOwnUserRow(s));

    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM USERINFO WHERE OID = 'o1'")).toString(), s.name);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ADD11 FROM USERINFO WHERE OID = 'o1'")).toString(), s.addr1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ADD12 FROM USERINFO WHERE OID = 'o1'")).toString(), s.addr2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EDATE FROM USERINFO WHERE OID = 'o1'")).toString(),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM USERINFO WHERE OID = 'o2'")).toString(), "lee");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM USERINFO")).toInt(), 3);
    const QString stored = Scalar(QStringLiteral("SELECT USERPWD FROM USERINFO WHERE OID = 'o1'")).toString();
    EXPECT_FALSE(stored.contains(QLatin1String("new'pw1")));
    EXPECT_TRUE(LoginCheck(QStringLiteral("kim1"), QStringLiteral("new'pw1"), s));
    EXPECT_FALSE(LoginCheck(QStringLiteral("kim1"), QStringLiteral("oldpw11"), s));

    // An empty password leaves the stored one alone; an id with a quote widens nothing.
    s.user_pwd.clear();
    s.name = QStringLiteral("kim again");
    ASSERT_TRUE(SaveOwnUserRow(s));
    EXPECT_TRUE(LoginCheck(QStringLiteral("kim1"), QStringLiteral("new'pw1"), s));
    EXPECT_EQ(s.name, "kim again");
    s.user_id = QStringLiteral("x' OR '1'='1");
    s.name = QStringLiteral("everyone");
    EXPECT_TRUE(SaveOwnUserRow(s));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM USERINFO WHERE NAME = 'everyone'")).toInt(), 0);
}

TEST_F(LoginTest, SaveOwnRowWithoutADatabaseFails)
{
    UserSettings s;
    s.user_id = QStringLiteral("admin");
    EXPECT_FALSE(SaveOwnUserRow(s));
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------
// Rights, identity and failures of the database

// The settings file still names the administrator (a read-only file, or one another
// program wrote): a clerk who logged in keeps the clerk's id and rights through every
// reload of the file, as the main window's start does.
TEST_F(LoginTest, IdAndRightsStayTheLoggedInRowsWhateverTheFileSays)
{
    AddUser({QStringLiteral("o-clerk"), QStringLiteral("clerk"), QStringLiteral("clerk-pw"), QStringLiteral("F"),
             QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("00001000010001011100")});
    WriteIni({"user_id=admin", "user_pwd=dovrenix", "show_login_pwd=1"});
    driveDialog = [&](TfrmGetKey &d) {
        Type(d.edId, QStringLiteral("clerk"));
        Type(d.edPassword, QStringLiteral("clerk-pw"));
        Enter(d.edPassword);
    };
    ASSERT_TRUE(RunStartupLogin(QString()));
    // The file says admin again, as when the save after the login did not reach it.
    WriteIni({"user_id=admin", "user_pwd=dovrenix", "show_login_pwd=1"});
    for (int reload = 0; reload < 2; ++reload) {
        LoadUserSettings(dm->UserSettings);
        const UserSettings &s = dm->UserSettings;
        EXPECT_EQ(s.user_id, "clerk") << reload;
        EXPECT_EQ(s.user_pwd, "clerk-pw") << reload;
        EXPECT_EQ(s.DUTY, 0) << reload;
        EXPECT_EQ(s.WRITEOK, 0) << reload;
        EXPECT_EQ(s.DELETEOK, 0) << reload;
        EXPECT_FALSE(Rights::Of(s).Administrator()) << reload;
    }
    // Nothing in the file grants rights before a login either.
    UserSettings fresh;
    LoadUserSettings(fresh);
    EXPECT_EQ(fresh.user_id, "admin");
    EXPECT_EQ(fresh.DUTY + fresh.READOK + fresh.WRITEOK + fresh.DELETEOK, 0);
}

TEST_F(LoginTest, SettingsSaveThatFailsAfterTheLoginIsReported)
{
    AddUser({QStringLiteral("o-clerk"), QStringLiteral("clerk"), QStringLiteral("clerk-pw")});
    // A folder stands where the file should be: every write fails, whoever runs this.
    QFile::remove(folder->File(QStringLiteral("system/Tarnwick.ini")));
    QDir().mkpath(folder->File(QStringLiteral("system/Tarnwick.ini")));
    driveDialog = [&](TfrmGetKey &d) {
        Type(d.edId, QStringLiteral("clerk"));
        Type(d.edPassword, QStringLiteral("clerk-pw"));
        Enter(d.edPassword);
    };
    ASSERT_TRUE(RunStartupLogin(QString()));
    ASSERT_EQ(messages.size(), 1);
    // Either wording says the settings were not saved; a folder in the file's place is told
    // as a file that cannot be read.
    EXPECT_TRUE(messages[0].contains(U("저장하지"))) << messages[0].toStdString();
    EXPECT_EQ(dm->UserSettings.user_id, "clerk");
}

TEST_F(LoginTest, DatabaseFailuresAreToldAsSuchNotAsAWrongPassword)
{
    struct Case
    {
        const char *what;
        std::function<void()> spoil;
        bool notice;         // the connection notice (the database could not be opened)
        const char *message; // part of the message box text, empty for none
    } cases[] = {
        {"the user table is gone",
         [&] {
             Exec(QStringLiteral("DROP TABLE USERINFO"));
         },
         false, "USERINFO"},
        {"the file is damaged",
         [&] {
             db.close();
             updateDb.close();
             QFile f(dbPath);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(8192, 'x'));
         },
         true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dm->DisconnectDatabase();
        messages.clear();
        notices = 0;
        c.spoil();
        WriteIni({"show_login_pwd=1"});
        driveDialog = [&](TfrmGetKey &d) {
            Type(d.edId, QStringLiteral("admin"));
            Type(d.edPassword, kAdminPassword);
            Enter(d.edPassword);
            d.sbExitClick();
        };
        EXPECT_FALSE(RunStartupLogin(QString()));
        EXPECT_FALSE(messages.contains(kNoMatch));
        EXPECT_EQ(notices > 0, c.notice);
        if (c.notice) {
            EXPECT_FALSE(dm->LastConnectError.isEmpty());
        }
        if (*c.message) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(U("데이터베이스 오류"))) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(QLatin1String(c.message))) << messages[0].toStdString();
        }
    }
}

TEST_F(LoginTest, OlderHashIsReplacedByACurrentOneAtLogin)
{
    RealHashCost real; // the replacement gets the real count
    // The earlier scheme's hash of "dovrenix" (10000 iterations).
    const QString old = "pbkdf2-sha256$10000$5461726e7769636b2d61646d696e2d31$"
                        "417a958a270f3222eef95770c4a62fe6d5ce503153ac059a96fcab9b099efe9a";
    Exec(QStringLiteral("INSERT INTO USERINFO (OID, USERID, USERPWD, DUTY, SHARE) VALUES ('o-old', 'older', ?, 'F', '')"),
         {old});
    UserSettings s;
    ASSERT_EQ(LoginCheckResult(QStringLiteral("older"), kAdminPassword, s), LoginResult::Ok);
    const QString now = Scalar(QStringLiteral("SELECT USERPWD FROM USERINFO WHERE OID = 'o-old'")).toString();
    EXPECT_EQ(PasswordHashIterations(now), 600000);
    EXPECT_TRUE(VerifyPassword(kAdminPassword, now));
    // A wrong password changes nothing.
    const QString before = now;
    EXPECT_EQ(LoginCheckResult(QStringLiteral("older"), QStringLiteral("wrong-pw"), s), LoginResult::NoMatch);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT USERPWD FROM USERINFO WHERE OID = 'o-old'")).toString(), before);
}

// ---------------------------------------------------------------------------------------
// The stored login

class StoredLoginTest : public LoginTest
{
protected:
    // Logs in through the dialog as a person does, "ID 저장" as asked.
    void LogInThroughTheDialog(const QString &id, const QString &password, bool saveId)
    {
        WriteIni({"show_login_pwd=1"});
        driveDialog = [&](TfrmGetKey &d) {
            Type(d.edId, id);
            Type(d.edPassword, password);
            if (d.cbSaveid->isChecked() != saveId)
                QTest::mouseClick(d.cbSaveid, Qt::LeftButton, {}, QPoint(5, d.cbSaveid->height() / 2));
            Enter(d.edPassword);
        };
        dm->UserSettings = UserSettings();
        ASSERT_TRUE(RunStartupLogin(QString()));
        driveDialog = {};
    }

    // A fresh start with the file as it is: the silent start of the companion's RECALL.
    bool Recall()
    {
        dm->DisconnectDatabase();
        dm->UserSettings = UserSettings();
        dialogsShown = 0;
        return RunStartupLogin(QStringLiteral("RECALL"));
    }

    QByteArray IniText() const { return folder->ReadFile(QStringLiteral("system/Tarnwick.ini")); }

    // The file holds neither the password nor any scrambled form of it.
    void ExpectNoPasswordIn(const QByteArray &file, const QString &password)
    {
        EXPECT_FALSE(file.contains(ToCp949(password))) << file.toStdString();
        EXPECT_FALSE(file.contains(ScrambleText(password))) << file.toStdString();
        EXPECT_FALSE(file.contains(ScrambleText(password).toHex().toUpper())) << file.toStdString();
    }
};

TEST_F(StoredLoginTest, TheFileKeepsATokenNeverThePasswordAndRecallUsesIt)
{
    AddUser({QStringLiteral("o-kim"), QStringLiteral("kim1"), QStringLiteral("secret1")});
    LogInThroughTheDialog(QStringLiteral("kim1"), QStringLiteral("secret1"), true);
    ExpectNoPasswordIn(IniText(), QStringLiteral("secret1"));
    const QString value = IniValue("user_pwd");
    ASSERT_TRUE(value.startsWith(QLatin1String("tok1$"))) << value.toStdString();
    const QString token = value.mid(5);
    EXPECT_EQ(token.size(), 64);
    // The database has the token's hash against the row and this PC, never the token.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LOGINTOKEN WHERE USEROID = 'o-kim'")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TOKENHASH FROM LOGINTOKEN")).toString(), LoginTokenHash(token));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PCNAME FROM LOGINTOKEN")).toString(), LoginTokenPcName());

    ASSERT_TRUE(Recall());
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_EQ(dm->UserSettings.user_id, "kim1");
    EXPECT_EQ(dm->UserSettings.user_oid, "o-kim");
    EXPECT_EQ(dm->UserSettings.READOK, 1);

    // A second login on this PC replaces the token: the old one no longer opens anything.
    LogInThroughTheDialog(QStringLiteral("kim1"), QStringLiteral("secret1"), true);
    EXPECT_NE(IniValue("user_pwd"), value);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LOGINTOKEN")).toInt(), 1);
    WriteIni({"user_id=kim1", ("user_pwd=" + value).toStdString()});
    EXPECT_FALSE(Recall()); // the dialog opens and is given up
    EXPECT_EQ(dialogsShown, 1);
}

TEST_F(StoredLoginTest, WithoutIdSaveNothingIsStoredAndRecallAsks)
{
    AddUser({QStringLiteral("o-kim"), QStringLiteral("kim1"), QStringLiteral("secret1")});
    LogInThroughTheDialog(QStringLiteral("kim1"), QStringLiteral("secret1"), false);
    EXPECT_EQ(IniValue("show_save_id"), "0");
    EXPECT_TRUE(IniValue("user_pwd").isEmpty());
    ExpectNoPasswordIn(IniText(), QStringLiteral("secret1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LOGINTOKEN")).toInt(), 0);
    EXPECT_FALSE(Recall());
    EXPECT_EQ(dialogsShown, 1);
}

TEST_F(StoredLoginTest, ATokenFailsOnceItsUserOrPasswordChanged)
{
    struct Case
    {
        const char *name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"the user's own new password",
         [&] {
             UserSettings s = dm->UserSettings;
             s.user_pwd = QStringLiteral("newpw22");
             ASSERT_TRUE(SaveOwnUserRow(s));
         }},
        {"the user removed", [&] { Exec(QStringLiteral("DELETE FROM USERINFO WHERE OID = 'o-kim'")); }},
        {"the token taken to another PC", [&] { Exec(QStringLiteral("UPDATE LOGINTOKEN SET PCNAME = 'other-pc'")); }},
        {"the id of the file changed",
         [&] {
             const QByteArray file = IniText();
             folder->WriteFile(QStringLiteral("system/Tarnwick.ini"),
                               QByteArray(file).replace("user_id=kim1", "user_id=admin"));
         }},
        {"a token the database never made",
         [&] {
             QByteArray file = IniText();
             const qsizetype at = file.indexOf("user_pwd=tok1$") + 14;
             file[at] = file[at] == '0' ? '1' : '0';
             folder->WriteFile(QStringLiteral("system/Tarnwick.ini"), file);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM USERINFO WHERE OID = 'o-kim'"));
        Exec(QStringLiteral("DELETE FROM LOGINTOKEN"));
        AddUser({QStringLiteral("o-kim"), QStringLiteral("kim1"), QStringLiteral("secret1")});
        LogInThroughTheDialog(QStringLiteral("kim1"), QStringLiteral("secret1"), true);
        ASSERT_TRUE(Recall());
        c.change();
        EXPECT_FALSE(Recall());
        EXPECT_EQ(dialogsShown, 1);
        EXPECT_EQ(dm->UserSettings.DUTY, 0);
        EXPECT_FALSE(dm->UserSettings.logged_in);
    }
}

// The daily hand-over, as on an office PC where "ID 저장" is off: the user logs in through
// the dialog, the main program hands over to the companion (a stand-in that keeps what it
// was given), and the main program the companion starts again logs in as the same user
// without the dialog. The one-time login it carries is good once, only on this PC, only
// for this user and only for a while; after that the dialog asks, as at any start.
class HandOverLoginTest : public StoredLoginTest
{
protected:
    void SetUp() override
    {
        StoredLoginTest::SetUp();
        folder->WriteFile(QStringLiteral("Tidewatch"),
                          "#!/bin/sh\nprintf '%s' \"$TARNWICK_HANDOVER\" > \"$(dirname \"$0\")/handover.tmp\"\n"
                          "mv \"$(dirname \"$0\")/handover.tmp\" \"$(dirname \"$0\")/handover.txt\"\n");
        QFile::setPermissions(folder->File(QStringLiteral("Tidewatch")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        AddUser({QStringLiteral("o-kim"), QStringLiteral("kim1"), QStringLiteral("secret1")});
    }
    // Logs in without "ID 저장" and hands over; returns what the companion got.
    QByteArray HandOver()
    {
        QFile::remove(folder->File(QStringLiteral("handover.txt")));
        LogInThroughTheDialog(QStringLiteral("kim1"), QStringLiteral("secret1"), false);
        TIniFile ini(folder->File(QStringLiteral("system/Tarnwick.ini")));
        ini.WriteString(QStringLiteral("USER_INFO"), QStringLiteral("is_daily_tidewatch_show"), QStringLiteral("1"));
        ini.WriteString(QStringLiteral("USER_INFO"), QStringLiteral("tide_watch_lastdate"), QStringLiteral("2010-01-01"));
        EXPECT_TRUE(RunDailyHandOver(QString(), QDate::currentDate()));
        EXPECT_FALSE(qEnvironmentVariableIsSet("TARNWICK_HANDOVER")) << "kept after the start";
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(folder->File(QStringLiteral("handover.txt"))) && t.elapsed() < 10000)
            QTest::qWait(20);
        return folder->ReadFile(QStringLiteral("handover.txt"));
    }
    // The main program as the companion starts it again, with what it hands back.
    bool ComeBack(const QByteArray &value)
    {
        dm->DisconnectDatabase();
        dm = std::make_unique<TDm>();
        dm->connectErrorNotice = [] {};
        dm->UserSettings = UserSettings();
        dialogsShown = 0;
        qputenv("TARNWICK_HANDOVER", value);
        const bool ok = RunStartupLogin(QStringLiteral("PARAM_TODAY"));
        EXPECT_FALSE(qEnvironmentVariableIsSet("TARNWICK_HANDOVER")) << "left for the programs it starts";
        return ok;
    }
};

TEST_F(HandOverLoginTest, TheMainProgramComesBackLoggedInWithoutTheDialogOnce)
{
    const QByteArray value = HandOver();
    ASSERT_FALSE(value.isEmpty()) << "the companion got no login";
    QString token, userId;
    ASSERT_TRUE(SplitHandOverValue(QString::fromUtf8(value), &token, &userId));
    EXPECT_EQ(userId, "kim1");
    // Nothing of it on disk: the file has neither password nor token, the database only
    // the token's hash.
    ExpectNoPasswordIn(IniText(), QStringLiteral("secret1"));
    EXPECT_FALSE(IniText().contains(token.toLatin1()));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LOGINTOKEN WHERE TOKENHASH = ? AND USEROID = 'o-kim'"),
                     {LoginTokenHash(token)})
                  .toInt(),
              1);

    ASSERT_TRUE(ComeBack(value));
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_TRUE(dm->UserSettings.logged_in);
    EXPECT_EQ(dm->UserSettings.user_id, "kim1");
    EXPECT_EQ(dm->UserSettings.user_oid, "o-kim");
    // Used up: the same value a second time opens the dialog (given up here).
    EXPECT_FALSE(ComeBack(value));
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LOGINTOKEN")).toInt(), 0);
}

TEST_F(HandOverLoginTest, AStaleForeignOrBorrowedLoginOpensTheDialog)
{
    const struct
    {
        const char *what;
        std::function<QByteArray(const QByteArray &)> spoil;
    } cases[] = {
        {"expired",
         [&](const QByteArray &v) {
             Exec(QStringLiteral("UPDATE LOGINTOKEN SET CREATED = ?"),
                  {QDateTime::currentDateTime().addSecs(-(kHandOverTokenMinutes * 60 + 60))});
             return v;
         }},
        {"made on another PC",
         [&](const QByteArray &v) {
             Exec(QStringLiteral("UPDATE LOGINTOKEN SET PCNAME = 'handover:other-pc'"));
             return v;
         }},
        {"shown for another user", [](const QByteArray &v) { return QByteArray(v).replace(":kim1", ":admin"); }},
        {"the user's password changed meanwhile",
         [&](const QByteArray &v) {
             // The hand-over left the database closed; the settings dialog opens it again.
             EXPECT_TRUE(dm->ConnectDatabase(false));
             UserSettings s = dm->UserSettings;
             s.user_pwd = QStringLiteral("newpw22");
             EXPECT_TRUE(SaveOwnUserRow(s));
             return v;
         }},
        {"not a hand-over at all", [](const QByteArray &) { return QByteArray("kim1:secret1"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Exec(QStringLiteral("DELETE FROM LOGINTOKEN"));
        Exec(QStringLiteral("DELETE FROM USERINFO WHERE OID = 'o-kim'"));
        AddUser({QStringLiteral("o-kim"), QStringLiteral("kim1"), QStringLiteral("secret1")});
        const QByteArray value = HandOver();
        ASSERT_FALSE(value.isEmpty());
        EXPECT_FALSE(ComeBack(c.spoil(value)));
        EXPECT_EQ(dialogsShown, 1);
        EXPECT_FALSE(dm->UserSettings.logged_in);
        EXPECT_EQ(dm->UserSettings.DUTY, 0);
    }
}

TEST_F(StoredLoginTest, ResetOfTheAdminPasswordEndsItsStoredLogins)
{
    LogInThroughTheDialog(QStringLiteral("admin"), kAdminPassword, true);
    ASSERT_TRUE(Recall());
    dm->DisconnectDatabase();
    ASSERT_TRUE(ResetAdminPassword(QStringLiteral("RESETPWD")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LOGINTOKEN")).toInt(), 0);
    EXPECT_FALSE(Recall());
    EXPECT_EQ(dialogsShown, 1);
}

TEST_F(StoredLoginTest, AnOlderFilesPasswordLogsInOnceAndIsReplaced)
{
    AddUser({QStringLiteral("o-kim"), QStringLiteral("kim1"), QStringLiteral("secret1")});
    struct Case
    {
        const char *name;
        QByteArray stored; // as an earlier build or a hand edit left it
        int saveId;
        bool token;        // a token takes its place
    };
    const std::vector<Case> cases = {
        {"scrambled, ID saved", ScrambleText(QStringLiteral("secret1")), 1, true},
        {"typed by hand, ID saved", "secret1", 1, true},
        {"scrambled, ID not saved", ScrambleText(QStringLiteral("secret1")), 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = "[DATABASE_PATH]\r\ndatabase_address_path=" + QFile::encodeName(folder->Path()) +
                          "Database\r\n[USER_INFO]\r\nuser_id=kim1\r\nuser_pwd=" + c.stored +
                          "\r\nshow_save_id=" + QByteArray::number(c.saveId) + "\r\n";
        folder->WriteFile(QStringLiteral("system/Tarnwick.ini"), text);
        ASSERT_TRUE(Recall());
        EXPECT_EQ(dialogsShown, 0);
        ExpectNoPasswordIn(IniText(), QStringLiteral("secret1"));
        EXPECT_EQ(IniValue("user_pwd").startsWith(QLatin1String("tok1$")), c.token) << IniValue("user_pwd").toStdString();
        // The next start takes the token, or asks when there is none.
        EXPECT_EQ(Recall(), c.token);
        EXPECT_EQ(dialogsShown, c.token ? 0 : 1);
    }
    // A stored password that no longer passes is taken out of the file too.
    folder->WriteFile(QStringLiteral("system/Tarnwick.ini"),
                      "[DATABASE_PATH]\r\ndatabase_address_path=" + QFile::encodeName(folder->Path()) +
                          "Database\r\n[USER_INFO]\r\nuser_id=kim1\r\nuser_pwd=" + ScrambleText(QStringLiteral("wrongpw1")) +
                          "\r\nshow_save_id=1\r\n");
    EXPECT_FALSE(Recall());
    ExpectNoPasswordIn(IniText(), QStringLiteral("wrongpw1"));
}

// ---------------------------------------------------------------------------------------
// Clear passwords left in USERINFO, and the cost of the check

TEST_F(LoginTest, AClearPasswordInTheUserTableLogsInOnceAndIsHashed)
{
    Exec(QStringLiteral("INSERT INTO USERINFO (OID, USERID, USERPWD, DUTY, READOK, SHARE) "
                        "VALUES ('o-plain', 'park', 'plainpw1', 'F', 'T', '1')"));
    Exec(QStringLiteral("INSERT INTO USERINFO (OID, USERID, USERPWD, DUTY, SHARE) VALUES ('o-empty', 'choi', '', 'F', '')"));
    WriteIni({"show_login_pwd=1"});
    const auto typeAndEnter = [this](const QString &id, const QString &password) {
        driveDialog = [id, password](TfrmGetKey &d) {
            Type(d.edId, id);
            Type(d.edPassword, password);
            Enter(d.edPassword);
            if (d.isVisible())
                d.sbExitClick();
        };
        dm->UserSettings = UserSettings();
        return RunStartupLogin(QString());
    };
    EXPECT_FALSE(typeAndEnter(QStringLiteral("park"), QStringLiteral("plainpw")));   // a prefix
    EXPECT_FALSE(typeAndEnter(QStringLiteral("park"), QStringLiteral("plainpw12"))); // longer
    EXPECT_FALSE(typeAndEnter(QStringLiteral("choi"), QStringLiteral("anything")));  // an empty column
    EXPECT_EQ(Scalar(QStringLiteral("SELECT USERPWD FROM USERINFO WHERE OID = 'o-plain'")).toString(), "plainpw1");

    ASSERT_TRUE(typeAndEnter(QStringLiteral("park"), QStringLiteral("plainpw1")));
    EXPECT_EQ(dm->UserSettings.user_id, "park");
    EXPECT_EQ(dm->UserSettings.READOK, 1);
    const QString now = Scalar(QStringLiteral("SELECT USERPWD FROM USERINFO WHERE OID = 'o-plain'")).toString();
    EXPECT_TRUE(now.startsWith(QLatin1String("pbkdf2-sha256$"))) << now.toStdString();
    EXPECT_TRUE(VerifyPassword(QStringLiteral("plainpw1"), now));
    // The column's text itself no longer opens anything, and the password still does.
    EXPECT_FALSE(typeAndEnter(QStringLiteral("park"), now.left(16)));
    EXPECT_TRUE(typeAndEnter(QStringLiteral("park"), QStringLiteral("plainpw1")));
}

TEST_F(LoginTest, TheDialogSaysItIsCheckingAndStaysLiveAtTheRealCost)
{
    RealHashCost real;
    AddUser({QStringLiteral("o-real"), QStringLiteral("real1"), QStringLiteral("realpw1")});
    ASSERT_EQ(PasswordHashIterations(Scalar(QStringLiteral("SELECT USERPWD FROM USERINFO WHERE OID = 'o-real'")).toString()),
              600000);
    WriteIni({"show_login_pwd=1"});
    int ticks = 0;
    int ticksWhileChecking = 0;
    bool lockedWhileChecking = true;
    qint64 checkMs = 0;
    driveDialog = [&](TfrmGetKey &d) {
        Type(d.edId, QStringLiteral("real1"));
        Type(d.edPassword, QStringLiteral("realpw1"));
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            if (d.labChecking->isVisible()) {
                ++ticksWhileChecking;
                lockedWhileChecking = lockedWhileChecking && !d.edPassword->isEnabled() && !d.sbGo->isEnabled();
                // A second Enter meanwhile is swallowed, not a second check.
                QTest::keyClick(d.edPassword, Qt::Key_Return);
            }
        });
        ticker.start(5);
        QElapsedTimer clock;
        clock.start();
        Enter(d.edPassword);
        checkMs = clock.elapsed();
        EXPECT_EQ(d.TryCount, 1);
    };
    ASSERT_TRUE(RunStartupLogin(QString()));
    EXPECT_EQ(dm->UserSettings.user_id, "real1");
    // The real derivation takes a good part of a second; the dialog's loop ran all along.
    EXPECT_GE(ticksWhileChecking, 3) << "check took " << checkMs << " ms";
    EXPECT_TRUE(lockedWhileChecking);
    EXPECT_FALSE(frmGetKey);
}

// ---------------------------------------------------------------------------------------
// A database server gone from the network

struct VanishedServerCase
{
    const char *what;
    UnansweringServer::Kind kind;
};

class VanishedServerTest : public LoginTest, public ::testing::WithParamInterface<VanishedServerCase>
{
protected:
    // Server mode towards the unanswering server, with the given USER_INFO lines.
    void PointAtServer(quint16 port, const QByteArray &userInfo = "show_login_pwd=1\r\n")
    {
        folder->WriteFile(QStringLiteral("system/Tarnwick.ini"),
                          "[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=127.0.0.1/" + QByteArray::number(port)
                              + "\r\ndatabasecs_address_path=/srv/tarnwick\r\n[USER_INFO]\r\n" + userInfo);
    }

    // The longest a first connect may keep the user waiting, with room for a busy machine.
    static constexpr qint64 kBoundMs = TDm::kConnectTimeoutMs + TDm::kLoginAnswerTimeoutMs + 3000;
};

// Enter shows that it checks at once and the dialog keeps painting; the connect gives up
// within its bound with the connection notice, and the attempt counts.
TEST_P(VanishedServerTest, EnterInTheDialogStaysLiveAndGivesUpWithinTheBound)
{
    UnansweringServer server(GetParam().kind);
    PointAtServer(server.Port());
    qint64 enterMs = -1;
    qint64 checkingShownMs = -1;
    int ticksWhileWaiting = 0;
    driveDialog = [&](TfrmGetKey &d) {
        Type(d.edId, QStringLiteral("admin"));
        Type(d.edPassword, kAdminPassword);
        QElapsedTimer clock;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (checkingShownMs < 0 && d.labChecking->isVisible())
                checkingShownMs = clock.elapsed();
            ++ticksWhileWaiting;
        });
        ticker.start(50);
        clock.start();
        Enter(d.edPassword);
        enterMs = clock.elapsed();
        EXPECT_EQ(d.TryCount, 1);
        EXPECT_EQ(d.LoginOk, 0);
        EXPECT_FALSE(d.labChecking->isVisible());
        EXPECT_TRUE(d.edPassword->isEnabled());
        d.sbExitClick();
    };
    EXPECT_FALSE(RunStartupLogin(QString()));
    EXPECT_GE(checkingShownMs, 0) << "\"확인 중입니다...\" never showed";
    EXPECT_LE(checkingShownMs, 2000);
    EXPECT_LE(enterMs, kBoundMs);
    // 50 ms ticks all along the wait: the window was never frozen.
    EXPECT_GE(ticksWhileWaiting, enterMs / 50 / 2) << "waited " << enterMs << " ms";
    EXPECT_EQ(notices, 1);
    // The notice names the server however it failed: a dropped connect or a silent one.
    EXPECT_TRUE(dm->LastConnectError.contains(QString::number(server.Port()))) << dm->LastConnectError.toStdString();
    EXPECT_TRUE(QFile::exists(folder->File(QStringLiteral("restruct.rbd"))));
}

// 종료 while the connect waits ends the dialog at once: no notice, no marker, no login.
TEST_P(VanishedServerTest, ExitWhileTheConnectWaitsAnswersAtOnce)
{
    UnansweringServer server(GetParam().kind);
    PointAtServer(server.Port());
    qint64 enterMs = -1;
    bool hiddenAtOnce = false;
    driveDialog = [&](TfrmGetKey &d) {
        Type(d.edId, QStringLiteral("admin"));
        Type(d.edPassword, kAdminPassword);
        QTimer::singleShot(300, &d, [&d, &hiddenAtOnce] {
            ASSERT_TRUE(d.labChecking->isVisible());
            ASSERT_TRUE(d.sbExit->isEnabled());
            QTest::mouseClick(d.sbExit, Qt::LeftButton);
            hiddenAtOnce = !d.isVisible();
        });
        QElapsedTimer clock;
        clock.start();
        Enter(d.edPassword);
        enterMs = clock.elapsed();
    };
    EXPECT_FALSE(RunStartupLogin(QString()));
    EXPECT_TRUE(hiddenAtOnce);
    EXPECT_LE(enterMs, 1500);
    EXPECT_EQ(notices, 0);
    EXPECT_FALSE(QFile::exists(folder->File(QStringLiteral("restruct.rbd"))));
    EXPECT_FALSE(dm->IsDatabaseConnected());
}

// A silent start with a stored login waits for the server off the GUI thread as well, gives
// up within the bound, and then asks.
TEST_P(VanishedServerTest, StoredLoginStartWaitsBoundedAndAsks)
{
    UnansweringServer server(GetParam().kind);
    PointAtServer(server.Port(), "show_login_pwd=0\r\nshow_save_id=1\r\nuser_id=kim1\r\nuser_pwd=tok1$"
                                     + QByteArray(64, 'a') + "\r\n");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(RunStartupLogin(QStringLiteral("RECALL")));
    const qint64 ms = clock.elapsed();
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_LE(ms, kBoundMs);
    EXPECT_GE(ticks, ms / 50 / 2) << "waited " << ms << " ms";
    EXPECT_EQ(notices, 1);
}

// A connection lost while the program runs is restored by attempts on a worker; an attempt
// against a server that takes the connect and never answers gives up within the bound and
// counts, and the next one follows.
TEST_F(LoginTest, RestoreAgainstAServerThatNeverAnswersGivesUpAndTriesAgain)
{
    UnansweringServer server(UnansweringServer::AcceptsSilently);
    folder->WriteFile(QStringLiteral("system/Tarnwick.ini"),
                      "[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=127.0.0.1/"
                          + QByteArray::number(server.Port()) + "\r\ndatabasecs_address_path=/srv/tarnwick\r\n");
    LoadDatabasePath(dm->DatabasePathSettings);
    QStringList labels;
    QObject::connect(dm.get(), &TDm::ConnectionLabelChanged, [&labels](const QString &t) { labels << t; });
    // What a statement meets when the server has gone.
    ASSERT_TRUE(dm->fibErrorFIBErrorEvent(QSqlError(QStringLiteral("Error reading data from the connection."),
                                                    QString(), QSqlError::ConnectionError,
                                                    QStringLiteral("335544726"))));
    ASSERT_TRUE(dm->IsConnectionLost());
    QElapsedTimer clock;
    clock.start();
    const qint64 bound = TDm::kRestoreIntervalMs + TDm::kRestoreConnectTimeoutMs + TDm::kLoginAnswerTimeoutMs + 3000;
    while (dm->RestoreErrorCount < 1 && clock.elapsed() < bound)
        QTest::qWait(100);
    EXPECT_EQ(dm->RestoreErrorCount, 1) << "after " << clock.elapsed() << " ms";
    EXPECT_EQ(labels, QStringList({"X", "1"}));
    EXPECT_TRUE(dm->IsConnectionLost());
}

const VanishedServerCase kVanishedServers[] = {
    {"dropped connects", UnansweringServer::DropsConnects},
    {"accepted and silent", UnansweringServer::AcceptsSilently},
};
INSTANTIATE_TEST_SUITE_P(Servers, VanishedServerTest, ::testing::ValuesIn(kVanishedServers), NameFromWhat());

// The child: a first connect to the unanswering server gives up after a moment and the
// program ends at once, its probe still waiting on the server (which lives on to the end).
TEST(ProbeLeftAtExitChild, EndsWhileTheProbeWaits)
{
    const QString kind = EnvOrEmpty("TARNWICK_CHILD_PROBE_KIND");
    if (kind.isEmpty())
        GTEST_SKIP() << "run by ProbeLeftAtExit.TheProgramEndsCleanlyAndAtOnce";
    static auto *server = new UnansweringServer(kind == QLatin1String("dropped") ? UnansweringServer::DropsConnects
                                                                                 : UnansweringServer::AcceptsSilently);
    ASSERT_NE(server->Port(), 0);
    const QString name = QStringLiteral("127.0.0.1/%1:/srv/tarnwick/tarnwick.fdb").arg(server->Port());
    if (kind == QLatin1String("count")) {
        // The list's late count, its connection waiting on the server's answer.
        const QSqlDatabase db = AddFirebirdConnection(QStringLiteral("late-count-source"), name,
                                                      {QStringLiteral("SYSDBA"), QStringLiteral("x")});
        CountOnCountThread(db, QStringLiteral("SELECT COUNT(*) FROM ADDR"), {}, QCoreApplication::instance(),
                           [](bool, int, const QSqlError &) { ADD_FAILURE() << "the server answered"; });
        QTest::qWait(600);
        return;
    }
    const FirebirdServerProbe probe =
        WaitForFirebirdServer([name] { return name; }, {QStringLiteral("SYSDBA"), QStringLiteral("x")},
                              kServerConnectTimeoutMs, 300);
    EXPECT_FALSE(probe.answered);
    // The worker must be inside its wait (the connect, or the client library's login) when
    // the program ends.
    QTest::qWait(300);
}

// However the probe waits (a connect never taken, a login never answered), the end of the
// program neither crashes under it nor waits for the server. The same for the list's late
// count, whose thread serves jobs until it is told to stop: it may have to be left in the
// client library, and then the program leaves without the libraries' teardown.
TEST(ProbeLeftAtExit, TheProgramEndsCleanlyAndAtOnce)
{
    for (const char *kind : {"dropped", "silent", "count"}) {
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TARNWICK_CHILD_PROBE_KIND"), QString::fromLatin1(kind));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // An earlier test of the same run may have left the working folder removed.
            child.setWorkingDirectory(QDir::tempPath());
            QElapsedTimer clock;
            clock.start();
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=ProbeLeftAtExitChild.EndsWhileTheProbeWaits")});
            ASSERT_TRUE(child.waitForStarted()) << kind;
            const bool ended = child.waitForFinished(15000);
            const qint64 ms = clock.elapsed();
            if (!ended)
                child.kill();
            const QByteArray output = child.readAll();
            ASSERT_TRUE(ended) << kind << output.toStdString();
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << kind << output.toStdString();
            EXPECT_EQ(child.exitCode(), 0) << kind << output.toStdString();
            EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << kind << output.toStdString();
            if (QLatin1String(kind) != QLatin1String("count")) {
                EXPECT_FALSE(output.contains("did not end")) << kind << output.toStdString();
            }
            // The start of a test program and its one test take about a second.
            EXPECT_LT(ms, 5000) << kind;
        }
    }
}

} // namespace
