// The contact list on 100,000 contacts (TARNWICK_BENCH_CONTACTS sets another number, such as
// 1000000; embedded engine, a copy of the empty database filled once and kept, forced writes
// and settings as delivered: the start tab lists every row, sorted by name): opening the list
// to its first screen, a quick search by name, a quick search by phone digits, and the index
// tabs ㄱ and ㅎ. Each is timed as the user waits for it: until its first rows are on the
// screen (a paged list shows its first page while the server counts on the side; the count
// is timed on its own: OpenListCountShown, beside the bare count BareCountAllRows).
//
// Beside each, on a connection of its own, the bare statements of the same rows, read as the
// list reads them (a paged list exactly its first page's statement, a search every row):
// the rows statement the list sends ("Bare_"), and the plain statement without the search
// keys and the tab index, as a search by the condition alone costs ("Plain_"). Memory is the resident size
// after scrolling the grid to the last row, beside the size of the process before any list.
#include "ListBare.h"

#include "contacts/Uneditdata.h"
#include "contacts/Unlistdata.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/ui/Undbedit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

const int kContacts = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TARNWICK_BENCH_CONTACTS", &ok);
    return ok && n > 0 ? n : 100000;
}();
constexpr int kTabG = 2;         // ㄱ
constexpr int kTabH = 15;        // ㅎ

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

void InsertContacts(QSqlDatabase db, int count)
{
    static const char *family[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임", "한", "오", "서", "신", "권", "황"};
    static const char *given[] = {"민", "서", "지", "현", "수", "영", "준", "하", "은", "도", "윤", "예", "진", "우", "연", "아"};
    static const char *offices[] = {"한빛상사", "가온무역", "다솜전자", "KIM & Partners", "", "서울의원", "미래건설", ""};
    QRandomGenerator random(20240301);
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, USERLV, SELEC, NAME, OFFICE, HPHONE, TEL1, CONCERN1, "
              "BIRTHDAY, SEX, WDATE, EDATE, PRN_ADR, ADD11) VALUES (?, 'admin', 'HQ', '5', '  ', ?, ?, ?, ?, ?, ?, ?, "
              "'2024-01-01', '2024-01-01', ?, ?)");
    for (int i = 0; i < count; ++i) {
        const QString name = U(family[random.bounded(16)]) + U(given[random.bounded(16)]) + U(given[random.bounded(16)]);
        q.addBindValue(QStringLiteral("240101:%1:%2").arg(i / 1000000, 6, 10, QChar('0')).arg(i % 1000000, 6, 10, QChar('0')));
        q.addBindValue(name);
        q.addBindValue(U(offices[random.bounded(8)]));
        q.addBindValue(QStringLiteral("010)%1-%2").arg(random.bounded(1000, 10000)).arg(random.bounded(0, 10000), 4, 10, QChar('0')));
        q.addBindValue(QStringLiteral("  02)%1-%2").arg(random.bounded(100, 1000)).arg(random.bounded(0, 10000), 4, 10, QChar('0')));
        q.addBindValue(i % 3 == 0 ? U("고객") : U("거래처"));
        q.addBindValue(QStringLiteral("19%1-%2-%3").arg(random.bounded(40, 100)).arg(random.bounded(1, 13), 2, 10, QChar('0')).arg(random.bounded(1, 29), 2, 10, QChar('0')));
        q.addBindValue(i % 2 ? QStringLiteral("+") : QStringLiteral("-"));
        q.addBindValue(U("집"));
        q.addBindValue(U("서울시 중구 세종대로 %1").arg(i));
        if (!q.exec())
            qFatal("insert failed: %s", qUtf8Printable(q.lastError().text()));
    }
    db.commit();
}

// Everything the benchmarks share; made by main before the benchmarks run and taken down
// by main, in order, before the database client goes away.
struct Fixture
{
    BenchDatabase program;
    QString bareName = QStringLiteral("bench-bare");
    std::unique_ptr<TfrmListdata> list; // the open list the search and tab benchmarks use
    double processMb = 0;               // before any list was opened
};
Fixture *fixture = nullptr;

void Setup()
{
    fixture = new Fixture;
    Fixture &s = *fixture;
    s.program = OpenFilledBenchDatabase(
        kContacts == 100000 ? QStringLiteral("bench_contactlist_filled.fdb")
                            : QStringLiteral("bench_contactlist_filled_%1.fdb").arg(kContacts),
        [](QSqlDatabase db) { InsertContacts(db, kContacts); },
        [](QSqlDatabase db) { return CountIs(db, QStringLiteral("SELECT COUNT(*) FROM ADDR"), kContacts); });
    OpenTestDatabase(s.program.path, s.bareName);
    s.processMb = ResidentMb();
}

void Teardown()
{
    if (!fixture)
        return;
    fixture->list.reset();
    DropConnection(fixture->bareName);
    fixture->program.dm.reset();
    delete fixture;
    fixture = nullptr;
}

