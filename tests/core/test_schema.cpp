// The schema and the code must not drift apart: every table and column the code relies on
// exists in the database the build makes, and every complete SQL statement written in the
// sources prepares against it.
#include "TestSupport.h"

#include "core/text/Unsubfunction.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QMap<QString, QStringList> ListedColumns()
{
    QFile f(QStringLiteral(TARNWICK_SOURCE_DIR "/db/schema_columns.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QMap<QString, QStringList> tables;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        tables.insert(QString::fromLatin1(line.left(colon)).trimmed(),
                      QString::fromLatin1(line.mid(colon + 1)).split(' ', Qt::SkipEmptyParts));
    }
    return tables;
}

using SchemaTest = DatabaseTest;

TEST_F(SchemaTest, EveryListedTableAndColumnExists)
{
    const auto tables = ListedColumns();
    const QStringList expected = {"ADDR", "CTI", "USERINFO", "ADDRINFO", "USERFLD", "CONCERN1", "CONCERN2",
                                  "ITEMS", "JONCHING", "CASH", "CASHITEM", "DAILY", "DAILYMM", "SPECDAY",
                                  "DAILYDOC", "PIC", "PHONELIST", "SMSEXAM", "BROWSE", "FAMILY", "ADDRMEMO"};
    for (const QString &t : expected)
        EXPECT_TRUE(tables.contains(t)) << t.toStdString();
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        const QSqlRecord rec = db.record(it.key());
        EXPECT_EQ(rec.count(), it.value().size()) << it.key().toStdString();
        for (const QString &column : it.value()) {
            EXPECT_TRUE(rec.contains(column)) << it.key().toStdString() << "." << column.toStdString();
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(column, it.key())))
                << q.lastError().text().toStdString();
        }
        EXPECT_TRUE(rec.contains("OID")) << it.key().toStdString() << " has no key";
    }
}

TEST_F(SchemaTest, DeliveredRows)
{
    EXPECT_EQ(Scalar("SELECT USERID FROM USERINFO WHERE OID = 'admin_oid'").toString(), "admin");
    // The password is stored as a salted hash, never as the password itself.
    const QString pwd = Scalar("SELECT USERPWD FROM USERINFO WHERE OID = 'admin_oid'").toString();
    EXPECT_TRUE(pwd.startsWith("pbkdf2-sha256$")) << pwd.toStdString();
    EXPECT_FALSE(pwd.contains("dovrenix"));
    EXPECT_EQ(Scalar("SELECT SHARE FROM USERINFO WHERE OID = 'admin_oid'").toString(), QString(25, '1'));
    EXPECT_GE(Scalar("SELECT COUNT(*) FROM ADDRINFO").toInt(), 15);
}

TEST_F(SchemaTest, SqlWrittenInTheSourcesPrepares)
{
    // Whole statements only: fragments that are put together at run time are checked by the
    // tests of their own units.
    static const QRegularExpression literal(
        QStringLiteral("\"((?:SELECT|INSERT INTO|UPDATE|DELETE FROM) [^\"%]*)\"(?!\\s*[\"+])"));
    int checked = 0;
    QDirIterator it(QStringLiteral(TARNWICK_SOURCE_DIR "/src"), {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The message-server unit's statements run on MariaDB; the messaging tests run them there.
        if (file.endsWith(QLatin1String("/messaging/Unsmsserver.cpp")))
            continue;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Adjacent literals continue one statement over several lines.
        static const QRegularExpression continuation(QStringLiteral("\"\\s*\\n\\s*\""));
        const QString text = QString::fromUtf8(f.readAll()).replace(continuation, QString());
        auto matches = literal.globalMatch(text);
        while (matches.hasNext()) {
            QString sql = matches.next().captured(1);
            sql.replace(QLatin1String("\\n"), QLatin1String("\n")).replace(QLatin1String("\\t"), QLatin1String(" "));
            // A fragment that code completes (a placeholder, an open bracket, a trailing blank).
            if (sql.contains(QLatin1String("%1")) || sql.endsWith(' ') || sql.count('(') != sql.count(')'))
                continue;
            QSqlQuery q(db);
            EXPECT_TRUE(q.prepare(sql)) << file.toStdString() << ": " << sql.toStdString() << "\n"
                                        << q.lastError().text().toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

} // namespace

// The database keeps the contacts' digit keys itself (ADDRSEEK_DIGITS, from a trigger) and the
// program compares numbers by GetPhoneDigits: a caller is found only where both give the same
// digits, so the two must agree on every form a number is written in.
TEST_F(SchemaTest, DigitKeysOfTheDatabaseAreTheProgramsPhoneDigits)
{
    const char *numbers[] = {"010-6666-1111", "+82 10-6666-1111", "+821066661111", "(+82) 2-588-1234",
                             "+82 (0)2 588 1234", "0082 10 6666 1111", "821066661111", "+1 212 555 0100",
                             "010+82", "+82", "02)588-1234", "내선 201", ""};
    int n = 0;
    for (const char *number : numbers) {
        const QString text = QString::fromUtf8(number);
        const QString digits = GetPhoneDigits(text);
        EXPECT_EQ(Scalar("SELECT DIGITS FROM ADDRSEEK_DIGITS(?)", {text}).toString(), digits) << number;
        const QString oid = QStringLiteral("digits-%1").arg(++n);
        Exec("INSERT INTO ADDR (OID, NAME, TEL2) VALUES (?, 'x', ?)", {oid, text});
        if (!digits.isEmpty()) {
            EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDRSEEK WHERE ADDROID = ? AND KIND = 'T' AND SEEKKEY = ?",
                             {oid, digits.left(16)})
                          .toInt(),
                      1)
                << number;
        }
    }
}
