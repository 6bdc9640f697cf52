// An office keeps its database when it installs a new build: a database of the bare tables
// (their columns and primary keys only) is brought up to date when the program connects: every
// table, column, index, procedure and trigger of the schema script is there afterwards, as in a
// new database, and every search gives exactly the rows it gave before, only through the new
// keys and indexes. The databases here are real files made by isql-fb from the script of the
// bare tables (tests/fixtures/plain_tables.sql), with 100,000 contacts.
#include "TestSupport.h"

#include "contacts/Unlistdata.h"
#include "contacts/Unquicksearch.h"
#include "core/data/Undatanotice.h"
#include "core/data/Undbupgrade.h"
#include "core/data/Undm.h"
#include "core/data/Unfirebird.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unsettings.h"
#include "core/ui/Undatanotices.h"
#include "core/ui/Unmessage.h"
#include "core/platform/QuitSignals.h"
#include "core/text/Untext.h"
#include "office/schedule/Undailymonth.h"
#include "telephony/engine/Unctiengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <unistd.h>

#include <iostream>
#include <set>

namespace {

constexpr int kContacts = 100000;
// The interrupted, the concurrent and the failing upgrade need a fill that runs some
// seconds, not the full size.
constexpr int kFewerContacts = 20000;

QString IsqlProgram()
{
    for (const QString &name : {QStringLiteral("isql-fb"), QStringLiteral("isql")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/bin/isql");
}

// The bare tables: their columns and primary keys, nothing else.
QString BareSchema()
{
    QFile f(QStringLiteral(TARNWICK_SOURCE_DIR "/tests/fixtures/plain_tables.sql"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

// A database file made by isql-fb from a script, as the build makes the delivered one.
void MakeDatabase(const QString &path, const QString &script)
{
    PrepareFirebirdEnvironment();
    QFile file(path + QStringLiteral(".sql"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SET SQL DIALECT 1;\nCREATE DATABASE '" + QFile::encodeName(path) +
               "' USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 8192 DEFAULT CHARACTER SET KSC_5601;\n" +
               QString(script).replace(QStringLiteral("@ADMIN_PWD_HASH@"), QStringLiteral("none")).toUtf8());
    file.close();
    QProcess isql;
    isql.start(IsqlProgram(), {"-q", "-ch", "UTF8", "-b", "-i", file.fileName()});
    EXPECT_TRUE(isql.waitForFinished(120000));
    const QByteArray output = isql.readAllStandardOutput() + isql.readAllStandardError();
    EXPECT_EQ(isql.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("failed")) << output.toStdString();
}

// Rows of the other tables that the upgrade must keep: family members (a table that gets a key
// column of its own), a user whose password was stored as typed, memos and cash rows.
void FillOtherRows(const QSqlDatabase &db)
{
    QSqlDatabase work = db;
    ASSERT_TRUE(work.transaction());
    QSqlQuery q(db);
    for (const QString &sql :
         {U("INSERT INTO FAMILY (ADDROID, CONCERN, NAME, BIRTHDAY, BIRTHCHK) VALUES ('200101:000000:000001', '배우자', '김똠순', '1970-03-02', '+')"),
          U("INSERT INTO FAMILY (ADDROID, CONCERN, NAME, BIRTHDAY, BIRTHCHK) VALUES ('200101:000000:000001', '자녀', '김하나', '01-15', '-')"),
          U("INSERT INTO FAMILY (ADDROID, CONCERN, NAME) VALUES ('200101:000000:000002', '부', '이영수')"),
          U("INSERT INTO USERINFO (OID, USERID, USERPWD, NAME, DUTY) VALUES ('admin_oid', 'admin', 'plain1234', '관리자', 'T')"),
          U("INSERT INTO ADDRMEMO (OID, WDATE, EDATE) VALUES ('200101:000000:000009', '2020-01-01', '2020-01-02')"),
          U("INSERT INTO CASH (OID, INOUTDAY, INOUT, CASHITEM, INMONEY) VALUES ('200101:000000:000003', '2024-01-05', '수입', '상담료', 50000)")}) {
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    ASSERT_TRUE(work.commit());
}

// Deterministic contacts with Korean names and companies, phones in the layouts people type,
// and birthdays and wedding days of both calendars (some "mm-dd" only, some without a mark).
void FillContacts(const QSqlDatabase &db, int count)
{
    const QStringList surnames = {U("김"), U("이"), U("박"), U("최"), U("정"), U("강"), U("조"), U("윤"), U("장"), U("임"), U("남궁")};
    const QStringList given = {U("민준"), U("서연"), U("지훈"), U("하은"), U("도윤"), U("수빈"), U("예준"), U("지우"),
                               U("현우"), U("다은"), U("똠이"), U("은서"), U("Kim"), U("Lee J.")};
    const QStringList offices = {U("한빛상사"), U("대한물산(주)"), U("서울전자"), U("푸른건설"), U("Tarn Trading"),
                                 U("미래 세무회계"), QString(), U("동해수산")};
    const QStringList layouts = {QStringLiteral("010-%1-%2"), QStringLiteral("010)%1-%2"), QStringLiteral("02 %1 %2"),
                                 QStringLiteral("(031)%1-%2"), QStringLiteral("%1%2")};
    QSqlDatabase work = db;
    ASSERT_TRUE(work.transaction());
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(QStringLiteral(
        "INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, TEL1, TEL2, BIRTHDAY, BIRTHCHK, "
        "MARRYDAY, MARRDCHK, SEX) VALUES (?, 'admin', 'HQ', ?, ?, ?, ?, ?, ?, ?, ?, ?, '')")))
        << q.lastError().text().toStdString();
    quint32 seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    auto phone = [&] {
        return layouts[next(layouts.size())].arg(next(9000) + 1000).arg(next(10000), 4, 10, QLatin1Char('0'));
    };
    auto date = [&](QString &mark) {
        const int kind = next(10);
        mark = kind < 5 ? QStringLiteral("+") : kind < 8 ? QStringLiteral("-") : QString();
        const QString md = QStringLiteral("%1-%2").arg(next(12) + 1, 2, 10, QLatin1Char('0')).arg(next(31) + 1, 2, 10, QLatin1Char('0'));
        return kind == 9 ? QString() : next(4) == 0 ? md : QStringLiteral("%1-%2").arg(1940 + next(70)).arg(md);
    };
    for (int i = 0; i < count; ++i) {
        QString birthMark;
        QString marryMark;
        const QString birthday = date(birthMark);
        const QString marryday = next(3) == 0 ? date(marryMark) : QString();
        q.addBindValue(QStringLiteral("200101:000000:%1").arg(i, 6, 10, QLatin1Char('0')));
        q.addBindValue(surnames[next(surnames.size())] + given[next(given.size())]);
        q.addBindValue(offices[next(offices.size())]);
        q.addBindValue(phone());
        q.addBindValue(next(2) ? phone() : QString());
        q.addBindValue(next(4) == 0 ? phone() : QString());
        q.addBindValue(birthday);
        q.addBindValue(birthMark);
        q.addBindValue(marryday);
        q.addBindValue(marryMark);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    ASSERT_TRUE(work.commit());
}

// The bare database with its contacts, made once per size for the program and copied for
// each test.
QString BareDatabase(int contacts)
{
    static QTemporaryDir dir;
    static QMap<int, QString> files;
    if (files.contains(contacts))
        return files.value(contacts);
    const QString path = dir.filePath(QStringLiteral("bare%1.fdb").arg(contacts));
    MakeDatabase(path, BareSchema());
    {
        QSqlDatabase db = OpenTestDatabase(path, QStringLiteral("bare-fill"));
        FillContacts(db, contacts);
        FillOtherRows(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare-fill"));
    files.insert(contacts, path);
    return path;
}

QString CopyBare(const QString &dir, int contacts)
{
    QDir().mkpath(dir);
    const QString target = dir + QStringLiteral("/tarnwickdb.fdb");
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(BareDatabase(contacts), target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return target;
}

std::set<QString> Oids(const QSqlDatabase &db, const QString &where, const QVariantList &values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    EXPECT_TRUE(q.prepare(QStringLiteral("SELECT OID FROM ADDR WHERE ") + where)) << q.lastError().text().toStdString();
    for (const QVariant &v : values)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    std::set<QString> out;
    while (q.next())
        out.insert(q.value(0).toString());
    return out;
}

QStringList Month(const QSqlDatabase &db, int year, int month)
{
    daily::MonthCells cells(year, month);
    daily::LoadMonthAnniversaries(db, cells, daily::MonthViewOptions());
    QStringList out;
    for (int d = 1; d <= cells.Days(); ++d)
        for (const daily::MonthItem &item : cells.Cell(cells.CellOfDay(d)))
            out << QStringLiteral("%1:%2:%3:%4").arg(d).arg(item.kind).arg(item.text, item.oid);
    out.sort();
    return out;
}

struct SearchCase
{
    const char *what;
    const char *name; // typed into the name box
    const char *tel;  // typed into the phone box
};
const SearchCase kSearches[] = {
    {"surname", "김", ""},
    {"two-character surname", "남궁", ""},
    {"given name inside", "서연", ""},
    {"extension syllable", "똠", ""},
    {"company part", "상사", ""},
    {"company with parenthesis", "물산(주", ""},
    {"latin in either case", "kim", ""},
    {"phone digits", "", "1234"},
    {"phone with layout typed", "", "010-55"},
    {"area code and more", "", "0311"},
};
const char *kRingNumbers[] = {"01012345678", "5678", "0200001111", "0317"};

// What the program is handed: which tables with which columns (name, type, length, character
// set, nullability, default), indexes with their columns, procedures, triggers and generators
// exist, with their definitions.
QStringList Objects(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QStringList sqls = {
        "SELECT 'T ' || TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'I ' || TRIM(I.RDB$INDEX_NAME) || ' ' || TRIM(I.RDB$RELATION_NAME) || ' ' || COALESCE(I.RDB$INDEX_TYPE, 0) "
        "|| ' ' || COALESCE(I.RDB$UNIQUE_FLAG, 0) || ' ' || COALESCE(I.RDB$EXPRESSION_SOURCE, '') || ' ' || "
        "COALESCE((SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME), '') "
        "FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'P ' || TRIM(RDB$PROCEDURE_NAME) || ' ' || RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'G ' || TRIM(RDB$TRIGGER_NAME) || ' ' || TRIM(RDB$RELATION_NAME) || ' ' || RDB$TRIGGER_TYPE || ' ' || "
        "RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'C ' || TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ' type ' || F.RDB$FIELD_TYPE || "
        "' sub ' || COALESCE(F.RDB$FIELD_SUB_TYPE, 0) || ' length ' || COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) || "
        "' scale ' || COALESCE(F.RDB$FIELD_SCALE, 0) || ' charset ' || COALESCE(F.RDB$CHARACTER_SET_ID, 0) || "
        "CASE WHEN COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) = 1 THEN ' not null' ELSE ' null' END || ' ' || "
        "COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE, '') "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'S ' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"};
    for (const QString &sql : sqls) {
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        while (q.next())
            out << q.value(0).toString().simplified();
    }
    out.sort();
    return out;
}

// Compares two databases object by object and names what differs.
void ExpectSameObjects(const QSqlDatabase &got, const QSqlDatabase &wanted)
{
    const QStringList a = Objects(got);
    const QStringList b = Objects(wanted);
    QStringList onlyGot, onlyWanted;
    for (const QString &o : a)
        if (!b.contains(o))
            onlyGot << o;
    for (const QString &o : b)
        if (!a.contains(o))
            onlyWanted << o;
    EXPECT_TRUE(onlyGot.isEmpty() && onlyWanted.isEmpty())
        << "only in the upgraded one:\n  " << onlyGot.join("\n  ").toStdString() << "\nonly in the new one:\n  "
        << onlyWanted.join("\n  ").toStdString();
}

// The rows of the other tables are there after the upgrade, the family members each with a key
// of its own, and a user's password column holds a salted hash.
void ExpectOtherRowsKept(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT COUNT(*), COUNT(DISTINCT OID), MIN(CHAR_LENGTH(OID)) FROM FAMILY") && q.next())
        << q.lastError().text().toStdString();
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_EQ(q.value(1).toInt(), 3);
    EXPECT_EQ(q.value(2).toInt(), 20); // "yymmdd:hhnnss:NNNNNN"
    ASSERT_TRUE(q.exec(U("SELECT COUNT(*) FROM FAMILY WHERE NAME = '김똠순' AND BIRTHDAY = '1970-03-02'")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    ASSERT_TRUE(q.exec("SELECT USERPWD FROM USERINFO WHERE OID = 'admin_oid'") && q.next());
    EXPECT_EQ(q.value(0).toString(), "plain1234");
    const QString hash = QStringLiteral("pbkdf2-sha256$") + QString(140, QLatin1Char('a'));
    ASSERT_TRUE(q.prepare("UPDATE USERINFO SET USERPWD = ? WHERE OID = 'admin_oid'"));
    q.addBindValue(hash);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec("SELECT INMONEY, CTIMES FROM CASH, (SELECT COUNT(*) AS CTIMES FROM CTI) WHERE OID = '200101:000000:000003'") && q.next());
    EXPECT_EQ(q.value(0).toDouble(), 50000.0);
}

// The upgrade run by another process (a second PC, or one that is killed): this same test
// program started with the database's name in the environment.
QProcess *StartUpgradeProcess(const QString &databaseName, QObject *parent)
{
    auto *p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_UPGRADE_CHILD_DB"), databaseName);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DbUpgradeChild.Run")});
    return p;
}

TEST(DbUpgradeChild, Run)
{
    const QString name = EnvOrEmpty("TARNWICK_UPGRADE_CHILD_DB");
    if (name.isEmpty())
        GTEST_SKIP() << "runs only as the second process of the upgrade tests";
    PrepareFirebirdEnvironment();
    const UpgradeResult r = UpgradeDatabaseNamed(name, {TestDbUser(), TestDbPassword()});
    std::cout << "RESULT " << int(r.kind) << " " << r.version << " " << r.databaseText.toStdString() << std::endl;
    EXPECT_NE(r.kind, UpgradeResult::Failed) << r.failedStep.toStdString() << ": " << r.databaseText.toStdString();
}

// The data module's connect in a process of its own that answers quit signals as the program
// does (the connect's waits end, the main loop ends), on the program folder it inherits.
TEST(DbUpgradeChild, ConnectAsTheProgram)
{
    if (EnvOrEmpty("TARNWICK_UPGRADE_CHILD_CONNECT").isEmpty())
        GTEST_SKIP() << "runs only as the second process of the upgrade tests";
    platform::QuitSignals quitSignals;
    quitSignals.Install();
    TDm dm;
    dm.connectErrorNotice = [] {};
    dm.upgradeProgressNotice = [](const QString &, qint64, qint64) {};
    // As the program does: its handlers go back on top of the client library's at a connect.
    QObject::connect(&dm, &TDm::ConnectionLabelChanged, &quitSignals, [&quitSignals] { quitSignals.Install(); });
    QObject::connect(&quitSignals, &platform::QuitSignals::QuitRequested, [&dm] {
        dm.CancelConnect();
        QCoreApplication::exit(0);
    });
    std::cout << "CONNECTING" << std::endl;
    const bool connected = dm.ConnectDatabase(false);
    std::cout << "RESULT " << connected << " " << int(dm.LastUpgrade.kind) << " " << dm.LastUpgrade.failedStep.toStdString()
              << ": " << dm.LastUpgrade.databaseText.toStdString() << std::endl;
}

class DbUpgradeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::make_unique<TempProgramFolder>();
        dbPath = CopyBare(folder->Path() + QStringLiteral("Database"), Contacts());
        folder->WriteFile(QStringLiteral("system/Tarnwick.ini"),
                          "[DATABASE_PATH]\r\ndatabase_address_path=" + QFile::encodeName(folder->Path()) + "Database\r\n");
        SetMessageSink([this](const QString &text) { messages << text; });
    }
    virtual int Contacts() const { return kFewerContacts; }
    // Waits until an upgrade in another process has committed the keys' table (its filling
    // runs then); false when the process ended first or a minute went by.
    static bool WaitForSeekTable(const QSqlDatabase &watch, const QProcess &child)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && child.state() == QProcess::Running) {
            QSqlQuery q(watch);
            if (q.exec("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ADDRSEEK'") && q.next()
                && q.value(0).toInt() == 1)
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    // Contacts whose name keys were written more than once.
    int KeysWrittenTwice() const
    {
        QSqlQuery q(dm->fdbAddr);
        if (!q.exec("SELECT COUNT(*) FROM (SELECT ADDROID FROM ADDRSEEK WHERE KIND = 'N' "
                    "GROUP BY ADDROID, SEEKKEY HAVING COUNT(*) > 2)") || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    void TearDown() override
    {
        list.reset();
        dm.reset();
        SetMessageSink({});
        for (const QString &name : std::as_const(connections))
            QSqlDatabase::removeDatabase(name);
        folder.reset();
    }

    QSqlDatabase Open(const QString &name)
    {
        const QString connection = name + QUuid::createUuid().toString(QUuid::Id128);
        connections << connection;
        return OpenTestDatabase(name, connection);
    }

    // The data module connects as the program does at start; progress notices are kept.
    void Connect()
    {
        dm = std::make_unique<TDm>();
        dm->connectErrorNotice = [] {};
        dm->upgradeProgressNotice = [this](const QString &text, qint64, qint64) { notices << text; };
        ASSERT_TRUE(dm->ConnectDatabase(false));
        LoadUserSettings(dm->UserSettings);
        UserSettings &s = dm->UserSettings;
        s.user_id = QStringLiteral("admin");
        s.officeid = QStringLiteral("HQ");
        s.READOK = s.WRITEOK = s.DELETEOK = 1;
        s.is_tel_autoform = 1;
        TIniFile ini(folder->File(QStringLiteral("system/Tarnwick.ini")));
        ini.WriteString(QStringLiteral("USER_INFO"), QStringLiteral("list_starting_maxlist"), U("전체자료"));
    }

    // The rows the open contact list shows after a quick search typed as a person does.
    std::set<QString> ListSearch(const SearchCase &c)
    {
        if (!list) {
            list = std::make_unique<TfrmListdata>();
            list->resize(1280, 760);
            list->show();
        }
        list->edName->setText(U(c.name));
        list->edTel->setText(U(c.tel));
        QLineEdit *box = *c.name ? list->edName : list->edTel;
        QTest::keyClick(box, Qt::Key_Return);
        SqlDataSet *ds = list->fqrData;
        ds->FetchAll();
        std::set<QString> out;
        for (int r = 0; r < ds->RecordCount(); ++r)
            out.insert(ds->ValueAt(r, ds->FieldIndex("OID")).toString());
        return out;
    }

    std::unique_ptr<TempProgramFolder> folder;
    QString dbPath;
    std::unique_ptr<TDm> dm;
    std::unique_ptr<TfrmListdata> list;
    QStringList messages;
    QStringList notices;
    QStringList connections;
};

class FullSizeUpgradeTest : public DbUpgradeTest
{
protected:
    int Contacts() const override { return kContacts; }
};

TEST_F(FullSizeUpgradeTest, BareDatabaseIsUpgradedAtConnectAndEverySearchGivesTheSameRows)
{
    // What the plain statements give on the bare database, before anything changes.
    QSqlDatabase bare = Open(dbPath);
    ASSERT_EQ(ReadSchemaVersion(bare), 0);
    std::vector<std::set<QString>> listRows;
    for (const SearchCase &c : kSearches) {
        QuickSearchFields f;
        f.name = U(c.name);
        f.tel = U(c.tel);
        const SqlCondition cond = QuickSearchCondition(f, 1);
        listRows.push_back(Oids(bare, cond.where, cond.values));
        EXPECT_FALSE(listRows.back().empty()) << c.what;
    }
    std::vector<std::set<QString>> ringRows;
    for (const char *number : kRingNumbers) {
        const SqlCondition cond = CallerLookupCondition(QString::fromLatin1(number));
        ringRows.push_back(Oids(bare, cond.where, cond.values));
    }
    const QList<std::pair<int, int>> months = {{2024, 1}, {2024, 2}, {2023, 9}, {2025, 12}};
    QList<QStringList> monthRows;
    for (const auto &[y, m] : months) {
        monthRows << Month(bare, y, m);
        EXPECT_GT(monthRows.back().size(), 1000) << y << "-" << m;
    }

    QElapsedTimer clock;
    clock.start();
    Connect();
    const qint64 ms = clock.elapsed();
    std::cout << "upgrade of " << kContacts << " contacts at connect: " << ms << " ms" << std::endl;
    RecordProperty("upgrade_ms", int(ms));
    EXPECT_EQ(dm->LastUpgrade.kind, UpgradeResult::Upgraded) << dm->LastUpgrade.databaseText.toStdString();
    EXPECT_EQ(dm->LastUpgrade.fromVersion, 0);
    EXPECT_EQ(dm->LastUpgrade.version, kSchemaVersion);
    EXPECT_EQ(ReadSchemaVersion(dm->fdbAddr), kSchemaVersion);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // Filling the keys of 100,000 contacts takes longer than a second: the user saw which step
    // ran, and the notice was closed at the end.
    ASSERT_GE(notices.size(), 2);
    EXPECT_TRUE(notices.filter("ADDRSEEK").size() > 0) << notices.join('|').toStdString();
    EXPECT_TRUE(notices.last().isEmpty());

    // The same tables, columns, indexes, procedures and triggers as a database made new by
    // this build.
    QSqlDatabase delivered = Open(QStringLiteral(TARNWICK_TEST_EMPTY_DB));
    ExpectSameObjects(dm->fdbAddr, delivered);
    ExpectOtherRowsKept(dm->fdbAddr);

    for (size_t i = 0; i < std::size(kSearches); ++i) {
        EXPECT_EQ(ListSearch(kSearches[i]), listRows[i]) << kSearches[i].what;
        // ... found through the search keys.
        EXPECT_FALSE(list->LastQuery().joinValues.isEmpty()) << kSearches[i].what;
    }
    for (size_t i = 0; i < std::size(kRingNumbers); ++i) {
        const SqlCondition cond = CallerLookupConditionOn(dm->fdbAddr, QString::fromLatin1(kRingNumbers[i]));
        // A number few contacts share is looked up through the keys (a common one is not).
        if (i == 0) {
            EXPECT_TRUE(cond.where.contains("OID IN") || cond.where.contains("OID IS NULL"))
                << "the ring look-up did not use the keys: " << cond.where.toStdString();
        }
        EXPECT_EQ(Oids(dm->fdbAddr, cond.where, cond.values), ringRows[i]) << kRingNumbers[i];
    }
    for (int i = 0; i < months.size(); ++i)
        EXPECT_EQ(Month(dm->fdbAddr, months[i].first, months[i].second), monthRows[i]) << months[i].first << "-" << months[i].second;

    // The next connect has nothing to do.
    dm->DisconnectDatabase();
    notices.clear();
    ASSERT_TRUE(dm->ConnectDatabase(false));
    EXPECT_EQ(dm->LastUpgrade.kind, UpgradeResult::UpToDate);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(DbUpgradeTest, UpgradeKilledHalfWayIsRunAgainAndFindsTheSameRows)
{
    QSqlDatabase watch = Open(dbPath);
    std::set<QString> before;
    {
        const SqlCondition cond = CallerLookupCondition(QStringLiteral("1234"));
        before = Oids(watch, cond.where, cond.values);
    }
    QObject owner;
    QProcess *child = StartUpgradeProcess(dbPath, &owner);
    ASSERT_TRUE(child->waitForStarted());
    // Killed once the keys' table is committed and its filling runs.
    ASSERT_TRUE(WaitForSeekTable(watch, *child)) << child->readAll().toStdString();
    QTest::qWait(500);
    ASSERT_EQ(child->state(), QProcess::Running) << "the upgrade ended before it could be interrupted";
    ::kill(pid_t(child->processId()), SIGKILL);
    child->waitForFinished();

    // The version still says the keys are not there, so no search takes them yet.
    EXPECT_EQ(ReadSchemaVersion(watch), 0);
    EXPECT_FALSE(ContactSeekKeysReady(watch));
    {
        const SqlCondition cond = CallerLookupConditionOn(watch, QStringLiteral("1234"));
        EXPECT_EQ(Oids(watch, cond.where, cond.values), before);
    }

    Connect();
    EXPECT_EQ(dm->LastUpgrade.kind, UpgradeResult::Upgraded) << dm->LastUpgrade.databaseText.toStdString();
    EXPECT_EQ(ReadSchemaVersion(dm->fdbAddr), kSchemaVersion);
    const SqlCondition cond = CallerLookupConditionOn(dm->fdbAddr, QStringLiteral("1234"));
    EXPECT_EQ(Oids(dm->fdbAddr, cond.where, cond.values), before);
    for (const SearchCase &c : kSearches) {
        QuickSearchFields f;
        f.name = U(c.name);
        f.tel = U(c.tel);
        const SqlCondition plain = QuickSearchCondition(f, 1);
        EXPECT_EQ(ListSearch(c), Oids(dm->fdbAddr, plain.where, plain.values)) << c.what;
    }
    // Every contact has its keys once, not twice.
    EXPECT_EQ(KeysWrittenTwice(), 0);
}

// A quit signal while the search keys are written: the upgrade stops at the next slice and the
// process ends at once (not after the whole upgrade); the next connect does it all.
TEST_F(DbUpgradeTest, SigtermDuringTheUpgradeStopsAtTheNextSliceAndTheNextConnectGoesOn)
{
    QSqlDatabase watch = Open(dbPath);
    QObject owner;
    auto *child = new QProcess(&owner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_UPGRADE_CHILD_CONNECT"), QStringLiteral("1"));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DbUpgradeChild.ConnectAsTheProgram")});
    ASSERT_TRUE(child->waitForStarted());
    ASSERT_TRUE(WaitForSeekTable(watch, *child)) << child->readAll().toStdString();
    // At once: a few hundred milliseconds later the keys of this small file may all be written.
    ASSERT_EQ(child->state(), QProcess::Running) << "the upgrade ended before it could be interrupted";
    QElapsedTimer quitting;
    quitting.start();
    ::kill(pid_t(child->processId()), SIGTERM);
    ASSERT_TRUE(child->waitForFinished(120000));
    const qint64 ms = quitting.elapsed();
    const QString out = QString::fromUtf8(child->readAll());
    EXPECT_LE(ms, 5000) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("RESULT 0 %1").arg(int(UpgradeResult::Stopped)))) << out.toStdString();
    // Stopped, not finished: the version still says the keys are missing.
    EXPECT_EQ(ReadSchemaVersion(watch), 0);

    Connect();
    EXPECT_EQ(dm->LastUpgrade.kind, UpgradeResult::Upgraded) << dm->LastUpgrade.databaseText.toStdString();
    EXPECT_EQ(ReadSchemaVersion(dm->fdbAddr), kSchemaVersion);
    EXPECT_EQ(KeysWrittenTwice(), 0);
    QSqlQuery q(dm->fdbAddr);
    ASSERT_TRUE(q.exec("SELECT COUNT(DISTINCT ADDROID) FROM ADDRSEEK") && q.next());
    EXPECT_GT(q.value(0).toInt(), 0);
}

TEST_F(DbUpgradeTest, TwoProgramsUpgradeOneServerDatabaseAtOnce)
{
    const QString data = EnvOrEmpty("TARNWICK_TEST_FB_DATA");
    const QString host = EnvOrEmpty("TARNWICK_TEST_FB_HOST");
    if (data.isEmpty() || host.isEmpty())
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    const QString dir = data + "/" + QUuid::createUuid().toString(QUuid::Id128);
    const QString file = CopyBare(dir, kFewerContacts);
    ASSERT_TRUE(GiveToServerAccount({dir, file}));
    const QString name = host + ":" + file;
    QObject owner;
    QProcess *first = StartUpgradeProcess(name, &owner);
    QProcess *second = StartUpgradeProcess(name, &owner);
    ASSERT_TRUE(first->waitForFinished(600000));
    ASSERT_TRUE(second->waitForFinished(600000));
    const QString out1 = QString::fromUtf8(first->readAll());
    const QString out2 = QString::fromUtf8(second->readAll());
    EXPECT_EQ(first->exitCode(), 0) << out1.toStdString();
    EXPECT_EQ(second->exitCode(), 0) << out2.toStdString();
    // One did the work; the other waited for it and found nothing left, or did the steps the
    // first had not reached.
    const QRegularExpression result(QStringLiteral("RESULT (\\d) (\\d+)"));
    const auto m1 = result.match(out1);
    const auto m2 = result.match(out2);
    ASSERT_TRUE(m1.hasMatch() && m2.hasMatch()) << out1.toStdString() << out2.toStdString();
    EXPECT_EQ(m1.captured(2).toInt(), kSchemaVersion);
    EXPECT_EQ(m2.captured(2).toInt(), kSchemaVersion);
    EXPECT_TRUE(m1.captured(1).toInt() == UpgradeResult::Upgraded || m2.captured(1).toInt() == UpgradeResult::Upgraded);

    QSqlDatabase db = Open(name);
    EXPECT_EQ(ReadSchemaVersion(db), kSchemaVersion);
    for (const char *number : kRingNumbers) {
        const SqlCondition plain = CallerLookupCondition(QString::fromLatin1(number));
        const SqlCondition keyed = CallerLookupConditionOn(db, QString::fromLatin1(number));
        EXPECT_EQ(Oids(db, keyed.where, keyed.values), Oids(db, plain.where, plain.values)) << number;
    }
    db.close();
    QFile::remove(file);
}

// The office's server set-up: a user of its own restored the database and owns it; every
// PC logs in as that user, and SYSDBA's password stays on the server. The upgrade at the
// first connect of a new build runs with the owner's rights alone.
TEST_F(DbUpgradeTest, TheDatabaseOwnerUpgradesAServerDatabaseWithoutSysdba)
{
    const QString data = EnvOrEmpty("TARNWICK_TEST_FB_DATA");
    const QString host = EnvOrEmpty("TARNWICK_TEST_FB_HOST");
    const QString control = EnvOrEmpty("TARNWICK_TEST_FB_CONTROL");
    if (data.isEmpty() || host.isEmpty() || control.isEmpty())
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    const QString owner = EnvOrEmpty("TARNWICK_TEST_FB_OWNER");
    const QString ownerPassword = EnvOrEmpty("TARNWICK_TEST_FB_OWNER_PASSWORD");
    ASSERT_FALSE(owner.isEmpty() || ownerPassword.isEmpty()) << "the test server has no database owner";
    ASSERT_NE(owner.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive), 0);

    const QString dir = NewServerDataFolder();
    ASSERT_FALSE(dir.isEmpty());
    const QString file = dir + "/tarnwickdb.fdb";
    ASSERT_EQ(QProcess::execute(control, {QStringLiteral("fb-restore-as-owner"), BareDatabase(kFewerContacts), file}), 0);

    // The PC's settings name the owner; nothing of SYSDBA is in them.
    folder->WriteFile(QStringLiteral("system/Tarnwick.ini"),
                      "[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=" + host.toUtf8()
                          + "\r\ndatabasecs_address_path=" + dir.toUtf8() + "\r\ndatabase_user=" + owner.toUtf8()
                          + "\r\ndatabase_password=" + ownerPassword.toUtf8() + "\r\n");
    dm = std::make_unique<TDm>();
    dm->connectErrorNotice = [] {};
    dm->upgradeProgressNotice = [](const QString &, qint64, qint64) {};
    ASSERT_TRUE(dm->ConnectDatabase(false)) << dm->LastConnectError.toStdString();
    EXPECT_EQ(dm->LastUpgrade.kind, UpgradeResult::Upgraded)
        << dm->LastUpgrade.failedStep.toStdString() << ": " << dm->LastUpgrade.databaseText.toStdString();
    EXPECT_EQ(dm->LastUpgrade.version, kSchemaVersion);
    {
        QSqlQuery q(dm->fdbAddr);
        ASSERT_TRUE(q.exec("SELECT CURRENT_USER, MON$OWNER FROM MON$DATABASE") && q.next());
        EXPECT_EQ(q.value(0).toString().trimmed(), owner);
        EXPECT_EQ(q.value(1).toString().trimmed(), owner);
    }
    // What the upgrade made works for the owner: the keyed look-ups give the plain rows, and
    // a new contact gets its keys through the new trigger.
    EXPECT_EQ(ReadSchemaVersion(dm->fdbAddr), kSchemaVersion);
    for (const char *number : kRingNumbers) {
        const SqlCondition plain = CallerLookupCondition(QString::fromLatin1(number));
        const SqlCondition keyed = CallerLookupConditionOn(dm->fdbAddr, QString::fromLatin1(number));
        EXPECT_EQ(Oids(dm->fdbAddr, keyed.where, keyed.values), Oids(dm->fdbAddr, plain.where, plain.values)) << number;
    }
    {
        QSqlQuery q = dm->fqrTemp();
        ASSERT_TRUE(q.exec("INSERT INTO ADDR (OID, NAME, HPHONE) VALUES ('owner-new', 'OWNER', '010-9999-0000')"))
            << q.lastError().text().toStdString();
        QSqlQuery keys(dm->fdbAddr);
        ASSERT_TRUE(keys.exec("SELECT COUNT(*) FROM ADDRSEEK WHERE ADDROID = 'owner-new'") && keys.next());
        EXPECT_GT(keys.value(0).toInt(), 0);
    }
    dm.reset();
    QFile::remove(file);
    QDir().rmdir(dir);
}

TEST_F(DbUpgradeTest, FailedStepLeavesTheDatabaseAsItWasAndSearchesStillWork)
{
    // Something of the office's own stands in the way of a procedure the first step adds.
    {
        QSqlDatabase db = Open(dbPath);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE ADDRSEEK_DIGITS (X INTEGER)")) << q.lastError().text().toStdString();
    }
    QSqlDatabase before = Open(dbPath);
    const QStringList objectsBefore = Objects(before);

    Connect();
    EXPECT_EQ(dm->LastUpgrade.kind, UpgradeResult::Failed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("ADDRSEEK")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(dm->LastUpgrade.databaseText)) << messages[0].toStdString();
    EXPECT_FALSE(dm->LastUpgrade.databaseText.isEmpty());
    // Only the version record was added; nothing of the step is left.
    QStringList objectsAfter = Objects(dm->fdbAddr);
    objectsAfter.removeAll(QStringLiteral("T SCHEMAVERSION"));
    objectsAfter.removeIf([](const QString &o) { return o.contains("SCHEMAVERSION"); });
    EXPECT_EQ(objectsAfter, objectsBefore);
    EXPECT_EQ(ReadSchemaVersion(dm->fdbAddr), 0);

    // The list searches with the plain statements.
    const SearchCase c = kSearches[0];
    QuickSearchFields f;
    f.name = U(c.name);
    const SqlCondition plain = QuickSearchCondition(f, 1);
    EXPECT_EQ(ListSearch(c), Oids(dm->fdbAddr, plain.where, plain.values));
    EXPECT_TRUE(list->LastQuery().joinValues.isEmpty());

    // Told once, not at every connect of the run.
    dm->DisconnectDatabase();
    ASSERT_TRUE(dm->ConnectDatabase(false));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(DbUpgradeTest, NewerDatabaseOpensUnchangedWithAWarning)
{
    const QString file = CopyEmptyDatabase(folder->Path());
    {
        QSqlDatabase db = Open(file);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("UPDATE SCHEMAVERSION SET VERSION = 99 WHERE ID = 1"));
    }
    QSqlDatabase before = Open(file);
    const QStringList objectsBefore = Objects(before);
    Connect();
    EXPECT_EQ(dm->LastUpgrade.kind, UpgradeResult::Newer);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("99")) << messages[0].toStdString();
    EXPECT_EQ(ReadSchemaVersion(dm->fdbAddr), 99);
    EXPECT_EQ(Objects(dm->fdbAddr), objectsBefore);
}

// The comparison itself sees a column that drifted in one of the objects of our own, not only
// a table that is missing.
TEST(DbUpgradeGuard, ColumnDriftIsSeen)
{
    struct Drift
    {
        const char *what;
        const char *sql;
    };
    const Drift drifts[] = {
        {"wider token column", "ALTER TABLE LOGINTOKEN ALTER COLUMN PCNAME TYPE VARCHAR(80)"},
        {"shorter search key", "ALTER TABLE ADDRSEEK ALTER COLUMN SEEKKEY TYPE VARCHAR(20)"},
        {"extra column", "ALTER TABLE ADDRSEEK ADD EXTRA INTEGER"},
        {"other type", "ALTER TABLE LOGINTOKEN ALTER COLUMN CREATED TYPE VARCHAR(30)"},
        {"other default", "ALTER TABLE CTI ALTER COLUMN CTIMES SET DEFAULT 1"},
        {"column gone", "ALTER TABLE LOGINTOKEN DROP PCNAME"},
    };
    TempProgramFolder folder;
    const QString wanted = CopyEmptyDatabase(folder.Path() + QStringLiteral("wanted"));
    QStringList reference;
    {
        QSqlDatabase a = OpenTestDatabase(wanted, QStringLiteral("guard-wanted"));
        reference = Objects(a);
        a.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("guard-wanted"));
    for (const Drift &d : drifts) {
        const QString file = CopyEmptyDatabase(folder.Path() + QString::fromLatin1(d.what).replace(' ', '_'));
        const QString name = QStringLiteral("guard-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase b = OpenTestDatabase(file, name);
            QSqlQuery q(b);
            ASSERT_TRUE(q.exec(QString::fromLatin1(d.sql))) << d.what << ": " << q.lastError().text().toStdString();
            EXPECT_NE(Objects(b), reference) << d.what;
            b.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// A later schema (a branch adds a column, a key column to a table with rows, a table with a
// generator and an index) is taken along by the upgrade from the script alone.
TEST(DbUpgradeLaterSchema, AdditionsOfTheScriptAreTakenAlong)
{
    QString later = QString::fromUtf8(SchemaScript());
    const QString tokenColumn = QStringLiteral("  CREATED    TIMESTAMP,");
    ASSERT_TRUE(later.contains(tokenColumn));
    later.replace(tokenColumn, tokenColumn + QStringLiteral("\n  PCKEY      VARCHAR(64) DEFAULT 'none' NOT NULL,"));
    const QString jonching = QStringLiteral("  ITEM      VARCHAR(6),");
    ASSERT_TRUE(later.contains(jonching));
    later.replace(jonching, QStringLiteral("  ITEM      VARCHAR(12),\n  RANK      INTEGER NOT NULL,"));
    const QString version = QStringLiteral("VALUES (1, %1);").arg(kSchemaVersion);
    ASSERT_TRUE(later.contains(version));
    later.replace(version, QStringLiteral("VALUES (1, %1);").arg(kSchemaVersion + 1));
    later += QStringLiteral("\nCREATE TABLE PCLINK (\n  OID VARCHAR(40) NOT NULL,\n  PCNAME VARCHAR(60),\n"
                            "  CONSTRAINT PK_PCLINK PRIMARY KEY (OID)\n);\nCREATE INDEX IX_PCLINK_PCNAME ON PCLINK (PCNAME);\n"
                            "CREATE GENERATOR GEN_PCLINK;\nCOMMIT;\n");

    TempProgramFolder folder;
    const QString wantedFile = folder.Path() + QStringLiteral("later.fdb");
    MakeDatabase(wantedFile, later);
    const QString file = CopyEmptyDatabase(folder.Path() + QStringLiteral("db"));
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase work = OpenTestDatabase(file, QStringLiteral("work") + tag);
        QSqlDatabase lock = OpenTestDatabase(file, QStringLiteral("lock") + tag);
        QSqlDatabase wanted = OpenTestDatabase(wantedFile, QStringLiteral("wanted") + tag);
        {
            QSqlQuery q(work);
            ASSERT_TRUE(q.exec("INSERT INTO LOGINTOKEN (TOKENHASH, USEROID) VALUES ('abc', 'admin_oid')"));
            ASSERT_TRUE(q.exec(U("INSERT INTO JONCHING (OID, ITEM) VALUES ('j1', '님')")));
        }
        const UpgradeResult r = UpgradeDatabaseToScript(work, lock, later.toUtf8(), kSchemaVersion + 1);
        EXPECT_EQ(r.kind, UpgradeResult::Upgraded) << r.failedStep.toStdString() << ": " << r.databaseText.toStdString();
        EXPECT_EQ(ReadSchemaVersion(work), kSchemaVersion + 1);
        ExpectSameObjects(work, wanted);
        QSqlQuery q(work);
        ASSERT_TRUE(q.exec("SELECT PCKEY FROM LOGINTOKEN WHERE TOKENHASH = 'abc'") && q.next()) << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toString(), "none");
        ASSERT_TRUE(q.exec("SELECT ITEM, RANK FROM JONCHING WHERE OID = 'j1'") && q.next()) << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toString(), U("님"));
        EXPECT_EQ(q.value(1).toInt(), 0);
        work.close();
        lock.close();
        wanted.close();
    }
    for (const char *n : {"work", "lock", "wanted"})
        QSqlDatabase::removeDatabase(QString::fromLatin1(n) + tag);
}

// A database made by an earlier build holds procedures and triggers of the same names with
// other bodies, parameters or positions (the search keys once written by one procedure, before
// ADDRSEEK_ADD): the upgrade writes the script's forms over them, so a contact added afterwards
// gets every key the script gives it, and its delete removes them.
TEST(DbUpgradeChangedRoutines, OlderBodiesParametersAndPositionsTakeTheScriptsForm)
{
    QString older = QString::fromUtf8(SchemaScript());
    auto change = [&older](const QString &from, const QString &to) {
        ASSERT_TRUE(older.contains(from)) << from.toStdString();
        older.replace(from, to);
    };
    const qsizetype addStart = older.indexOf(QStringLiteral("CREATE PROCEDURE ADDRSEEK_ADD "));
    const qsizetype addEnd = older.indexOf(QStringLiteral("END^"), addStart);
    ASSERT_TRUE(addStart > 0 && addEnd > addStart);
    older.remove(addStart, addEnd + 4 - addStart);
    // Names only: the earlier body wrote no phone keys.
    change(QStringLiteral("  DELETE FROM ADDRSEEK WHERE ADDROID = :AOID;\n"
                          "  EXECUTE PROCEDURE ADDRSEEK_ADD :AOID, :ANAME, :AOFFICE, :P1, :P2, :P3, :P4, :P5;\n"),
           QStringLiteral("  DELETE FROM ADDRSEEK WHERE ADDROID = :AOID;\n"
                          "  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'N', UPPER(:ANAME);\n"));
    change(QStringLiteral("      EXECUTE PROCEDURE ADDRSEEK_ADD :AOID,"), QStringLiteral("      EXECUTE PROCEDURE ADDRSEEK_FILL :AOID,"));
    change(QStringLiteral("ADDRSEEK_DIGITS (ATEXT VARCHAR(28))"), QStringLiteral("ADDRSEEK_DIGITS (ATEXT VARCHAR(20))"));
    change(QStringLiteral("FOR ADDR AFTER DELETE POSITION 0"), QStringLiteral("FOR ADDR AFTER DELETE POSITION 3"));
    change(QStringLiteral("VALUES (1, %1);").arg(kSchemaVersion), QStringLiteral("VALUES (1, %1);").arg(kSchemaVersion - 1));

    TempProgramFolder folder;
    const QString file = folder.Path() + QStringLiteral("older.fdb");
    MakeDatabase(file, older);
    const QString wantedFile = CopyEmptyDatabase(folder.Path() + QStringLiteral("wanted"));
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase work = OpenTestDatabase(file, QStringLiteral("work") + tag);
        QSqlDatabase lock = OpenTestDatabase(file, QStringLiteral("lock") + tag);
        QSqlDatabase wanted = OpenTestDatabase(wantedFile, QStringLiteral("wanted") + tag);
        const UpgradeResult r = UpgradeDatabase(work, lock);
        EXPECT_EQ(r.kind, UpgradeResult::Upgraded) << r.failedStep.toStdString() << ": " << r.databaseText.toStdString();
        EXPECT_EQ(ReadSchemaVersion(work), kSchemaVersion);
        ExpectSameObjects(work, wanted);
        QSqlQuery q(work);
        ASSERT_TRUE(q.exec("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F "
                           "ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE WHERE P.RDB$PROCEDURE_NAME = 'ADDRSEEK_DIGITS' "
                           "AND P.RDB$PARAMETER_NAME = 'ATEXT'") && q.next()) << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toInt(), 28);
        ASSERT_TRUE(q.exec("SELECT RDB$TRIGGER_SEQUENCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'ADDR_SEEK_D'") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        ASSERT_TRUE(q.exec(U("INSERT INTO ADDR (OID, NAME, OFFICE, HPHONE) VALUES ('routine-new', '홍길동', '한빛상사', '010-2345-6789')")))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec("SELECT KIND, COUNT(*) FROM ADDRSEEK WHERE ADDROID = 'routine-new' GROUP BY KIND ORDER BY KIND"));
        QStringList kinds;
        while (q.next())
            kinds << q.value(0).toString().trimmed() + QLatin1Char(':') + q.value(1).toString();
        EXPECT_EQ(kinds.join(QLatin1Char(' ')), QStringLiteral("N:7 T:11"));
        ASSERT_TRUE(q.exec("DELETE FROM ADDR WHERE OID = 'routine-new'"));
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM ADDRSEEK WHERE ADDROID = 'routine-new'") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        // Run again over the script's own forms, the upgrade leaves them as they are.
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE SCHEMAVERSION SET VERSION = %1 WHERE ID = 1").arg(kSchemaVersion - 1)));
        const QStringList before = Objects(work);
        const UpgradeResult again = UpgradeDatabase(work, lock);
        EXPECT_EQ(again.kind, UpgradeResult::Upgraded) << again.databaseText.toStdString();
        EXPECT_EQ(Objects(work), before);
        work.close();
        lock.close();
        wanted.close();
    }
    for (const char *n : {"work", "lock", "wanted"})
        QSqlDatabase::removeDatabase(QString::fromLatin1(n) + tag);
}

// The long part of the upgrade, writing the contacts' search keys, shows in the real box how
// many contacts of all are done, while the window keeps being served.
TEST_F(DbUpgradeTest, BoxShowsContactsDoneOfAll)
{
    InstallDataNotices();
    struct Seen
    {
        int value;
        int maximum;
        QString text;
    };
    QList<Seen> seen;
    int ticks = 0;
    QTimer sample;
    sample.setInterval(50);
    QObject::connect(&sample, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QProgressDialog *>(w);
            if (box && box->objectName() == QLatin1String("progressNotice") && box->isVisible())
                seen << Seen{box->value(), box->maximum(), box->labelText()};
        }
    });
    sample.start();
    dm = std::make_unique<TDm>();
    dm->connectErrorNotice = [] {};
    ASSERT_TRUE(dm->ConnectDatabase(false));
    sample.stop();
    SetDataNotifier({});
    EXPECT_EQ(dm->LastUpgrade.kind, UpgradeResult::Upgraded) << dm->LastUpgrade.databaseText.toStdString();

    QList<int> counted;
    for (const Seen &s : std::as_const(seen)) {
        if (s.maximum != Contacts())
            continue;
        EXPECT_TRUE(s.text.contains("ADDRSEEK")) << s.text.toStdString();
        EXPECT_TRUE(s.text.contains(QStringLiteral("/ 20,000"))) << s.text.toStdString();
        if (counted.isEmpty() || counted.last() != s.value)
            counted << s.value;
    }
    // The count moved through values between none and all, never back.
    ASSERT_GE(counted.size(), 3) << "the box never counted the contacts (" << seen.size() << " looks)";
    EXPECT_TRUE(std::is_sorted(counted.cbegin(), counted.cend()));
    EXPECT_TRUE(std::any_of(counted.cbegin(), counted.cend(), [&](int v) { return v > 0 && v < Contacts(); }));
    // The box is gone at the end.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == QLatin1String("progressNotice") && w->isVisible());
}

} // namespace