std::unique_ptr<TfrmListdata> OpenList()
{
    auto list = std::make_unique<TfrmListdata>();
    list->resize(1280, 760);
    list->show();
    return list;
}

TfrmListdata &SharedList()
{
    if (!fixture->list)
        fixture->list = OpenList();
    return *fixture->list;
}

// The actions, as the user starts them.
using Action = std::function<void(TfrmListdata &)>;

void SearchName(TfrmListdata &l)
{
    l.ClearQuickSearch();
    l.edName->setText(U("김민"));
    l.RunQuickSearch();
}

void SearchPhone(TfrmListdata &l)
{
    l.ClearQuickSearch();
    l.edTel->setText(QStringLiteral("5678"));
    l.RunQuickSearch();
}

Action Tab(int tab)
{
    return [tab](TfrmListdata &l) { l.tsIndex->setCurrentIndex(tab); };
}

// Before each timed run, untimed: the list shows all rows again, so every tab is a real switch.
void ShowAll(TfrmListdata &l)
{
    l.tsIndex->setCurrentIndex(kIndexTabAll);
}

void ReloadFirstScreen(TfrmListdata &l)
{
    l.RefreshList();
}

// Times one action on the shared list, until its first rows and its count are on the screen.
void RunList(benchmark::State &state, const Action &action)
{
    TfrmListdata &list = SharedList();
    for (auto _ : state) {
        state.PauseTiming();
        ShowAll(list);
        state.ResumeTiming();
        action(list);
        list.rdgData->viewport()->repaint();
    }
    state.counters["rows_counted"] = list.RecordCountShown();
    state.counters["pages_held"] = list.fqrData->IsWindowed() ? list.fqrData->PagesInMemory() : -1;
}

// The bare statements of the rows the action lists, read as the list reads them. With
// plain, the condition alone, without the search keys and the tab's index.
void RunBare(benchmark::State &state, const Action &action, bool plain)
{
    TfrmListdata &list = SharedList();
    action(list);
    const ListBareStatement statement = BareStatementOf(list, plain);
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    ListBareResult r;
    for (auto _ : state)
        r = RunBareStatement(bare, statement);
    state.counters["rows_fetched"] = r.fetched;
    state.counters["rows_counted"] = r.counted;
    const bool same = statement.paged ? r.fetched == std::min(statement.fetch, list.RecordCountShown())
                                      : r.counted == list.RecordCountShown();
    if (!same)
        state.SkipWithError("the bare statement reads other rows than the list");
    state.SetLabel(statement.Sql().simplified().left(100).toStdString());
}

