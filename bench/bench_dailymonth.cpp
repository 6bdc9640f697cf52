// The schedule's month view on 100,000 contacts (embedded engine, a fresh copy of the empty
// database): building one month (the four loaders, the matching of days in memory and the
// month table), beside the bare statements it runs, executed and fetched on a connection of
// their own without any matching, and beside the contact search of one query per day.
#include "BenchSupport.h"

#include "core/data/Undm.h"
#include "core/date/Undate.h"
#include "office/Undailymonth.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

constexpr int kContacts = 100000;
constexpr int kYear = 2024;
constexpr int kMonth = 1;

struct Fixture
{
    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TDm> dm;
    QSqlDatabase bare;
};

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString RandomDate(QRandomGenerator &r, int fromYear, int toYear)
{
    return QStringLiteral("%1-%2-%3")
        .arg(r.bounded(fromYear, toYear))
        .arg(r.bounded(1, 13), 2, 10, QChar('0'))
        .arg(r.bounded(1, 29), 2, 10, QChar('0'));
}

void Fill(QSqlDatabase db)
{
    static const char *family[] = {"김", "이", "박", "최", "정", "강", "조", "윤"};
    static const char *given[] = {"민", "서", "지", "현", "수", "영", "준", "하"};
    QRandomGenerator r(20240113);
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO ADDR (OID, NAME, BIRTHDAY, BIRTHCHK, MARRYDAY, MARRDCHK, EXT1) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kContacts; ++i) {
        q.addBindValue(QStringLiteral("240101:%1:%2").arg(i / 1000000, 6, 10, QChar('0')).arg(i % 1000000, 6, 10, QChar('0')));
        q.addBindValue(U(family[r.bounded(8)]) + U(given[r.bounded(8)]) + U(given[r.bounded(8)]));
        q.addBindValue(RandomDate(r, 1940, 2010));
        q.addBindValue(r.bounded(3) == 0 ? QStringLiteral("-") : QStringLiteral("+"));
        const bool married = r.bounded(5) < 2;
        q.addBindValue(married ? RandomDate(r, 1970, 2024) : QString());
        q.addBindValue(married ? (r.bounded(4) == 0 ? QStringLiteral("-") : QStringLiteral("+")) : QString());
        q.addBindValue(r.bounded(10) == 0 ? RandomDate(r, 2020, 2026) : QString());
        if (!q.exec())
            qFatal("insert failed: %s", qUtf8Printable(q.lastError().text()));
    }
    QSqlQuery e(db);
    e.prepare("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) VALUES (?, ?, ?, ?, ?)");
    for (int i = 0; i < 3000; ++i) {
        const QString date = RandomDate(r, 2023, 2025);
        const QString time = QStringLiteral("%1:%2").arg(r.bounded(8, 19), 2, 10, QChar('0')).arg(r.bounded(0, 60), 2, 10, QChar('0'));
        e.addBindValue(QStringLiteral("240101:000000:%1").arg(i, 6, 10, QChar('0')));
        e.addBindValue(QString(date).remove('-') + '_' + time);
        e.addBindValue(date);
        e.addBindValue(time);
        e.addBindValue(U("거래처 방문 %1").arg(i));
        if (!e.exec())
            qFatal("insert failed: %s", qUtf8Printable(e.lastError().text()));
    }
    QSqlQuery m(db);
    m.prepare("INSERT INTO DAILYMM (OID, SDATE, MEMO) VALUES (?, ?, ?)");
    for (int i = 0; i < 400; ++i) {
        m.addBindValue(QStringLiteral("240101:000001:%1").arg(i, 6, 10, QChar('0')));
        m.addBindValue(RandomDate(r, 2023, 2025));
        m.addBindValue(QStringLiteral("{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}"
                                      "\\pard\\f0\\fs18\\b \\'c8\\'b8\\'c0\\'c7\\b0  memo %1\\par}")
                           .arg(i));
        if (!m.exec())
            qFatal("insert failed: %s", qUtf8Printable(m.lastError().text()));
    }
    QSqlQuery s(db);
    s.prepare("INSERT INTO SPECDAY (OID, SPECDATE, TITLE, ISMOON, ISOFF) VALUES (?, ?, ?, ?, 'T')");
    for (int i = 0; i < 30; ++i) {
        s.addBindValue(QStringLiteral("s%1").arg(i));
        s.addBindValue(QStringLiteral("%1-%2").arg(r.bounded(1, 13), 2, 10, QChar('0')).arg(r.bounded(1, 29), 2, 10, QChar('0')));
        s.addBindValue(U("기념일 %1").arg(i));
        s.addBindValue(i % 3 == 0 ? QStringLiteral("T") : QStringLiteral("F"));
        if (!s.exec())
            qFatal("insert failed: %s", qUtf8Printable(s.lastError().text()));
    }
    db.commit();
}

