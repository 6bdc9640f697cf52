// The call log on 1,000,000 calls of the last two years (about 1,370 a day) beside 100,000
// contacts (embedded engine, a fresh copy of the empty database): the window's first screen
// for today (as it opens), for the last month, and for a name search over that month. Each is
// timed as the user waits: until the count and the rows of the screen (the newest, which the
// window shows current) are there. Also the month scrolled up five pages from its newest one.
//
// Beside each window case, on a connection of its own, the bare statements of the same rows
// ("Bare_"), as the window sends them and fetched the same way: the last page read from the
// end in the window's order, and the count of the condition when that page is full.
#include "BenchSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/settings/Unsettings.h"
#include "telephony/calllog/Unctilogdata.h"
#include "telephony/calllog/Unctilogwin.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <memory>

namespace {

constexpr int kCalls = 1000000;
constexpr int kContacts = 100000;
constexpr int kDays = 730;

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The contact of call i, and its name and number, the same for the contact row and its calls.
const char kFamilyChars[] = "김이박최정강조윤장임한오서신권황";
const char kGivenChars[] = "민서지현수영준하은도윤예진우연아";

void Fill(QSqlDatabase db)
{
    db.transaction();
    QSqlQuery c(db);
    c.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, SEX) VALUES (?, 'admin', 'HQ', ?, ?, ?, '')");
    const QString family = U(kFamilyChars);
    const QString given = U(kGivenChars);
    for (int i = 0; i < kContacts; ++i) {
        c.addBindValue(QStringLiteral("240101:000000:%1").arg(i, 6, 10, QChar('0')));
        c.addBindValue(QString(family[i % 16]) + given[(i / 16) % 16] + given[(i / 256) % 16]);
        c.addBindValue(i % 4 ? U("한빛상사") : U("가온무역"));
        c.addBindValue(QStringLiteral("010)%1-%2").arg(1000 + i / 10000).arg(i % 10000, 4, 10, QChar('0')));
        if (!c.exec())
            qFatal("contact insert failed: %s", qUtf8Printable(c.lastError().text()));
    }
    db.commit();
    // The calls are made by the server in one block: a million round trips would take far
    // longer than the benchmark. Evenly over kDays days up to tonight 23:00, the newest last.
    const QString base = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:00:00");
    const QString block = QStringLiteral(
        "EXECUTE BLOCK AS "
        "DECLARE i INTEGER = 0; DECLARE k INTEGER; DECLARE ts TIMESTAMP; DECLARE s VARCHAR(30); DECLARE e VARCHAR(30); "
        "DECLARE d TIMESTAMP; "
        "DECLARE fam VARCHAR(16) = '%1'; DECLARE giv VARCHAR(16) = '%2'; "
        "BEGIN "
        "  WHILE (i < %3) DO BEGIN "
        "    k = MOD(i * 7919 + 13, %4); "
        "    ts = CAST('%5' AS TIMESTAMP) - (CAST(%6 AS DOUBLE PRECISION) * (%3 - i) / %3); "
        "    s = CAST(EXTRACT(YEAR FROM ts) AS VARCHAR(4)) || '-' || LPAD(CAST(EXTRACT(MONTH FROM ts) AS VARCHAR(2)), 2, '0') "
        "      || '-' || LPAD(CAST(EXTRACT(DAY FROM ts) AS VARCHAR(2)), 2, '0') || ' ' "
        "      || LPAD(CAST(EXTRACT(HOUR FROM ts) AS VARCHAR(2)), 2, '0') || ':' "
        "      || LPAD(CAST(EXTRACT(MINUTE FROM ts) AS VARCHAR(2)), 2, '0') || ':' "
        "      || LPAD(CAST(CAST(FLOOR(EXTRACT(SECOND FROM ts)) AS INTEGER) AS VARCHAR(2)), 2, '0'); "
        "    d = ts + CAST(30 + MOD(i, 600) AS DOUBLE PRECISION) / 86400; "
        "    e = CAST(EXTRACT(YEAR FROM d) AS VARCHAR(4)) || '-' || LPAD(CAST(EXTRACT(MONTH FROM d) AS VARCHAR(2)), 2, '0') "
        "      || '-' || LPAD(CAST(EXTRACT(DAY FROM d) AS VARCHAR(2)), 2, '0') || ' ' "
        "      || LPAD(CAST(EXTRACT(HOUR FROM d) AS VARCHAR(2)), 2, '0') || ':' "
        "      || LPAD(CAST(EXTRACT(MINUTE FROM d) AS VARCHAR(2)), 2, '0') || ':' "
        "      || LPAD(CAST(CAST(FLOOR(EXTRACT(SECOND FROM d)) AS INTEGER) AS VARCHAR(2)), 2, '0'); "
        "    INSERT INTO CTI (OID, USERID, OFFICEID, SUBAL, GUBUN, STATE, TELNO, NAME, OFFICE, CSTIME, CETIME, RSTIME, "
        "      DDNAME, DOC, ADDROID, RECFILE) VALUES ("
        "      'b' || LPAD(CAST(:i AS VARCHAR(10)), 9, '0'), 'admin', 'HQ', "
        "      CASE MOD(:i, 4) WHEN 2 THEN '%7' WHEN 3 THEN '%8' ELSE '%9' END, "
        "      CASE MOD(:i, 3) WHEN 0 THEN '%10' ELSE '%11' END, '', "
        "      '010)' || CAST(1000 + CAST(FLOOR(:k / 10000) AS INTEGER) AS VARCHAR(6)) || '-' "
        "        || LPAD(CAST(MOD(:k, 10000) AS VARCHAR(4)), 4, '0'), "
        "      SUBSTRING(:fam FROM MOD(:k, 16) + 1 FOR 1) || SUBSTRING(:giv FROM MOD(CAST(FLOOR(:k / 16) AS INTEGER), 16) + 1 FOR 1) "
        "        || SUBSTRING(:giv FROM MOD(CAST(FLOOR(:k / 256) AS INTEGER), 16) + 1 FOR 1), "
        "      CASE WHEN MOD(:k, 4) = 0 THEN '%12' ELSE '%13' END, :s, :e, '', "
        "      CASE MOD(:i, 3) WHEN 0 THEN '%14' ELSE '%15' END, '%16', "
        "      '240101:000000:' || LPAD(CAST(:k AS VARCHAR(6)), 6, '0'), ''); "
        "    i = i + 1; "
        "  END "
        "END")
        .arg(family, given).arg(kCalls).arg(kContacts).arg(base).arg(kDays)
        .arg(U("걸기"), U("일반"), U("수신"), U("부재"), U("통화"), U("가온무역"), U("한빛상사"), U("상담원"), U("관리자"),
             U("상담 내용"));
    db.transaction();
    QSqlQuery b(db);
    if (!b.exec(block))
        qFatal("filling the calls failed: %s", qUtf8Printable(b.lastError().text()));
    db.commit();
}

