// Rows per second that the dataset layer writes into ADDR, each row its own posted
// transaction as a form saves it, on a fresh copy of the empty database (embedded engine).
#include "TestSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Unrecordoid.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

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

} // namespace