// Made once and left to the end of the process: the database must not be closed while the
// engine's own exit handlers run.
Fixture &Setup()
{
    static Fixture &f = *new Fixture([] {
        static int argc = 1;
        static char name[] = "bench";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        Fixture s;
        s.folder = std::make_unique<TempProgramFolder>();
        const QString path = CopyEmptyDatabase(s.folder->Path());
        WriteWithoutFlush(path);
        s.folder->WriteFile("system/Tarnwick.ini", DatabasePathIni(*s.folder));
        s.dm = std::make_unique<TDm>();
        s.dm->connectErrorNotice = [] {};
        if (!s.dm->ConnectDatabase(false))
            qFatal("cannot connect the benchmark database");
        Fill(Dm->fdbAddr_update);
        s.bare = OpenTestDatabase(path, "bench-bare");
        return s;
    }());
    return f;
}

daily::MonthViewOptions Options()
{
    daily::MonthViewOptions o;
    o.userday0Caption = U("입사일");
    o.userday1Caption = U("창립일");
    return o;
}

// Whether the engine reads the contact statement through the month keys or the whole table.
QString ContactPlan(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    q.prepare(sql);
    const QString plan = StatementPlan(q);
    return plan.contains(QStringLiteral("NATURAL")) ? QStringLiteral("whole table")
           : plan.contains(QStringLiteral("_MONTH")) ? QStringLiteral("month keys")
                                                     : QStringLiteral("plan unknown");
}

