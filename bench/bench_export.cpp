// The spreadsheet export of 100,000 contacts from the contact list's grid, in both modes,
// with the peak memory of the process while it runs; beside it the bare walk of the same
// select, fetched and thrown away. The worksheet holds at most 65,535 data rows, so its run
// takes the first 60,000 contacts.
#include "BenchSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/ui/Undatatoexcel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <memory>

namespace {

constexpr int kContacts = 100000;

struct Fixture
{
    std::unique_ptr<TempProgramFolder> folder;
    QSqlDatabase db;
    std::unique_ptr<SqlDataSet> dataSet;
    std::unique_ptr<DataSetModel> model;
    std::unique_ptr<QTableView> grid;
};

Fixture *Setup()
{
    // Left to the end of the process on purpose: the connection must not outlive the
    // Firebird client during static destruction.
    static Fixture *f = [] {
        EnsureBenchApp();
        auto *s = new Fixture;
        s->folder = std::make_unique<TempProgramFolder>();
        const QString path = CopyEmptyDatabase(s->folder->Path());
        s->db = OpenTestDatabase(path, "bench-export");
        QSqlQuery q(s->db);
        // The rows are made by the server, so the set-up does not dominate the run.
        if (!q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                                   "INSERT INTO ADDR (OID, NAME, OFFICE, HPHONE, EXT1M, CASHPOINT, MEMO) VALUES ("
                                   "LPAD(:i, 20, '0'), '홍길동' || :i, '한빛상사 <본점> & 지점', '010)1234-5678', :i, :i / 3.0, "
                                   "'메모 ' || :i); i = i + 1; END END")
                        .arg(kContacts)))
            qFatal("insert failed: %s", qUtf8Printable(q.lastError().text()));
        s->db.commit();
        s->dataSet = std::make_unique<SqlDataSet>(s->db, s->db, "ADDR");
        s->model = std::make_unique<DataSetModel>(s->dataSet.get());
        s->model->SetColumns({{"NAME", "이름"}, {"OFFICE", "회사"}, {"HPHONE", "휴대폰"}, {"EXT1M", "금액"},
                              {"CASHPOINT", "점수"}, {"MEMO", "메모"}});
        s->grid = std::make_unique<QTableView>();
        s->grid->setModel(s->model.get());
        return s;
    }();
    return f;
}

void Select(int rows)
{
    Fixture *f = Setup();
    f->dataSet->Close();
    f->dataSet->SetSelectSql(QStringLiteral("SELECT FIRST %1 * FROM ADDR ORDER BY OID").arg(rows));
    if (!f->dataSet->Open())
        qFatal("open failed");
}

// Peak resident memory since the last reset, in MB.
double PeakMb()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}
void ResetPeak()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void Export(benchmark::State &state, bool biff)
{
    const int rows = biff ? 60000 : kContacts;
    Select(rows);
    const QString path = Setup()->folder->File(biff ? "excel_temp.xls" : "excel_temp.htm");
    for (auto _ : state) {
        ResetPeak();
        auto source = ExcelSourceOfGrid(Setup()->grid.get());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ExcelExportOptions options;
        options.title = QString::fromUtf8("주소 리스트");
        options.memo = true;
        QString error;
        const bool ok = biff ? ExcelBiffFile(file, *source, options, &error) : ExcelHtmlFile(file, *source, options, &error);
        if (!ok)
            state.SkipWithError(qPrintable(error));
        state.counters["peak_MB"] = PeakMb();
        state.counters["file_MB"] = double(file.size()) / (1024 * 1024);
    }
    state.counters["rows"] = rows;
}

void BM_ExportHtml(benchmark::State &state)
{
    Export(state, false);
}
void BM_ExportBiff(benchmark::State &state)
{
    Export(state, true);
}

void BM_BareWalk(benchmark::State &state)
{
    Setup();
    for (auto _ : state) {
        ResetPeak();
        QSqlQuery q(Setup()->db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT FIRST %1 * FROM ADDR ORDER BY OID").arg(kContacts));
        qint64 n = 0;
        while (q.next()) {
            for (int c = 0; c < 6; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++n;
        }
        state.counters["rows"] = double(n);
        state.counters["peak_MB"] = PeakMb();
    }
}

} // namespace

BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportBiff)->Unit(benchmark::kMillisecond)->Iterations(2);
