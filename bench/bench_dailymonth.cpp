// The schedule's month view on 100,000 contacts (embedded engine, a copy of the empty
// database filled once and kept, forced writes as delivered): building one month (the four loaders, the matching of days
// in memory and the month table), with and without the helper connection, beside the bare
// statements it runs, executed and fetched on a connection of their own without any
// matching, and beside the contact search of one query per day.
#include "BenchSupport.h"

#include "core/data/Undm.h"
#include "core/date/Undate.h"
#include "office/schedule/Undailymonth.h"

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
    BenchDatabase db;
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

std::unique_ptr<Fixture> fixture;
std::unique_ptr<daily::MonthReadHelper> helper; // the window's helper connection
const QString kBareName = QStringLiteral("bench-month-bare");

// Made by the first case; taken down by main, before static destruction.
Fixture &Setup()
{
    if (!fixture) {
        fixture = std::make_unique<Fixture>();
        fixture->db = OpenFilledBenchDatabase(QStringLiteral("bench_dailymonth.fdb"), Fill, [](QSqlDatabase db) {
            return CountIs(db, QStringLiteral("SELECT COUNT(*) FROM ADDR"), kContacts)
                   && CountIs(db, QStringLiteral("SELECT COUNT(*) FROM DAILY"), 3000);
        });
        fixture->bare = OpenTestDatabase(fixture->db.path, kBareName);
    }
    return *fixture;
}

void Teardown()
{
    helper.reset();
    if (!fixture)
        return;
    fixture->bare = QSqlDatabase();
    DropConnection(kBareName);
    fixture->db.dm.reset();
    fixture.reset();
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
           : plan.contains(QStringLiteral("_MONTHDAY")) ? QStringLiteral("month-day keys")
                                                     : QStringLiteral("plan unknown");
}

// One month view as the schedule window builds it: the four loaders (the contacts in two
// halves, the second on the window's helper connection), the matching of days in memory and
// the month table. Each case runs once untimed first, so the engine's page cache is warm.
void MonthView(benchmark::State &state, daily::MonthReadHelper *helper)
{
    Setup();
    int rows = 0;
    int items = 0;
    auto build = [&] {
        daily::MonthCells cells(kYear, kMonth);
        daily::LoadMonth(Dm->fdbAddr, cells, Options(), helper);
        const QVector<daily::MonthRow> table = cells.BuildMonthGrid();
        rows = int(table.size());
        benchmark::DoNotOptimize(table);
        items = 0;
        for (int c = 0; c < 42; ++c)
            items += int(cells.Cell(c).size());
    };
    build();
    for (auto _ : state)
        build();
    state.counters["table_rows"] = rows;
    state.counters["items"] = items;
    state.counters["resident_mb"] = ResidentMb();
}

