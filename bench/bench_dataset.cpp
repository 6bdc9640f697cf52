// Rows per second that the dataset layer writes into ADDR, each row its own posted
// transaction as a form saves it, on a fresh copy of the empty database (embedded engine,
// forced writes as delivered), beside the bare bound insert of the same rows, each committed
// on its own. Then a call log of a million rows: opened windowed and walked, beside one bare
// forward-only walk of the same rows; each with its own peak memory.
#include "BenchSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Unrecordoid.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

// With forced writes every commit waits for the disk: a hundred thousand rows take an hour
// or more on a slow disk; the small run gives the same rate in minutes.
constexpr int kAppendRowsQuick = 2000;
constexpr int kAppendRows = 100000;

// The values of row i, as both append cases write them.
struct AddrRow
{
    QString name, office, hphone, tel1, add11;
};
AddrRow RowOf(int i)
{
    return {QString::fromUtf8("홍길동%1").arg(i), QString::fromUtf8("한국상사"),
            QStringLiteral("010)%1-%2").arg(1000 + i % 9000).arg(i % 10000, 4, 10, QChar('0')),
            QStringLiteral("02)555-%1").arg(i % 10000, 4, 10, QChar('0')), QString::fromUtf8("서울시 중구 세종대로 %1").arg(i)};
}

// A fresh copy of the empty database with a read and an update connection, made and taken
// away outside the timing.
struct FreshDatabase
{
    std::unique_ptr<TempProgramFolder> folder = MakeBenchFolder();
    QString path = CopyEmptyDatabase(folder->Path());
    QSqlDatabase read;
    QSqlDatabase update;
    FreshDatabase()
    {
        KeepDeliveredWrites(path);
        read = OpenTestDatabase(path, "bench-read");
        update = OpenTestDatabase(path, "bench-update");
    }
    ~FreshDatabase()
    {
        read = QSqlDatabase();
        update = QSqlDatabase();
        DropConnection("bench-read");
        DropConnection("bench-update");
    }
    int Count()
    {
        QSqlQuery q(read);
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM ADDR")) && q.next() ? q.value(0).toInt() : -1;
    }
};

void ReportRate(benchmark::State &state, int rows, double seconds, int written)
{
    state.counters["rows_per_second"] = seconds > 0 ? rows / seconds : 0;
    if (written != rows)
        state.SkipWithError("the table does not hold the rows written");
}

void BM_AppendAddrRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<FreshDatabase>();
        SqlDataSet ds(db->read, db->update, "ADDR");
        ds.SetSelectSql("SELECT OID, USERID, NAME, OFFICE, HPHONE, TEL1, ADD11, MEMO FROM ADDR WHERE 1 = 0");
        ds.Open();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < rows; ++i) {
            const AddrRow r = RowOf(i);
            ds.Append();
            ds.SetValue("OID", NewRecordOid());
            ds.SetValue("USERID", "admin");
            ds.SetValue("NAME", r.name);
            ds.SetValue("OFFICE", r.office);
            ds.SetValue("HPHONE", r.hphone);
            ds.SetValue("TEL1", r.tel1);
            ds.SetValue("ADD11", r.add11);
            if (!ds.Post()) {
                state.SkipWithError(ds.LastError().toUtf8().constData());
                break;
            }
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        ds.Close();
        ReportRate(state, rows, seconds, db->Count());
        db.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendAddrRows)->Arg(kAppendRowsQuick)->Arg(kAppendRows)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same rows by one prepared insert, each row committed on its own.
void BM_BareAppendAddrRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<FreshDatabase>();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        QSqlQuery q(db->update);
        q.prepare("INSERT INTO ADDR (OID, USERID, NAME, OFFICE, HPHONE, TEL1, ADD11) VALUES (?, 'admin', ?, ?, ?, ?, ?)");
        for (int i = 0; i < rows; ++i) {
            const AddrRow r = RowOf(i);
            for (const QVariant &v : QVariantList{NewRecordOid(), r.name, r.office, r.hphone, r.tel1, r.add11})
                q.addBindValue(v);
            if (!q.exec()) {
                state.SkipWithError(q.lastError().text().toUtf8().constData());
                break;
            }
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        q.finish();
        ReportRate(state, rows, seconds, db->Count());
        db.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareAppendAddrRows)->Arg(kAppendRowsQuick)->Arg(kAppendRows)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A call log of a million rows, made once for the benchmarks below by one statement on the