struct Fixture
{
    BenchDatabase db;
    QString bareName = QStringLiteral("bench-calllog-bare");
};
Fixture *fixture = nullptr;

void Setup()
{
    fixture = new Fixture;
    // The calls lie around today, so a kept copy serves the day it was made.
    const QString kept = QStringLiteral("bench_calllog_filled_%1.fdb").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    fixture->db = OpenFilledBenchDatabase(kept, Fill, [](QSqlDatabase db) {
        return CountIs(db, QStringLiteral("SELECT COUNT(*) FROM CTI"), kCalls) &&
               CountIs(db, QStringLiteral("SELECT COUNT(*) FROM ADDR"), kContacts);
    });
    OpenTestDatabase(fixture->db.path, fixture->bareName);
}

void Teardown()
{
    if (!fixture)
        return;
    DropConnection(fixture->bareName);
    fixture->db.dm.reset();
    delete fixture;
    fixture = nullptr;
}

// The search panel as the user sets it before "검색".
using Setter = std::function<void(TfrmCtiLog &)>;

void Today(TfrmCtiLog &w)
{
    // As the window opens by default; said here since a closed window keeps its start day.
    w.dtpStart->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0, 0)));
}

void Month(TfrmCtiLog &w)
{
    w.dtpStart->setDateTime(QDateTime(QDate::currentDate().addMonths(-1), QTime(0, 0, 0)));
}

void NameInMonth(TfrmCtiLog &w)
{
    Month(w);
    w.edName->setText(U("김민"));
}

std::unique_ptr<TfrmCtiLog> OpenWindow()
{
    auto w = std::make_unique<TfrmCtiLog>();
    w->resize(1280, 760);
    w->show();
    // The window is exposed, and so painted, once its events are handled, as the event loop
    // would do right after the show.
    QCoreApplication::processEvents();
    w->rdgLog->viewport()->repaint();
    return w;
}

// The window opens on the start day the last one closed with; the opening case starts
// every window on today, as the first opening of the day does, whichever case ran before.
void StartNextWindowToday()
{
    Dm->UserSettings.seek_cti_startdate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    SaveSeekStartDates(Dm->UserSettings);
}