void BM_MemoryAfterScrollingToTheEnd(benchmark::State &state);
// First, while the heap holds nothing of the other benchmarks.
BENCHMARK(BM_MemoryAfterScrollingToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenListFirstScreen(benchmark::State &state)
{
    int count = 0;
    for (auto _ : state) {
        auto list = OpenList();
        list->rdgData->viewport()->repaint();
        benchmark::DoNotOptimize(list.get());
        state.PauseTiming();
        count = list->RecordCountShown();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows_counted"] = count;
}
BENCHMARK(BM_OpenListFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first page's statement alone, as the list sends it when it opens on every row.
void BM_BareFirstPageAllRows(benchmark::State &state)
{
    auto list = OpenList();
    const ListBareStatement statement = BareStatementOf(*list, false);
    const int counted = list->RecordCountShown();
    list.reset();
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    ListBareResult r;
    for (auto _ : state)
        r = RunBareStatement(bare, statement);
    state.counters["rows_fetched"] = r.fetched;
    if (!statement.paged || r.fetched != std::min(statement.fetch, counted))
        state.SkipWithError("the list does not open on a first page");
    state.SetLabel(statement.Sql().simplified().left(100).toStdString());
}
BENCHMARK(BM_BareFirstPageAllRows)->Unit(benchmark::kMillisecond)->Iterations(10);

// Until the count is on the screen as well (the first screen, then the count from the side).
void BM_OpenListCountShown(benchmark::State &state)
{
    int count = 0;
    for (auto _ : state) {
        auto list = OpenList();
        list->rdgData->viewport()->repaint();
        if (!QTest::qWaitFor([&] { return !list->fqrData->CountPending(); }, 60000)) {
            state.SkipWithError("the count did not come within 60 s");
            break;
        }
        count = list->RecordCountShown();
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows_counted"] = count;
}
BENCHMARK(BM_OpenListCountShown)->Unit(benchmark::kMillisecond)->Iterations(10);

// The server's count of every row, on a connection of its own.
void BM_BareCountAllRows(benchmark::State &state)
{
    auto list = OpenList();
    const ListBareStatement statement = BareStatementOf(*list, false);
    list.reset();
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    int counted = 0;
    for (auto _ : state)
        counted = BareCount(bare, statement);
    state.counters["rows_counted"] = counted;
}
BENCHMARK(BM_BareCountAllRows)->Unit(benchmark::kMillisecond)->Iterations(10);

#define LIST_AND_BARE(name, action)                                                                                   \
    void BM_List_##name(benchmark::State &state) { RunList(state, action); }                                         \
    BENCHMARK(BM_List_##name)->Unit(benchmark::kMillisecond)->Iterations(10);                                         \
    void BM_Bare_##name(benchmark::State &state) { RunBare(state, action, false); }                                  \
    BENCHMARK(BM_Bare_##name)->Unit(benchmark::kMillisecond)->Iterations(10);                                         \
    void BM_Plain_##name(benchmark::State &state) { RunBare(state, action, true); }                                  \
    BENCHMARK(BM_Plain_##name)->Unit(benchmark::kMillisecond)->Iterations(10);

LIST_AND_BARE(ReloadFirstScreen, ReloadFirstScreen)
LIST_AND_BARE(SearchByName, SearchName)
LIST_AND_BARE(SearchByPhoneDigits, SearchPhone)
LIST_AND_BARE(TabG, Tab(kTabG))
LIST_AND_BARE(TabH, Tab(kTabH))

// Drops the database file's pages from the page cache: the server reads them from the disk
// again, as on the first start of the day.
void DropCachedFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The longest time the window's event loop went without turning, sampled by a 10 ms timer.
class LoopWatch
{
public:
    LoopWatch()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        clock_.start();
        timer_.start();
    }
    double LongestMs()
    {
        Tick();
        return double(longest_);
    }

private:
    void Tick()
    {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// A new contact saved in the editor, and Ctrl+End, each on a list just opened on the file
// dropped from the page cache (the count still out, as the user meets it after a start):
// timed is what holds the window (the save's click, the key); then, untimed, how long until
// the new contact is at its place in the order (placed_ms) or the last contact is current
// (at_end_ms), and the longest the window's loop went without turning meanwhile
// (longest_gap_ms).
void RunGesture(benchmark::State &state, bool save)
{
    fixture->list.reset();
    const QString typed = U("힝 벤치"); // last in the order by name
    double arrivedMs = 0;
    double gapMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QSqlQuery q(fixture->program.dm->fdbAddr_update);
            q.prepare(QStringLiteral("DELETE FROM ADDR WHERE NAME = ?"));
            q.addBindValue(typed);
            q.exec();
        }
        DropCachedFile(fixture->program.path);
        auto list = OpenList();
        list->rdgData->viewport()->repaint();
        list->rdgData->setFocus();
        LoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        state.ResumeTiming();
        if (save) {
            SetEditorRunner([&typed](TfrmEditdata &e) {
                e.dbeName->setText(typed);
                e.bcmdSave->click();
            });
            QTest::mouseClick(list->sbAppend, Qt::LeftButton);
            SetEditorRunner({});
        } else {
            QTest::keyClick(list->rdgData, Qt::Key_End, Qt::ControlModifier);
        }
        state.PauseTiming();
        const bool arrived = QTest::qWaitFor(
            [&] {
                if (save)
                    return !list->fqrData->CountPending() && list->fqrData->AsString(QStringLiteral("NAME")) == typed
                           && list->fqrData->RecNo() == list->fqrData->RecordCount() - 1;
                return !list->fqrData->CountPending() && list->fqrData->RecNo() == list->fqrData->RecordCount() - 1;
            },
            120000);
        arrivedMs = double(clock.elapsed());
        gapMs = watch.LongestMs();
        if (!arrived)
            state.SkipWithError("the row never came");
        list.reset();
        state.ResumeTiming();
    }
    state.counters[save ? "placed_ms" : "at_end_ms"] = arrivedMs;
    state.counters["longest_gap_ms"] = gapMs;
}

void BM_SaveNewContactColdWhileCounting(benchmark::State &state)
{
    RunGesture(state, true);
}
BENCHMARK(BM_SaveNewContactColdWhileCounting)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CtrlEndColdWhileCounting(benchmark::State &state)
{
    RunGesture(state, false);
}
BENCHMARK(BM_CtrlEndColdWhileCounting)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MemoryAfterScrollingToTheEnd(benchmark::State &state)
{
    double mb = 0;
    int rows = 0;
    fixture->list.reset();
    for (auto _ : state) {
        auto list = OpenList();
        list->RecordCountShown(); // every row in the grid before it scrolls
        QTableView *grid = list->rdgData;
        QScrollBar *bar = grid->verticalScrollBar();
        // Scroll down to the end as the user drags, the grid showing the rows it passes.
        for (int value = 0; value < bar->maximum(); value += bar->pageStep() * 5) {
            bar->setValue(value);
            grid->viewport()->repaint();
        }
        grid->scrollToBottom();
        grid->viewport()->repaint();
        rows = grid->model()->rowCount();
        mb = ResidentMb();
        list.reset();
    }
    state.counters["rows"] = rows;
    state.counters["rss_mb"] = mb;
    state.counters["process_mb_before_list"] = fixture->processMb;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Setup();
    benchmark::RunSpecifiedBenchmarks();
    Teardown();
    benchmark::Shutdown();
    return 0;
}