// server while the file skips its flushes, and taken down by main.
struct MillionCallRows
{
    std::unique_ptr<TempProgramFolder> folder = MakeBenchFolder();
    QString path;
    QSqlDatabase read;
    QSqlDatabase update;
    MillionCallRows()
    {
        path = CopyEmptyDatabase(folder->Path());
        WriteWithoutFlush(path);
        {
            QSqlDatabase fill = OpenTestDatabase(path, "bench-cti-fill");
            QSqlQuery q(fill);
            if (!q.exec(QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 1000000) DO BEGIN "
                    "INSERT INTO CTI (OID, SUBAL, NAME, TELNO, CSTIME, CETIME, CTIMES, DOC) VALUES ("
                    "LPAD(:i, 9, '0'), 'IN', 'caller ' || MOD(:i, 5000), '010' || LPAD(MOD(:i, 99991), 8, '0'), "
                    "'2026-01-01 00:00:00', '2026-01-01 00:01:00', MOD(:i, 600), 'consultation ' || :i); "
                    "i = i + 1; END END")))
                qFatal("filling the calls failed: %s", qUtf8Printable(q.lastError().text()));
        }
        DropConnection("bench-cti-fill");
        KeepDeliveredWrites(path);
        read = OpenTestDatabase(path, "bench-cti-read");
        update = OpenTestDatabase(path, "bench-cti-update");
    }
    ~MillionCallRows()
    {
        read = QSqlDatabase();
        update = QSqlDatabase();
        DropConnection("bench-cti-read");
        DropConnection("bench-cti-update");
    }
};
std::unique_ptr<MillionCallRows> millionRows;

MillionCallRows &Million()
{
    if (!millionRows)
        millionRows = std::make_unique<MillionCallRows>();
    return *millionRows;
}

// Opening the million-row call log windowed, its first page, scrolling a page at a time to
// the end, and the last row by a jump.
void BM_WindowedCallLogMillionRows(benchmark::State &state)
{
    MillionCallRows &fixture = Million();
    for (auto _ : state) {
        const CasePeak peak;
        SqlDataSet log(fixture.read, fixture.update, QStringLiteral("CTI"));
        log.SetWindowedSelect({QStringLiteral("*"), QString(), {}, {}});
        DataSetModel model(&log);
        QElapsedTimer clock;
        clock.start();
        log.Open();
        state.counters["open_ms"] = double(clock.restart());
        model.data(model.index(0, 0));
        state.counters["first_page_ms"] = double(clock.restart());
        for (int row = 0; row < model.rowCount(); row += log.PageSize())
            benchmark::DoNotOptimize(model.data(model.index(row, 0)));
        state.counters["scroll_to_end_ms"] = double(clock.restart());
        state.counters["rows"] = model.rowCount();
        log.Close();
        log.Open();
        clock.restart();
        log.Last();
        state.counters["jump_to_last_ms"] = double(clock.restart());
        peak.Report(state);
    }
}
BENCHMARK(BM_WindowedCallLogMillionRows)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The bare baseline: one forward-only query walking the same million rows, nothing kept.
void BM_RawScanCallLogMillionRows(benchmark::State &state)
{
    MillionCallRows &fixture = Million();
    for (auto _ : state) {
        const CasePeak peak;
        QSqlQuery q(fixture.read);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT * FROM CTI ORDER BY OID")))
            qFatal("scan failed: %s", qUtf8Printable(q.lastError().text()));
        int rows = 0;
        while (q.next())
            ++rows;
        state.counters["rows"] = rows;
        peak.Report(state);
    }
}
BENCHMARK(BM_RawScanCallLogMillionRows)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, {}, [] { millionRows.reset(); });
}