void BM_MonthView(benchmark::State &state)
{
    Setup();
    int rows = 0;
    int items = 0;
    for (auto _ : state) {
        daily::MonthCells cells(kYear, kMonth);
        daily::LoadMonth(Dm->fdbAddr, cells, Options());
        const QVector<daily::MonthRow> table = cells.BuildMonthGrid();
        rows = int(table.size());
        benchmark::DoNotOptimize(table);
        items = 0;
        for (int c = 0; c < 42; ++c)
            items += int(cells.Cell(c).size());
    }
    state.counters["table_rows"] = rows;
    state.counters["items"] = items;
}
BENCHMARK(BM_MonthView)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same four statements, prepared, executed and fetched the way the loaders do (forward
// only, every column read once), on a connection of their own; nothing matched or built.
void BM_MonthViewBareSql(benchmark::State &state)
{
    const Fixture &f = Setup();
    int fetched = 0;
    for (auto _ : state) {
        const daily::MonthQuery contacts = daily::BuildAnniversaryQuery(kYear, kMonth, Options());
        const daily::MonthQuery schedule = daily::BuildScheduleQuery(kYear, kMonth);
        const daily::MonthQuery memos = daily::BuildMemoQuery(kYear, kMonth);
        const daily::MonthQuery specdays = daily::BuildSpecialDayQuery();
        fetched = FetchAll(f.bare, contacts.sql, contacts.values);
        fetched += FetchAll(f.bare, schedule.sql, schedule.values);
        fetched += FetchAll(f.bare, memos.sql, memos.values);
        fetched += FetchAll(f.bare, specdays.sql, specdays.values);
    }
    state.counters["rows_fetched"] = fetched;
    state.SetLabel(ContactPlan(f.bare, daily::BuildAnniversaryQuery(kYear, kMonth, Options()).sql).toStdString());
}
BENCHMARK(BM_MonthViewBareSql)->Unit(benchmark::kMillisecond)->Iterations(10);

// The contact statement alone: counted in the engine (the scan), and fetched.
void BM_ContactQueryCountOnly(benchmark::State &state)
{
    const Fixture &f = Setup();
    const daily::MonthQuery contacts = daily::BuildAnniversaryQuery(kYear, kMonth, Options());
    QString count = contacts.sql;
    count.replace(QRegularExpression(QStringLiteral("^SELECT .* FROM ADDR")), QStringLiteral("SELECT COUNT(*) FROM ADDR"));
    int rows = 0;
    for (auto _ : state)
        rows = FetchAll(f.bare, count, contacts.values);
    state.counters["rows_fetched"] = rows;
}
BENCHMARK(BM_ContactQueryCountOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ContactQueryFetch(benchmark::State &state)
{
    const Fixture &f = Setup();
    const daily::MonthQuery contacts = daily::BuildAnniversaryQuery(kYear, kMonth, Options());
    int rows = 0;
    for (auto _ : state)
        rows = FetchAll(f.bare, contacts.sql, contacts.values);
    state.counters["rows_fetched"] = rows;
}
BENCHMARK(BM_ContactQueryFetch)->Unit(benchmark::kMillisecond)->Iterations(5);

// The contact statement without its month keys (the LIKE tests alone, as it was before the
// month-key indexes): the engine reads the whole table.
void BM_ContactQueryWithoutMonthKey(benchmark::State &state)
{
    const Fixture &f = Setup();
    daily::MonthQuery contacts = daily::BuildAnniversaryQuery(kYear, kMonth, Options());
    contacts.sql.remove(QRegularExpression(QStringLiteral(" AND CASE .*? LEFT\\(RIGHT\\(\\w+, 5\\), 2\\) (= \\?|IN \\( [?, ]+ \\))")));
    QVariantList likes;
    for (const QVariant &v : std::as_const(contacts.values)) {
        const QString text = v.toString();
        if (!(text.size() == 3 && (text.startsWith('+') || text.startsWith('-'))))
            likes << v;
    }
    if (contacts.sql.contains(QStringLiteral("CASE")) || contacts.sql.count('?') != likes.size())
        qFatal("could not strip the month keys: %s", qUtf8Printable(contacts.sql));
    int rows = 0;
    for (auto _ : state)
        rows = FetchAll(f.bare, contacts.sql, likes);
    state.counters["rows_fetched"] = rows;
    state.SetLabel(ContactPlan(f.bare, contacts.sql).toStdString());
}
BENCHMARK(BM_ContactQueryWithoutMonthKey)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same rows with the key column alone: what fetching costs per row.
void BM_ContactQueryFetchKeyOnly(benchmark::State &state)
{
    const Fixture &f = Setup();
    daily::MonthQuery contacts = daily::BuildAnniversaryQuery(kYear, kMonth, Options());
    contacts.sql.replace(QRegularExpression(QStringLiteral("^SELECT .* FROM ADDR")), QStringLiteral("SELECT OID FROM ADDR"));
    int rows = 0;
    for (auto _ : state)
        rows = FetchAll(f.bare, contacts.sql, contacts.values);
    state.counters["rows_fetched"] = rows;
}
BENCHMARK(BM_ContactQueryFetchKeyOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

// The contact search as one statement per day with LIKE '%mm-dd' (28 to 31 scans of the
// table), for comparison.
void BM_ContactSearchPerDay(benchmark::State &state)
{
    const Fixture &f = Setup();
    int fetched = 0;
    for (auto _ : state) {
        fetched = 0;
        for (int d = 1; d <= daily::DaysInMonth(kYear, kMonth); ++d) {
            const QString day = QStringLiteral("%1-%2-%3").arg(kYear).arg(kMonth, 2, 10, QChar('0')).arg(d, 2, 10, QChar('0'));
            QString lunar;
            sunDate.SolarToLunar(day, lunar);
            const QString md = day.mid(5);
            const QString lmd = lunar.mid(5);
            fetched += FetchAll(f.bare,
                                "SELECT NAME, BIRTHDAY, BIRTHCHK, MARRYCHK, EXT1, EXT2, MARRYDAY, MARRDCHK, "
                                "HPHONE, TEL1, TEL2, CONCERN1, CONCERN2, OID FROM ADDR WHERE "
                                "( ( BIRTHDAY LIKE ? AND BIRTHCHK = '+' ) OR ( BIRTHDAY LIKE ? AND BIRTHCHK = '-' ) ) OR "
                                "( ( MARRYDAY LIKE ? AND MARRDCHK = '+' ) OR ( MARRYDAY LIKE ? AND MARRDCHK = '-' ) ) OR "
                                "( EXT1 = ? ) OR ( EXT2 = ? ) ORDER BY NAME",
                                {"%" + md, "%" + lmd, "%" + md, "%" + lmd, day, day});
        }
    }
    state.counters["rows_fetched"] = fetched;
}
BENCHMARK(BM_ContactSearchPerDay)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