void BM_MonthView(benchmark::State &state)
{
    if (!helper)
        helper = std::make_unique<daily::MonthReadHelper>();
    MonthView(state, helper.get());
}
BENCHMARK(BM_MonthView)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The same on the one connection: the contacts in one statement.
void BM_MonthViewOneConnection(benchmark::State &state)
{
    MonthView(state, nullptr);
}
BENCHMARK(BM_MonthViewOneConnection)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The statements of the view, prepared, executed and fetched the way the loaders do (forward
// only, every column read once), one after the other on a connection of their own; nothing
// matched or built. The contacts as the two halves, or as the one statement of the month.
void BM_MonthViewBareSql(benchmark::State &state)
{
    const Fixture &f = Setup();
    const bool halves = state.range(0) == 1;
    int fetched = 0;
    auto run = [&] {
        QList<daily::MonthQuery> statements;
        if (halves) {
            statements << daily::BuildAnniversaryQuery(kYear, kMonth, Options(), 1, 15)
                       << daily::BuildAnniversaryQuery(kYear, kMonth, Options(), 16, 31);
        } else {
            statements << daily::BuildAnniversaryQuery(kYear, kMonth, Options());
        }
        statements << daily::BuildScheduleQuery(kYear, kMonth) << daily::BuildMemoQuery(kYear, kMonth)
                   << daily::BuildSpecialDayQuery();
        fetched = 0;
        for (const daily::MonthQuery &q : std::as_const(statements))
            fetched += FetchAll(f.bare, q.sql, q.values);
    };
    run();
    for (auto _ : state)
        run();
    state.counters["rows_fetched"] = fetched;
    state.SetLabel(ContactPlan(f.bare, daily::BuildAnniversaryQuery(kYear, kMonth, Options()).sql).toStdString());
}
BENCHMARK(BM_MonthViewBareSql)->ArgName("halves")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The contact statement alone: counted in the engine (the scan), and fetched.
void BM_ContactQueryCountOnly(benchmark::State &state)
{
    const Fixture &f = Setup();
    const daily::MonthQuery contacts = daily::BuildAnniversaryQuery(kYear, kMonth, Options());
    QString count = contacts.sql;
    count.replace(QRegularExpression(QStringLiteral("^SELECT .* FROM ADDR")), QStringLiteral("SELECT COUNT(*) FROM ADDR"));
    int rows = FetchAll(f.bare, count, contacts.values);
    for (auto _ : state)
        rows = FetchAll(f.bare, count, contacts.values);
    state.counters["rows_fetched"] = rows;
}
BENCHMARK(BM_ContactQueryCountOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ContactQueryFetch(benchmark::State &state)
{
    const Fixture &f = Setup();
    const daily::MonthQuery contacts = daily::BuildAnniversaryQuery(kYear, kMonth, Options());
    int rows = FetchAll(f.bare, contacts.sql, contacts.values);
    for (auto _ : state)
        rows = FetchAll(f.bare, contacts.sql, contacts.values);
    state.counters["rows_fetched"] = rows;
}
BENCHMARK(BM_ContactQueryFetch)->Unit(benchmark::kMillisecond)->Iterations(5);

// The contact statement without its month-day keys: the LIKE tests of the month's solar and
// lunar months alone, as it was before the keys were indexed; the engine reads the whole
// table.
void BM_ContactQueryWithoutMonthKey(benchmark::State &state)
{
    const Fixture &f = Setup();
    const QString sql = QStringLiteral(
        "SELECT NAME, BIRTHDAY, BIRTHCHK, MARRYDAY, MARRDCHK, EXT1, EXT2, OID FROM ADDR WHERE "
        "( BIRTHCHK = '+' AND BIRTHDAY LIKE ? ) OR ( BIRTHCHK = '-' AND ( BIRTHDAY LIKE ? OR BIRTHDAY LIKE ? ) ) OR "
        "( MARRDCHK = '+' AND MARRYDAY LIKE ? ) OR ( MARRDCHK = '-' AND ( MARRYDAY LIKE ? OR MARRYDAY LIKE ? ) ) OR "
        "( EXT1 STARTING WITH ? ) OR ( EXT2 STARTING WITH ? )");
    // January 2024 falls in the lunar months 11 and 12.
    const QVariantList values = {"%01-__", "%11-__", "%12-__", "%01-__", "%11-__", "%12-__", "2024-01-", "2024-01-"};
    int rows = FetchAll(f.bare, sql, values);
    for (auto _ : state)
        rows = FetchAll(f.bare, sql, values);
    state.counters["rows_fetched"] = rows;
    state.SetLabel(ContactPlan(f.bare, sql).toStdString());
}
BENCHMARK(BM_ContactQueryWithoutMonthKey)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same rows with the key column alone: what fetching costs per row.
void BM_ContactQueryFetchKeyOnly(benchmark::State &state)
{
    const Fixture &f = Setup();
    daily::MonthQuery contacts = daily::BuildAnniversaryQuery(kYear, kMonth, Options());
    contacts.sql.replace(QRegularExpression(QStringLiteral("^SELECT .* FROM ADDR")), QStringLiteral("SELECT OID FROM ADDR"));
    int rows = FetchAll(f.bare, contacts.sql, contacts.values);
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

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, {}, Teardown);
}
