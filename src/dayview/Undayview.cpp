#include "dayview/Undayview.h"

#include "core/data/Unfirebird.h"
#include "core/date/Undate.h"
#include "core/text/Unrtf.h"
#include "core/settings/Undbpath.h"
#include "core/settings/Unpathfunction.h"
#include "core/platform/ProgramFolder.h"

#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kNothing = QStringLiteral("WHERE ( BIRTHDAY = '9999-12-31' )");

// One kind of anniversary as the month-day key of its date: the mark ('+' solar, '-' lunar)
// and the date's last five characters. This is the expression of the indexes
// IX_ADDR_BIRTH_MONTHDAY and IX_ADDR_MARRY_MONTHDAY (db/schema.sql) written the same way, so
// the engine reads only the rows of the day's keys instead of every contact; it takes the
// same rows as "date LIKE '%mm-dd' AND mark = '+'" (or '-').
QString KindCondition(const char *dateColumn, const char *markColumn, bool withLunar)
{
    const QString key = QStringLiteral("CASE %1 WHEN '+' THEN '+' WHEN '-' THEN '-' END || RIGHT(%2, 5)")
                            .arg(QLatin1String(markColumn), QLatin1String(dateColumn));
    return withLunar ? QStringLiteral("( %1 IN (?, ?) )").arg(key) : QStringLiteral("( %1 = ? )").arg(key);
}

bool Run(QSqlQuery &q, const QString &sql, const QVariantList &values, QSqlError &error)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        error = q.lastError();
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        error = q.lastError();
        return false;
    }
    return true;
}

// Text columns come as QString, text blobs as the UTF-8 bytes of the text.
QString Text(const QSqlQuery &q, int column)
{
    const QVariant v = q.value(column);
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

} // namespace

AnniversarySearch BuildAnniversarySearch(const QString &day, bool birthday, bool marryday)
{
    AnniversarySearch s;
    s.condition = kNothing;
    // The day comes from the read-only date box or the picker; anything that is not a real
    // date finds nothing, so no text of it ever reaches a key.
    if (day.size() != 10 || !QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
        return s;
    if (!birthday && !marryday)
        return s;
    QString lunar;
    const bool withLunar = sunDate.SolarToLunar(day, lunar) == 1;
    s.day = day;
    if (withLunar)
        s.lunarDay = lunar;

    const QString solarKey = QLatin1Char('+') + day.mid(5, 5);
    const QString lunarKey = QLatin1Char('-') + lunar.mid(5, 5);
    QString condition;
    auto add = [&](const char *dateColumn, const char *markColumn) {
        condition += condition.isEmpty() ? QStringLiteral("WHERE ") : QStringLiteral(" OR ");
        condition += KindCondition(dateColumn, markColumn, withLunar);
        s.values << solarKey;
        if (withLunar)
            s.values << lunarKey;
    };
    if (birthday)
        add("BIRTHDAY", "BIRTHCHK");
    if (marryday)
        add("MARRYDAY", "MARRDCHK");
    s.condition = condition;
    return s;
}

QString AnniversarySelect(const AnniversarySearch &search)
{
    return QStringLiteral("SELECT NAME, OFFICE, BIRTHDAY, BIRTHCHK, MARRYCHK, MARRYDAY, MARRDCHK, HPHONE, TEL1, TEL2, "
                          "TEL3, EXT1 ")
        + QStringLiteral(" FROM addr ") + search.condition + QStringLiteral(" ORDER BY NAME ");
}

bool FallsOnDay(const QString &stored, const QString &mark, const QString &day, const QString &lunarDay)
{
    const QString date = stored.trimmed();
    if (date.size() < 5)
        return false;
    const QString monthDay = date.right(5);
    const QString m = mark.trimmed();
    if (m == QLatin1String("+"))
        return day.size() == 10 && monthDay == day.mid(5, 5);
    if (m == QLatin1String("-"))
        return lunarDay.size() == 10 && monthDay == lunarDay.mid(5, 5);
    return false;
}

bool QueryContacts(QSqlDatabase &db, const AnniversarySearch &search, std::vector<DayContact> &rows, QSqlError &error)
{
    rows.clear();
    QSqlQuery q(db);
    if (!Run(q, AnniversarySelect(search), search.values, error))
        return false;
    while (q.next()) {
        DayContact c;
        QString *fields[] = {&c.NAME, &c.OFFICE, &c.BIRTHDAY, &c.BIRTHCHK, &c.MARRYCHK, &c.MARRYDAY,
                             &c.MARRDCHK, &c.HPHONE, &c.TEL1, &c.TEL2, &c.TEL3, &c.EXT1};
        for (int i = 0; i < 12; ++i)
            *fields[i] = Text(q, i);
        rows.push_back(std::move(c));
    }
    return true;
}

bool QueryAppointments(QSqlDatabase &db, const QString &day, std::vector<DayAppointment> &rows, QSqlError &error)
{
    rows.clear();
    QSqlQuery q(db);
    if (!Run(q,
             QStringLiteral("SELECT OID, USERID, OFFICEID, SOID, SDATE, STIME, TITLE, MEMO FROM DAILY ")
                 + QStringLiteral("WHERE SDATE = ? ") + QStringLiteral("ORDER BY STIME "),
             {day}, error))
        return false;
    while (q.next()) {
        DayAppointment a;
        QString *fields[] = {&a.OID, &a.USERID, &a.OFFICEID, &a.SOID, &a.SDATE, &a.STIME, &a.TITLE, &a.MEMO};
        for (int i = 0; i < 8; ++i)
            *fields[i] = Text(q, i);
        rows.push_back(std::move(a));
    }
    return true;
}

bool QueryMemo(QSqlDatabase &db, const QString &day, DayMemo &memo, QSqlError &error)
{
    memo = DayMemo();
    QSqlQuery q(db);
    // The schedule keeps one memo per day; should two PCs have started one at once, the
    // first stored is the one the schedule shows too.
    // A memo beyond the bound is read only as far as it is shown: all of a 50 MB memo read
    // and converted kept the window away for minutes.
    if (!Run(q,
             QStringLiteral("SELECT oid, userid, officeid, sdate, %1 FROM dailymm ").arg(BoundedMemoColumns(QStringLiteral("memo")))
                 + QStringLiteral("WHERE sdate = ? ORDER BY oid "),
             {day}, error))
        return false;
    if (q.next()) {
        memo.found = true;
        memo.OID = Text(q, 0);
        memo.USERID = Text(q, 1);
        memo.OFFICEID = Text(q, 2);
        memo.SDATE = Text(q, 3);
        memo.MEMO = Text(q, 4);
        memo.storedSize = q.value(5).toLongLong();
        memo.partial = memo.storedSize > kMemoRichTextLimit;
    }
    return true;
}

QString DayViewDatabaseName(const DatabasePathSettings &settings)
{
    if (settings.clientserver_mode != 0)
        return BuildDatabaseName(settings);
    DatabasePathSettings local = settings;
    if (local.database_address_path.isEmpty() || !QDir(GetExeRelativePath(local.database_address_path)).exists())
        local.database_address_path = platform::ProgramFolder() + QStringLiteral("Database");
    return BuildDatabaseName(local);
}
