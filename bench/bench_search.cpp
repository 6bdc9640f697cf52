// The detailed search and the customer statistics on 100,000 contacts (embedded engine, a
// fresh copy of the empty database). A detailed search that combines a name part, a region
// and a birthday range on both calendars, timed as the contact list shows it (first rows and
// count on the screen), and the statistics grouped by the home address region, timed until
// the chart holds the counts.
//
// Beside each, on a connection of its own, the bare statement as one would write it by hand
// with the values in its text ("Bare_"): the search with the month-day compared by SUBSTRING
// (solar marks only, no "mm-dd" dates, no lunar side), fetched as far as the list fetches and
// counted; the statistics as one GROUP BY over SUBSTRING of the address.
#include "BenchSupport.h"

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
constexpr int kFirstBatch = 256; // rows the list fetches when it opens a query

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
    std::unique_ptr<TfrmListdata> list;
    std::unique_ptr<TfrmListReport> statistics;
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
    fixture->list.reset();
    fixture->statistics.reset();
    QSqlDatabase::database(fixture->bareName, false).close();
    QSqlDatabase::removeDatabase(fixture->bareName);
    fixture->database.dm.reset();
    delete fixture;
    fixture = nullptr;
}

// The criteria the user types: a part of the name, a region, a month of birthdays.
void TypeCriteria(TfrmSeekdata &d)
{
    d.edName->setText(U("김민"));
    d.edDong->setText(U("서울"));
    d.edBirthdays->setText(QStringLiteral("2024-03-01"));
    d.edBirthdaye->setText(QStringLiteral("2024-03-31"));
    d.btnOk->click();
}

void BM_List_DetailedSearch(benchmark::State &state)
{
    if (!fixture->list) {
        fixture->list = std::make_unique<TfrmListdata>();
        fixture->list->resize(1280, 760);
        fixture->list->show();
    }
    TfrmListdata &list = *fixture->list;
    DialogTestHook<TfrmSeekdata>::Set(TypeCriteria);
    for (auto _ : state) {
        list.sbSeekviewClick();
        list.rdgData->viewport()->repaint();
    }
    DialogTestHook<TfrmSeekdata>::Set({});
    state.counters["rows_counted"] = list.RecordCountShown();
}
BENCHMARK(BM_List_DetailedSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Bare_DetailedSearch(benchmark::State &state)
{
    const QString sql = U("SELECT * FROM ADDR WHERE UPPER(NAME) LIKE '%김민%' AND ( ADD11 LIKE '%서울%' OR ADD21 LIKE "
                          "'%서울%' OR ADD12 LIKE '%서울%' OR ADD22 LIKE '%서울%' ) AND ( BIRTHCHK = '+' AND "
                          "SUBSTRING(BIRTHDAY FROM 6 FOR 5) >= '03-01' AND SUBSTRING(BIRTHDAY FROM 6 FOR 5) <= '03-31' )");
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    int rows = 0, count = 0;
    for (auto _ : state) {
        QSqlQuery q(bare);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            qFatal("bare statement failed: %s", qUtf8Printable(q.lastError().text()));
        rows = 0;
        while (rows < kFirstBatch && q.next())
            ++rows;
        QSqlQuery c(bare);
        if (!c.exec(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(sql)) || !c.next())
            qFatal("bare count failed: %s", qUtf8Printable(c.lastError().text()));
        count = c.value(0).toInt();
    }
    state.counters["rows_fetched"] = rows;
    state.counters["rows_counted"] = count;
}
BENCHMARK(BM_Bare_DetailedSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

TfrmListReport &Statistics()
{
    if (!fixture->statistics) {
        fixture->statistics = std::make_unique<TfrmListReport>();
        fixture->statistics->resize(1000, 640);
        fixture->statistics->show();
    }
    return *fixture->statistics;
}

void BM_Statistics_ByRegion(benchmark::State &state)
{
    TfrmListReport &w = Statistics();
    w.cbItem->setCurrentIndex(kGroupingHomeRegion);
    for (auto _ : state) {
        w.RefreshChart();
        w.dcGraph->viewport()->repaint();
    }
    state.counters["groups"] = w.Rows().size();
}
BENCHMARK(BM_Statistics_ByRegion)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Bare_StatisticsByRegion(benchmark::State &state)
{
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    int groups = 0;
    for (auto _ : state) {
        QSqlQuery q(bare);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT SUBSTRING(ADD11 FROM 1 FOR 2), COUNT(*) FROM ADDR GROUP BY 1 ORDER BY 2 DESC")))
            qFatal("bare statement failed: %s", qUtf8Printable(q.lastError().text()));
        groups = 0;
        while (q.next())
            ++groups;
    }
    state.counters["groups"] = groups;
}
BENCHMARK(BM_Bare_StatisticsByRegion)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Statistics_ByRegionFiltered(benchmark::State &state)
{
    TfrmListReport &w = Statistics();
    w.cbItem->setCurrentIndex(kGroupingHomeRegion);
    DialogTestHook<TfrmSeekdata>::Set(TypeCriteria);
    for (auto _ : state) {
        w.sbSeekClick();
        w.dcGraph->viewport()->repaint();
    }
    DialogTestHook<TfrmSeekdata>::Set({});
    state.counters["groups"] = w.Rows().size();
}
BENCHMARK(BM_Statistics_ByRegionFiltered)->Unit(benchmark::kMillisecond)->Iterations(10);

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
