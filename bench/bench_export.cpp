// The spreadsheet export of the contact list's grid in both modes, from the open list to the
// file on disk, with the memory the export itself takes. The list is opened first, as the
// window holds it when the user asks for the export (the whole book read a page at a time,
// a part of it read at once), and each case reports its peak growth above that. The web page
// takes 100,000 contacts; the worksheet holds at most 65,535 data rows, so its case takes the
// first 60,000. Before each, at the same point (the same list open), the bare walk of the
// same select: fetched forward-only and its grid columns written as tab-separated text, the
// least an export can do. The export's case reports its growth beside the walk's
// ("growth_vs_walk").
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
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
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

// The list's select opened on the grid's data set for `rows` rows, as the window holds it
// when the export is asked for; the milliseconds it took, 0 when it was open already.
double OpenList(int rows)
{
    static int open = -1;
    if (open == rows)
        return 0;
    QElapsedTimer opening;
    opening.start();
    fixture->dataSet->Close();
    // The whole book is read by the window a page at a time as the grid shows it; a part of
    // it (a search, a start limit) is read at once.
    if (rows == kContacts) {
        WindowedSelect select;
        select.order = {SortField{QStringLiteral("OID")}};
        fixture->dataSet->SetWindowedSelect(select);
    } else {
        fixture->dataSet->SetSelectSql(SelectOf(rows, QStringLiteral("*")));
    }
    if (!fixture->dataSet->Open())
        qFatal("open failed");
    open = rows;
    return double(opening.nsecsElapsed()) / 1e6;
}

// The walk's peak growth by its number of rows, for the export of the same rows after it.
QMap<int, double> walkGrowth;

void Export(benchmark::State &state, bool biff)
{
    const int rows = biff ? kWorksheetRows : kContacts;
    const QString path = fixture->folder->File(biff ? "excel_temp.xls" : "excel_temp.htm");
    state.counters["open_ms"] = OpenList(rows);
    state.counters["list_MB"] = ResidentMb();
    double growth = 0;
    for (auto _ : state) {
        const CasePeak peak;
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
        source.reset();
        if (!ok)
            state.SkipWithError(qPrintable(error));
        peak.Report(state);
        growth = std::max(growth, peak.GrowthMb());
        state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    }
    QFile::remove(path);
    state.counters["rows"] = rows;
    if (walkGrowth.value(rows) > 0)
        state.counters["growth_vs_walk"] = growth / walkGrowth.value(rows);
}

void BM_ExportHtml(benchmark::State &state)
{
    Export(state, false);
}
void BM_ExportBiff(benchmark::State &state)
{
    Export(state, true);
}

// The bare walk of the first `rows` contacts, with the list of as many rows open.
void BM_BareWalk(benchmark::State &state)
{
    const int rows = int(state.range(0));
    state.counters["open_ms"] = OpenList(rows);
    state.counters["list_MB"] = ResidentMb();
    QStringList names;
    for (const auto &c : kColumns)
        names << QString::fromUtf8(c[0]);
    const QString sql = fixture->dataSet->SelectSql();
    const QString path = fixture->folder->File("bare_walk.txt");
    QSqlDatabase db = fixture->dataSet->ReadDatabase();
    qint64 n = 0;
    double growth = 0;
    for (auto _ : state) {
        const CasePeak peak;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qUtf8Printable(path));
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            qFatal("bare walk failed: %s", qUtf8Printable(q.lastError().text()));
        QList<int> indexes;
        for (const QString &name : names)
            indexes.append(q.record().indexOf(name));
        n = 0;
        QByteArray line;
        while (q.next()) {
            line.clear();
            for (int c = 0; c < kColumnCount; ++c) {
                if (c)
                    line += '\t';
                line += q.value(indexes[c]).toString().toUtf8();
            }
            line += '\n';
            file.write(line);
            ++n;
        }
        q.finish();
        file.close();
        peak.Report(state);
        growth = std::max(growth, peak.GrowthMb());
        state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    }
    QFile::remove(path);
    walkGrowth[rows] = growth;
    state.counters["rows"] = double(n);
    if (n != rows)
        state.SkipWithError("the walk read other rows than the export");
}

} // namespace

BENCHMARK(BM_BareWalk)->Arg(kContacts)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_BareWalk)->Arg(kWorksheetRows)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ExportBiff)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, Setup, Teardown);
}
