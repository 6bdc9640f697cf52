// A contact book kept from the build before: its digit keys were made by the earlier body of
// ADDRSEEK_DIGITS, which knew nothing of the international form. The upgrade at the connect
// writes the keys again with the new body, in slices, telling how many contacts of all are done,
// and a stop half-way is taken up by the next connect; then a ring of a number stored as
// "+82 10-6666-1111" or "0082 2 588 1234" finds its contact, as in a new database.
#include "core/data/Undbupgrade.h"
#include "core/data/Unfirebird.h"
#include "core/settings/Uninifile.h"

#include "CtiFixture.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace {

QString IsqlProgram()
{
    for (const QString &name : {QStringLiteral("isql-fb"), QStringLiteral("isql")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/bin/isql");
}

// The schema as the build before wrote it: the digits of a number were its digits, and the
// database says it is of the version before this one.
QString EarlierScript()
{
    QString script = QString::fromUtf8(SchemaScript());
    const QString from = QStringLiteral("  IF (PLUS = 1 AND DIGITS STARTING WITH '82')");
    const QString to = QStringLiteral("    DIGITS = CASE WHEN NAT STARTING WITH '0' THEN NAT ELSE '0' || NAT END;\n");
    const qsizetype a = script.indexOf(from), b = script.indexOf(to);
    if (a < 0 || b < a)
        return {};
    script.remove(a, b + to.size() - a);
    const QString version = QStringLiteral("VALUES (1, %1);").arg(kSchemaVersion);
    if (!script.contains(version))
        return {};
    script.replace(version, QStringLiteral("VALUES (1, %1);").arg(kSchemaVersion - 1));
    return script.replace(QStringLiteral("@ADMIN_PWD_HASH@"), QStringLiteral("none"));
}

bool MakeDatabase(const QString &path, const QString &script, QString &output)
{
    PrepareFirebirdEnvironment();
    QFile file(path + QStringLiteral(".sql"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("SET SQL DIALECT 1;\nCREATE DATABASE '" + QFile::encodeName(path)
               + "' USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 8192 DEFAULT CHARACTER SET KSC_5601;\n" + script.toUtf8());
    file.close();
    QProcess isql;
    isql.start(IsqlProgram(), {"-q", "-ch", "UTF8", "-b", "-i", file.fileName()});
    const bool finished = isql.waitForFinished(120000);
    output = QString::fromUtf8(isql.readAllStandardOutput() + isql.readAllStandardError());
    return finished && isql.exitCode() == 0 && !output.contains(QLatin1String("failed"));
}

struct StoredCase
{
    const char *oid;
    const char *name;
    const char *column;
    const char *stored;
    const char *ring;
};

// Stored by hand, imported or written by another program in the international form, and one
// in the domestic form that both bodies key alike.
const StoredCase kStored[] = {
    {"intl-mobile", "정미래", "HPHONE", "+82 10-6666-1111", "01066661111"},
    {"intl-seoul", "박민수", "TEL1", "0082 2 588 1234", "025881234"},
    {"intl-zero", "최수진", "TEL3", "+82 (0)31-777-1234", "0317771234"},
    {"domestic", "이동수", "HPHONE", "010-2222-3333", "01022223333"},
};

// More contacts than one slice of the keys' writing holds.
constexpr int kFillers = 1200;

class UpgradedKeysTest : public CtiDatabaseTest
{
protected:
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString script = EarlierScript();
        ASSERT_FALSE(script.isEmpty()) << "the schema script no longer has the body this test takes back";
        const QString dir = folder->Path() + QStringLiteral("Older");
        ASSERT_TRUE(QDir().mkpath(dir));
        olderPath = dir + QStringLiteral("/tarnwickdb.fdb");
        QString output;
        ASSERT_TRUE(MakeDatabase(olderPath, script, output)) << output.toStdString();
        {
            QSqlDatabase older = Older();
            QSqlQuery q(older);
            for (const StoredCase &c : kStored) {
                q.prepare(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, SEX, %1) VALUES (?, 'admin', 'HQ', ?, '', '', ?)")
                              .arg(QString::fromLatin1(c.column)));
                q.addBindValue(QString::fromLatin1(c.oid));
                q.addBindValue(U(c.name));
                q.addBindValue(U(c.stored));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            ASSERT_TRUE(q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                              "INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, SEX) VALUES "
                                              "('fill-' || LPAD(:I, 5, '0'), 'admin', 'HQ', 'N' || :I, '', '010-5555-' || LPAD(:I, 4, '0'), ''); "
                                              "I = I + 1; END END")
                                   .arg(kFillers)))
                << q.lastError().text().toStdString();
            // The earlier body made these keys: the international forms' digits as they stand.
            ASSERT_EQ(Keys(older, "intl-mobile", "01066661111"), 0) << "the earlier body already knew the form";
            ASSERT_EQ(Keys(older, "intl-mobile", "821066661111"), 1);
        }
        // The data module goes over to the older database: its connect upgrades it.
        Dm->DisconnectDatabase();
        TIniFile(folder->File(QStringLiteral("system/Tarnwick.ini")))
            .WriteString(QStringLiteral("DATABASE_PATH"), QStringLiteral("database_address_path"), dir);
        Dm->upgradeProgressNotice = [](const QString &, qint64, qint64) {};
    }
    void TearDown() override
    {
        for (const QString &name : std::as_const(connections))
            if (QSqlDatabase::contains(name)) {
                QSqlDatabase::database(name, false).close();
            }
        CtiDatabaseTest::TearDown();
        for (const QString &name : std::as_const(connections))
            QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase Older()
    {
        const QString name = QStringLiteral("older-") + QUuid::createUuid().toString(QUuid::Id128);
        connections << name;
        return OpenTestDatabase(olderPath, name);
    }
    static int Keys(const QSqlDatabase &db, const char *oid, const char *key)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM ADDRSEEK WHERE ADDROID = ? AND KIND = 'T' AND SEEKKEY = ?"));
        q.addBindValue(QString::fromLatin1(oid));
        q.addBindValue(QString::fromLatin1(key));
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    // Each stored contact rings as itself: the known caller's pop-up with its name.
    void ExpectEveryStoredNumberRingsAsItsContact()
    {
        FakeContactList list;
        Forms()->frmListdata = &list;
        for (const StoredCase &c : kStored) {
            RingAndSettle(Ring(QString::fromLatin1(c.ring)));
            const auto popups = Open<TfrmCtiViewManinfo>();
            EXPECT_EQ(popups.size(), 1) << c.stored;
            if (!popups.isEmpty()) {
                EXPECT_EQ(popups.first()->labName->text(), U(c.name)) << c.stored;
            }
            EXPECT_EQ(Dm->CurrentCallRecord.ADDROID, QString::fromLatin1(c.oid)) << c.stored;
            CloseAllPopups();
        }
        Forms()->frmListdata = nullptr;
    }
    // Contacts whose phone keys were written more than once.
    static int KeysWrittenTwice(const QSqlDatabase &db)
    {
        QSqlQuery q(db);
        if (!q.exec("SELECT COUNT(*) FROM (SELECT ADDROID FROM ADDRSEEK WHERE KIND = 'T' "
                    "GROUP BY ADDROID, SEEKKEY HAVING COUNT(*) > 1)") || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    QString olderPath;
    QStringList connections;
};

TEST_F(UpgradedKeysTest, ConnectWritesTheKeysAgainAndRingsFindTheContacts)
{
    ASSERT_TRUE(Dm->ConnectDatabase(false)) << Dm->LastConnectError.toStdString();
    EXPECT_EQ(Dm->LastUpgrade.kind, UpgradeResult::Upgraded) << Dm->LastUpgrade.databaseText.toStdString();
    EXPECT_EQ(ReadSchemaVersion(Dm->fdbAddr), kSchemaVersion);
    QSqlDatabase older = Older();
    EXPECT_EQ(Keys(older, "intl-mobile", "01066661111"), 1);
    EXPECT_EQ(Keys(older, "intl-seoul", "025881234"), 1);
    EXPECT_EQ(Keys(older, "intl-mobile", "821066661111"), 0) << "a key of the earlier body was left";
    EXPECT_EQ(KeysWrittenTwice(older), 0);
    ExpectEveryStoredNumberRingsAsItsContact();
    // Done once: the next connect finds nothing to write again.
    Dm->DisconnectDatabase();
    ASSERT_TRUE(Dm->ConnectDatabase(false));
    EXPECT_EQ(Dm->LastUpgrade.kind, UpgradeResult::UpToDate);
}

// The writing tells how far it is, slice by slice, up to all the contacts.
TEST_F(UpgradedKeysTest, KeysAreWrittenAgainInSlicesWithTheCount)
{
    QSqlDatabase work = Older();
    QSqlDatabase lock = Older();
    QList<std::pair<qint64, qint64>> shown;
    const UpgradeResult r = UpgradeDatabase(work, lock, [&shown](const UpgradeProgress &p) {
        if (p.total >= 0)
            shown << std::pair{p.done, p.total};
    });
    ASSERT_EQ(r.kind, UpgradeResult::Upgraded) << r.failedStep.toStdString() << ": " << r.databaseText.toStdString();
    const qint64 all = kFillers + qint64(std::size(kStored));
    ASSERT_GE(shown.size(), 3) << "a start and more than one slice";
    EXPECT_EQ(shown.first(), (std::pair<qint64, qint64>{0, all}));
    EXPECT_EQ(shown.last(), (std::pair<qint64, qint64>{all, all}));
    for (qsizetype i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i].first, shown[i - 1].first);
    EXPECT_EQ(Keys(work, "intl-zero", "0317771234"), 1);
}

// Stopped after the first slice (a quit while it writes): the new bodies are in, the keys not
// all; the next connect takes the writing up again and finishes it.
TEST_F(UpgradedKeysTest, StopAfterASliceIsTakenUpByTheNextConnect)
{
    {
        QSqlDatabase work = Older();
        QSqlDatabase lock = Older();
        int slices = 0;
        const UpgradeResult stopped = UpgradeDatabase(
            work, lock,
            [&slices](const UpgradeProgress &p) {
                if (p.done > 0)
                    ++slices;
            },
            [&slices] { return slices >= 1; });
        ASSERT_EQ(stopped.kind, UpgradeResult::Stopped) << stopped.failedStep.toStdString() << ": "
                                                         << stopped.databaseText.toStdString();
        EXPECT_EQ(ReadSchemaVersion(work), kSchemaVersion - 1);
        EXPECT_EQ(Keys(work, "intl-mobile", "01066661111"), 0) << "the stopped slices' keys were kept";
    }
    ASSERT_TRUE(Dm->ConnectDatabase(false)) << Dm->LastConnectError.toStdString();
    EXPECT_EQ(Dm->LastUpgrade.kind, UpgradeResult::Upgraded) << Dm->LastUpgrade.databaseText.toStdString();
    EXPECT_EQ(ReadSchemaVersion(Dm->fdbAddr), kSchemaVersion);
    QSqlDatabase older = Older();
    EXPECT_EQ(Keys(older, "intl-seoul", "025881234"), 1);
    EXPECT_EQ(KeysWrittenTwice(older), 0);
    ExpectEveryStoredNumberRingsAsItsContact();
}

} // namespace