void RunWindow(benchmark::State &state, const Setter &set, bool opening)
{
    std::unique_ptr<TfrmCtiLog> shared = opening ? nullptr : OpenWindow();
    int count = 0;
    for (auto _ : state) {
        if (opening) {
            state.PauseTiming();
            StartNextWindowToday();
            state.ResumeTiming();
            auto w = OpenWindow();
            state.PauseTiming();
            count = w->fqrLog->RecordCount();
            if (w->dtpStart->date() != QDate::currentDate())
                state.SkipWithError("the window did not open on today");
            w.reset();
            state.ResumeTiming();
            continue;
        }
        state.PauseTiming();
        shared->bcmdClearClick();
        set(*shared);
        state.ResumeTiming();
        shared->bcmdSeekClick();
        shared->rdgLog->viewport()->repaint();
        count = shared->fqrLog->RecordCount();
    }
    state.counters["rows_counted"] = count;
}

void RunBare(benchmark::State &state, const Setter &set)
{
    // The condition the window builds for the same controls.
    auto w = OpenWindow();
    w->bcmdClearClick();
    set(*w);
    w->bcmdSeekClick();
    const SqlCondition c = w->CallLogFilterNow;
    const int pageSize = w->fqrLog->PageSize();
    const int shown = w->fqrLog->RecordCount();
    w.reset();
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    int count = 0;
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q(bare);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT FIRST %1 * FROM CTI WHERE (").arg(pageSize) + c.where +
                  QStringLiteral(") ORDER BY CSTIME DESC NULLS LAST, RSTIME DESC NULLS LAST, OID DESC NULLS LAST"));
        for (const QVariant &v : c.values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("bare statement failed: %s", qUtf8Printable(q.lastError().text()));
        rows = 0;
        while (q.next())
            ++rows;
        count = rows;
        if (rows < pageSize)
            continue;
        QSqlQuery n(bare);
        n.setForwardOnly(true);
        n.prepare(QStringLiteral("SELECT COUNT(*) FROM CTI WHERE (") + c.where + QLatin1Char(')'));
        for (const QVariant &v : c.values)
            n.addBindValue(v);
        if (!n.exec() || !n.next())
            qFatal("bare count failed: %s", qUtf8Printable(n.lastError().text()));
        count = n.value(0).toInt();
    }
    state.counters["rows_counted"] = count;
    state.counters["rows_fetched"] = rows;
    if (count != shown)
        state.SkipWithError("the bare statement counts other rows than the window");
}

void BM_Window_OpenToday(benchmark::State &state)
{
    RunWindow(state, Today, true);
}
BENCHMARK(BM_Window_OpenToday)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Bare_Today(benchmark::State &state)
{
    RunBare(state, Today);
}
BENCHMARK(BM_Bare_Today)->Unit(benchmark::kMillisecond)->Iterations(10);

#define WINDOW_AND_BARE(name, setter)                                                                                 \
    void BM_Window_##name(benchmark::State &state) { RunWindow(state, setter, false); }                              \
    BENCHMARK(BM_Window_##name)->Unit(benchmark::kMillisecond)->Iterations(10);                                       \
    void BM_Bare_##name(benchmark::State &state) { RunBare(state, setter); }                                          \
    BENCHMARK(BM_Bare_##name)->Unit(benchmark::kMillisecond)->Iterations(10);

// After the month is listed, five pages up from the newest one a page at a time, as the user
// scrolls back through the list (the grid repainted after each).
void BM_Scroll_MonthFivePagesUp(benchmark::State &state)
{
    auto w = OpenWindow();
    for (auto _ : state) {
        state.PauseTiming();
        w->bcmdClearClick();
        Month(*w);
        w->bcmdSeekClick();
        w->rdgLog->viewport()->repaint();
        state.ResumeTiming();
        const int last = w->fqrLog->RecordCount() - 1;
        for (int page = 1; page <= 5; ++page) {
            w->rdgLog->scrollTo(w->model->index(std::max(0, last - page * w->fqrLog->PageSize()), 0));
            w->rdgLog->viewport()->repaint();
        }
    }
    state.counters["pages_in_memory"] = w->fqrLog->PagesInMemory();
}
BENCHMARK(BM_Scroll_MonthFivePagesUp)->Unit(benchmark::kMillisecond)->Iterations(10);

WINDOW_AND_BARE(SearchToday, Today)
WINDOW_AND_BARE(Month, Month)
WINDOW_AND_BARE(NameInMonth, NameInMonth)

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, Setup, Teardown);
}
