// Rows per second that the dataset layer writes into ADDR, each row its own posted
// transaction as a form saves it, on a fresh copy of the empty database (embedded engine).
#include "TestSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Unrecordoid.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include "core/data/Undatasetmodel.h"

namespace {

void BM_AppendAddrRows(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);

    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TempProgramFolder folder;
        const QString path = CopyEmptyDatabase(folder.Path());
        QSqlDatabase read = OpenTestDatabase(path, "bench-read");
        QSqlDatabase update = OpenTestDatabase(path, "bench-update");
        SqlDataSet ds(read, update, "ADDR");
        ds.SetSelectSql("SELECT OID, USERID, NAME, OFFICE, HPHONE, TEL1, ADD11, MEMO FROM ADDR WHERE 1 = 0");
        ds.Open();
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i) {
            ds.Append();
            ds.SetValue("OID", NewRecordOid());
            ds.SetValue("USERID", "admin");
            ds.SetValue("NAME", QString::fromUtf8("홍길동%1").arg(i));
            ds.SetValue("OFFICE", QString::fromUtf8("한국상사"));
            ds.SetValue("HPHONE", QStringLiteral("010)%1-%2").arg(1000 + i % 9000).arg(i % 10000, 4, 10, QChar('0')));
            ds.SetValue("TEL1", QStringLiteral("02)555-%1").arg(i % 10000, 4, 10, QChar('0')));
            ds.SetValue("ADD11", QString::fromUtf8("서울시 중구 세종대로 %1").arg(i));
            if (!ds.Post()) {
                state.SkipWithError(ds.LastError().toUtf8().constData());
                break;
            }
        }
        state.PauseTiming();
        ds.Close();
        read.close();
        update.close();
        state.ResumeTiming();
    }
    state.counters["rows_per_second"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendAddrRows)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

qint64 PeakResidentKb()
{
    return ProcessStatusKb("VmHWM");
}

// A call log of a million rows, made once for the benchmarks below by one statement on the
// server.
struct MillionCallRows
{
    TempProgramFolder folder;
    QString path;
    QSqlDatabase read;
    QSqlDatabase update;
    MillionCallRows()
    {
        EnsureApp();
        path = CopyEmptyDatabase(folder.Path());
        read = OpenTestDatabase(path, "bench-cti-read");
        update = OpenTestDatabase(path, "bench-cti-update");
        QSqlQuery q(update);
        q.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 1000000) DO BEGIN "
            "INSERT INTO CTI (OID, SUBAL, NAME, TELNO, CSTIME, CETIME, CTIMES, DOC) VALUES ("
            "LPAD(:i, 9, '0'), 'IN', 'caller ' || MOD(:i, 5000), '010' || LPAD(MOD(:i, 99991), 8, '0'), "
            "'2026-01-01 00:00:00', '2026-01-01 00:01:00', MOD(:i, 600), 'consultation ' || :i); "
            "i = i + 1; END END"));
    }
    static MillionCallRows &Get()
    {
        static MillionCallRows rows;
        return rows;
    }
};

// Opening the million-row call log windowed, its first page, scrolling a page at a time to
// the end, and the last row by a jump; the peak resident size of the process.
void BM_WindowedCallLogMillionRows(benchmark::State &state)
{
    MillionCallRows &fixture = MillionCallRows::Get();
    for (auto _ : state) {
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
        log.Close();
        log.Open();
        clock.restart();
        log.Last();
        state.counters["jump_to_last_ms"] = double(clock.restart());
    }
    state.counters["peak_rss_mb"] = double(PeakResidentKb()) / 1024.0;
}
BENCHMARK(BM_WindowedCallLogMillionRows)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The bare baseline: one forward-only query walking the same million rows, nothing kept.
void BM_RawScanCallLogMillionRows(benchmark::State &state)
{
    MillionCallRows &fixture = MillionCallRows::Get();
    for (auto _ : state) {
        QSqlQuery q(fixture.read);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM CTI ORDER BY OID"));
        int rows = 0;
        while (q.next())
            ++rows;
        state.counters["rows"] = rows;
    }
    state.counters["peak_rss_mb"] = double(PeakResidentKb()) / 1024.0;
}
BENCHMARK(BM_RawScanCallLogMillionRows)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
