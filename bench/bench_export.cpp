// The spreadsheet export of the contact list's grid in both modes, from the rows in the
// database to the file on disk: the grid's select opened, then the export written; with the
// peak memory of each case. The web page takes 100,000 contacts; the worksheet holds at most
// 65,535 data rows, so its case takes the first 60,000. Beside each, the bare walk of the
// same rows: the same six columns of the same select, fetched forward-only and written as
// tab-separated text, the least an export can do.
#include "BenchSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/ui/Undatatoexcel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <memory>

namespace {

constexpr int kContacts = 100000;
constexpr int kWorksheetRows = 60000;

const char *const kColumns[][2] = {{"NAME", "이름"}, {"OFFICE", "회사"}, {"HPHONE", "휴대폰"},
                                   {"EXT1M", "금액"}, {"CASHPOINT", "점수"}, {"MEMO", "메모"}};
constexpr int kColumnCount = 6;

struct Fixture
{
    std::unique_ptr<TempProgramFolder> folder;
    QString connection = QStringLiteral("bench-export");
    std::unique_ptr<SqlDataSet> dataSet;
    std::unique_ptr<DataSetModel> model;
    std::unique_ptr<QTableView> grid;
};
Fixture *fixture = nullptr;

void Setup()
{
    fixture = new Fixture;
    fixture->folder = MakeBenchFolder();
    const QString path = CopyEmptyDatabase(fixture->folder->Path());
    WriteWithoutFlush(path);
    {
        // The rows are made by the server, so the set-up does not dominate the run.
        QSqlDatabase db = OpenTestDatabase(path, fixture->connection);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                                   "INSERT INTO ADDR (OID, NAME, OFFICE, HPHONE, EXT1M, CASHPOINT, MEMO) VALUES ("
                                   "LPAD(:i, 20, '0'), '홍길동' || :i, '한빛상사 <본점> & 지점', '010)1234-5678', :i, :i / 3.0, "
                                   "'메모 ' || :i); i = i + 1; END END")
                        .arg(kContacts)))
            qFatal("insert failed: %s", qUtf8Printable(q.lastError().text()));
        db.commit();
    }
    DropConnection(fixture->connection);
    KeepDeliveredWrites(path);
    QSqlDatabase db = OpenTestDatabase(path, fixture->connection);
    fixture->dataSet = std::make_unique<SqlDataSet>(db, db, "ADDR");
    fixture->model = std::make_unique<DataSetModel>(fixture->dataSet.get());
    QList<DataSetModel::Column> columns;
    for (const auto &c : kColumns)
        columns.append({QString::fromUtf8(c[0]), QString::fromUtf8(c[1])});
    fixture->model->SetColumns(columns);
    fixture->grid = std::make_unique<QTableView>();
    fixture->grid->setModel(fixture->model.get());
}

void Teardown()
{
    if (!fixture)
        return;
    fixture->grid.reset();
    fixture->model.reset();
    fixture->dataSet.reset();
    DropConnection(fixture->connection);
    delete fixture;
    fixture = nullptr;
}

QString SelectOf(int rows, const QString &columns)
{
    return QStringLiteral("SELECT FIRST %1 %2 FROM ADDR ORDER BY OID").arg(rows).arg(columns);
}

void Export(benchmark::State &state, bool biff)
{
    const int rows = biff ? kWorksheetRows : kContacts;
    const QString path = fixture->folder->File(biff ? "excel_temp.xls" : "excel_temp.htm");
    double openMs = 0;
    for (auto _ : state) {
        const CasePeak peak;
        QElapsedTimer opening;
        opening.start();
        fixture->dataSet->Close();
        fixture->dataSet->SetSelectSql(SelectOf(rows, QStringLiteral("*")));
        if (!fixture->dataSet->Open())
            qFatal("open failed");
        openMs += double(opening.nsecsElapsed()) / 1e6;
        auto source = ExcelSourceOfGrid(fixture->grid.get());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qUtf8Printable(path));
        ExcelExportOptions options;
        options.title = QString::fromUtf8("주소 리스트");
        options.memo = true;
        QString error;
        const bool ok = biff ? ExcelBiffFile(file, *source, options, &error) : ExcelHtmlFile(file, *source, options, &error);
        file.close();
        if (!ok)
            state.SkipWithError(qPrintable(error));
        peak.Report(state);
        state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    }
    fixture->dataSet->Close();
    QFile::remove(path);
    state.counters["rows"] = rows;
    state.counters["open_ms"] = openMs / double(state.iterations());
}

void BM_ExportHtml(benchmark::State &state)
{
    Export(state, false);
}
void BM_ExportBiff(benchmark::State &state)
{
    Export(state, true);
}

// The bare walk of the first `rows` contacts.
void BM_BareWalk(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QStringList names;
    for (const auto &c : kColumns)
        names << QString::fromUtf8(c[0]);
    const QString sql = SelectOf(rows, names.join(QStringLiteral(", ")));
    const QString path = fixture->folder->File("bare_walk.txt");
    QSqlDatabase db = QSqlDatabase::database(fixture->connection);
    qint64 n = 0;
    for (auto _ : state) {
        const CasePeak peak;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qUtf8Printable(path));
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            qFatal("bare walk failed: %s", qUtf8Printable(q.lastError().text()));
        n = 0;
        QByteArray line;
        while (q.next()) {
            line.clear();
            for (int c = 0; c < kColumnCount; ++c) {
                if (c)
                    line += '\t';
                line += q.value(c).toString().toUtf8();
            }
            line += '\n';
            file.write(line);
            ++n;
        }
        file.close();
        peak.Report(state);
        state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    }
    QFile::remove(path);
    state.counters["rows"] = double(n);
    if (n != rows)
        state.SkipWithError("the walk read other rows than the export");
}

} // namespace

BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_BareWalk)->Arg(kContacts)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ExportBiff)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_BareWalk)->Arg(kWorksheetRows)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, Setup, Teardown);
}
