// The detailed search and the customer statistics on 100,000 contacts (embedded engine, a
// copy of the empty database filled once and kept, forced writes as delivered). A detailed
// search that combines a name part, a region and a birthday range on both calendars, timed
// as the contact list shows it (first rows and count on the screen), and the statistics
// grouped by the home address region, with and without that search, timed until the chart
// holds the counts. Every case opens its own window, so none depends on one run before it.
//
// Beside each, on a connection of its own: the statements the window sent, run bare
// ("Bare_": read as the list reads them; the grouping fetched), and the same rows asked
// plainly ("Plain_": the search's condition without the name search keys; the statistics as
// one GROUP BY over the address segment). Each bare case fails when it finds other rows
// than its window.
#include "ListBare.h"

#include "contacts/Unlistdata.h"
#include "contacts/Unlistreport.h"
#include "contacts/Unseekdata.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/ui/Undialogrun.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <memory>

namespace {

constexpr int kContacts = 100000;

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

void InsertContacts(QSqlDatabase db, int count)
{
    static const char *family[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임", "한", "오", "서", "신", "권", "황"};
    static const char *given[] = {"민", "서", "지", "현", "수", "영", "준", "하", "은", "도", "윤", "예", "진", "우", "연", "아"};
    static const char *regions[] = {"서울특별시 중구", "서울특별시 강남구", "경기도 수원시", "경기도 성남시", "부산광역시 해운대구",
                                    "인천광역시 남동구", "대구광역시 수성구", "광주광역시 북구", "대전광역시 유성구", "강원도 춘천시",
                                    "충청북도 청주시", "전라남도 여수시", "경상북도 포항시", "제주특별자치도 제주시"};
    QRandomGenerator random(20240301);
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, USERLV, SELEC, NAME, OFFICE, HPHONE, CONCERN1, "
              "BIRTHDAY, BIRTHCHK, SEX, WDATE, EDATE, PRN_ADR, ADD11, ADD21) VALUES (?, 'admin', 'HQ', '5', '  ', ?, '', ?, ?, "
              "?, ?, ?, ?, '2024-01-01', ?, ?, '')");
    for (int i = 0; i < count; ++i) {
        const QString name = U(family[random.bounded(16)]) + U(given[random.bounded(16)]) + U(given[random.bounded(16)]);
        q.addBindValue(QStringLiteral("240101:%1:%2").arg(i / 1000000, 6, 10, QChar('0')).arg(i % 1000000, 6, 10, QChar('0')));
        q.addBindValue(name);
        q.addBindValue(QStringLiteral("010)%1-%2").arg(random.bounded(1000, 10000)).arg(random.bounded(0, 10000), 4, 10, QChar('0')));
        q.addBindValue(i % 3 == 0 ? U("고객") : U("거래처"));
        const int kind = random.bounded(10);
        const QString md = QStringLiteral("%1-%2").arg(random.bounded(1, 13), 2, 10, QChar('0')).arg(random.bounded(1, 29), 2, 10, QChar('0'));
        // Most birthdays are full solar dates; some are lunar, some kept as "mm-dd", a few missing.
        q.addBindValue(kind == 9 ? QString() : kind == 8 ? md : QStringLiteral("19%1-").arg(random.bounded(40, 100)) + md);
        q.addBindValue(kind < 3 ? QStringLiteral("-") : QStringLiteral("+"));
        q.addBindValue(i % 2 ? QStringLiteral("+") : QStringLiteral("-"));
        q.addBindValue(QStringLiteral("20%1-%2-01").arg(random.bounded(20, 25)).arg(random.bounded(1, 13), 2, 10, QChar('0')));
        q.addBindValue(U("집"));
        q.addBindValue(U(regions[random.bounded(14)]) + QStringLiteral(" %1").arg(i));
        if (!q.exec())
            qFatal("insert failed: %s", qUtf8Printable(q.lastError().text()));
    }
    db.commit();
}

struct Fixture
{
    BenchDatabase database;
    QString bareName = QStringLiteral("bench-search-bare");
};
Fixture *fixture = nullptr;

void Setup()
{
    fixture = new Fixture;
    fixture->database = OpenFilledBenchDatabase(
        QStringLiteral("bench_search_filled.fdb"), [](QSqlDatabase db) { InsertContacts(db, kContacts); },
        [](QSqlDatabase db) { return CountIs(db, QStringLiteral("SELECT COUNT(*) FROM ADDR"), kContacts); });
    OpenTestDatabase(fixture->database.path, fixture->bareName);
}

void Teardown()
{
    if (!fixture)
        return;
    DialogTestHook<TfrmSeekdata>::Set({});
    DropConnection(fixture->bareName);
    fixture->database.dm.reset();
    delete fixture;
    fixture = nullptr;
}

// The criteria the user types into the empty dialog: a part of the name, a region, a month
// of birthdays.
void TypeCriteria(TfrmSeekdata &d)
{
    d.edName->setText(U("김민"));
    d.edDong->setText(U("서울"));
    d.edBirthdays->setText(QStringLiteral("2024-03-01"));
    d.edBirthdaye->setText(QStringLiteral("2024-03-31"));
    d.btnOk->click();
}

std::unique_ptr<TfrmListdata> OpenList()
{
    auto list = std::make_unique<TfrmListdata>();
    list->resize(1280, 760);
    list->show();
    QCoreApplication::processEvents();
    return list;
}

// A list that has run the detailed search once.
std::unique_ptr<TfrmListdata> SearchedList()
{
    auto list = OpenList();
    DialogTestHook<TfrmSeekdata>::Set(TypeCriteria);
    list->sbSeekviewClick();
    DialogTestHook<TfrmSeekdata>::Set({});
    if (list->RecordCountShown() <= 0)
        qFatal("the detailed search found nothing: the benchmark would time an empty list");
    return list;
}

void BM_List_DetailedSearch(benchmark::State &state)
{
    auto list = OpenList();
    DialogTestHook<TfrmSeekdata>::Set(TypeCriteria);
    for (auto _ : state) {
        list->sbSeekviewClick();
        list->rdgData->viewport()->repaint();
    }
    DialogTestHook<TfrmSeekdata>::Set({});
    state.counters["rows_counted"] = list->RecordCountShown();
}
BENCHMARK(BM_List_DetailedSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

void RunBareSearch(benchmark::State &state, bool plain)
{
    const ListBareStatement statement = [&] {
        auto list = SearchedList();
        ListBareStatement s = BareStatementOf(*list, plain);
        state.counters["list_rows_counted"] = list->RecordCountShown();
        return s;
    }();
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    ListBareResult r;
    for (auto _ : state)
        r = RunBareStatement(bare, statement);
    state.counters["rows_fetched"] = r.fetched;
    state.counters["rows_counted"] = r.counted;
    if (r.counted != int(state.counters["list_rows_counted"].value))
        state.SkipWithError("the bare statement counts other rows than the list");
    state.SetLabel(statement.query.Sql().simplified().left(100).toStdString());
}

void BM_Bare_DetailedSearch(benchmark::State &state)
{
    RunBareSearch(state, false);
}
BENCHMARK(BM_Bare_DetailedSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Plain_DetailedSearch(benchmark::State &state)
{
    RunBareSearch(state, true);
}
BENCHMARK(BM_Plain_DetailedSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

// A statistics window of its own, grouping by the home region, with or without the search.
std::unique_ptr<TfrmListReport> OpenStatistics(bool filtered)
{
    auto w = std::make_unique<TfrmListReport>();
    w->resize(1000, 640);
    w->show();
    QCoreApplication::processEvents();
    w->cbItem->setCurrentIndex(kGroupingHomeRegion);
    if (filtered) {
        DialogTestHook<TfrmSeekdata>::Set(TypeCriteria);
        w->sbSeekClick();
        DialogTestHook<TfrmSeekdata>::Set({});
        if (w->StatisticsFilter.IsEmpty())
            qFatal("the detailed search left the statistics unfiltered");
    } else {
        w->RefreshChart();
    }
    return w;
}

int Total(const QList<GroupCount> &rows)
{
    int total = 0;
    for (const GroupCount &g : rows)
        total += g.count;
    return total;
}

void RunStatistics(benchmark::State &state, bool filtered)
{
    auto w = OpenStatistics(filtered);
    if (filtered)
        DialogTestHook<TfrmSeekdata>::Set(TypeCriteria);
    for (auto _ : state) {
        if (filtered)
            w->sbSeekClick();
        else
            w->RefreshChart();
        w->dcGraph->viewport()->repaint();
    }
    DialogTestHook<TfrmSeekdata>::Set({});
    state.counters["groups"] = w->Rows().size();
    state.counters["contacts_counted"] = Total(w->Rows());
}

void BM_Statistics_ByRegion(benchmark::State &state)
{
    RunStatistics(state, false);
}
BENCHMARK(BM_Statistics_ByRegion)->Unit(benchmark::kMillisecond)->Iterations(10);

// The grouping statement run bare and fetched: the window's own, or with plain one GROUP BY
// over the same segment of the home address, under the same filter.
void RunBareStatistics(benchmark::State &state, bool filtered, bool plain)
{
    GroupingQuery statement;
    int windowGroups = 0;
    int windowTotal = 0;
    {
        auto w = OpenStatistics(filtered);
        statement = w->LastQuery();
        windowGroups = int(w->Rows().size());
        windowTotal = Total(w->Rows());
        if (plain) {
            const SqlCondition &filter = w->StatisticsFilter;
            statement.sql = QStringLiteral("SELECT SUBSTRING(ADD11 FROM %1 FOR %2), COUNT(*) FROM ADDR %3GROUP BY 1 ORDER BY 2 DESC")
                                .arg(w->cbAddrstart->currentText(), w->cbAddrend->currentText(),
                                     filter.IsEmpty() ? QString() : QStringLiteral("WHERE %1 ").arg(filter.where));
            statement.values = filter.IsEmpty() ? QVariantList() : filter.values;
        }
    }
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    int groups = 0;
    int total = 0;
    for (auto _ : state) {
        QSqlQuery q(bare);
        q.setForwardOnly(true);
        q.prepare(statement.sql);
        for (const QVariant &v : std::as_const(statement.values))
            q.addBindValue(v);
        if (!q.exec())
            qFatal("bare statement failed: %s", qUtf8Printable(q.lastError().text()));
        groups = 0;
        total = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(0));
            total += q.value(1).toInt();
            ++groups;
        }
    }
    state.counters["groups"] = groups;
    state.counters["contacts_counted"] = total;
    if (groups != windowGroups || total != windowTotal)
        state.SkipWithError("the bare statement counts other groups than the window");
}

void BM_Bare_StatisticsByRegion(benchmark::State &state)
{
    RunBareStatistics(state, false, false);
}
BENCHMARK(BM_Bare_StatisticsByRegion)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Plain_StatisticsByRegion(benchmark::State &state)
{
    RunBareStatistics(state, false, true);
}
BENCHMARK(BM_Plain_StatisticsByRegion)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Statistics_ByRegionFiltered(benchmark::State &state)
{
    RunStatistics(state, true);
}
BENCHMARK(BM_Statistics_ByRegionFiltered)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Bare_StatisticsByRegionFiltered(benchmark::State &state)
{
    RunBareStatistics(state, true, false);
}
BENCHMARK(BM_Bare_StatisticsByRegionFiltered)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Plain_StatisticsByRegionFiltered(benchmark::State &state)
{
    RunBareStatistics(state, true, true);
}
BENCHMARK(BM_Plain_StatisticsByRegionFiltered)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, Setup, Teardown);
}
