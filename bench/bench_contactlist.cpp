// The contact list on 100,000 contacts (embedded engine, a fresh copy of the empty
// database): opening the list to its first screen, a quick search by name, a quick search
// by phone digits and a switch of index tab. Beside each, the bare statement the list runs,
// executed on its own connection and fetched as far as the list fetches (its first batch of
// rows), so the list's own cost shows as the difference.
#include "TestSupport.h"

#include "contacts/Unlistdata.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/settings/Uninifile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>

#include <memory>

namespace {

constexpr int kContacts = 100000;
constexpr int kFirstBatch = 256; // rows the list fetches when it opens a query

struct Fixture
{
    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TDm> dm;
    QSqlDatabase bare; // a connection of its own for the bare statements
    QString error;
};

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

Fixture &Setup()
{
    static Fixture f = [] {
        Fixture s;
        s.folder = std::make_unique<TempProgramFolder>();
        const QString path = CopyEmptyDatabase(s.folder->Path());
        s.folder->WriteFile("system/Tarnwick.ini", "[DATABASE_PATH]\r\ndatabase_address_path="
                                                      + QFile::encodeName(s.folder->Path()) + "Database\r\n");
        TIniFile ini(s.folder->File("system/Tarnwick.ini"));
        ini.WriteString("USER_INFO", "list_starting_maxlist", "2000");
        ini.WriteInteger("USER_INFO", "list_sort_mode", 1);
        s.dm = std::make_unique<TDm>();
        s.dm->connectErrorNotice = [] {};
        if (!s.dm->ConnectDatabase(false))
            qFatal("cannot connect the benchmark database");
        LoadUserSettings(Dm->UserSettings);
        Dm->UserSettings.user_id = "admin";
        Dm->UserSettings.officeid = "HQ";
        Dm->UserSettings.WRITEOK = Dm->UserSettings.DELETEOK = Dm->UserSettings.DUTY = 1;
        Dm->UserSettings.is_tel_autoform = 1;
        InsertContacts(Dm->fdbAddr_update, kContacts);
        s.bare = OpenTestDatabase(path, "bench-bare");
        return s;
    }();
    return f;
}

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// The statement the list ran last, on the bare connection: open and fetch the first batch.
int RunBare(const ContactListQuery &query)
{
    QSqlQuery q(Setup().bare);
    q.setForwardOnly(true);
    q.prepare(query.Sql());
    for (const QVariant &v : query.values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("bare statement failed: %s", qUtf8Printable(q.lastError().text()));
    int rows = 0;
    while (rows < kFirstBatch && q.next())
        ++rows;
    return rows;
}

std::unique_ptr<TfrmListdata> OpenList()
{
    auto list = std::make_unique<TfrmListdata>();
    list->resize(1280, 760);
    list->show();
    return list;
}

void BM_OpenListFirstScreen(benchmark::State &state)
{
    EnsureApp();
    Setup();
    int count = 0;
    for (auto _ : state) {
        auto list = OpenList();
        count = list->RecordCountShown();
        benchmark::DoNotOptimize(count);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows_counted"] = count;
}
BENCHMARK(BM_OpenListFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

// Search and tab benchmarks run on one open list.
TfrmListdata &SharedList()
{
    static std::unique_ptr<TfrmListdata> list = OpenList();
    return *list;
}

void BM_QuickSearchByName(benchmark::State &state)
{
    EnsureApp();
    Setup();
    TfrmListdata &list = SharedList();
    for (auto _ : state) {
        list.ClearQuickSearch();
        list.edName->setText(U("김민"));
        list.RunQuickSearch();
    }
    state.counters["rows_counted"] = list.RecordCountShown();
}
BENCHMARK(BM_QuickSearchByName)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_QuickSearchByPhoneDigits(benchmark::State &state)
{
    EnsureApp();
    Setup();
    TfrmListdata &list = SharedList();
    for (auto _ : state) {
        list.ClearQuickSearch();
        list.edTel->setText(QStringLiteral("5678"));
        list.RunQuickSearch();
    }
    state.counters["rows_counted"] = list.RecordCountShown();
}
BENCHMARK(BM_QuickSearchByPhoneDigits)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IndexTabSwitch(benchmark::State &state)
{
    EnsureApp();
    Setup();
    TfrmListdata &list = SharedList();
    int i = 0;
    for (auto _ : state)
        list.tsIndex->setCurrentIndex(i++ % 2 ? 15 : 2); // ㅎ and ㄱ
    state.counters["rows_counted"] = list.RecordCountShown();
}
BENCHMARK(BM_IndexTabSwitch)->Unit(benchmark::kMillisecond)->Iterations(10);

// The bare statements of the same operations.
void BareOf(benchmark::State &state, const std::function<void(TfrmListdata &)> &prepare)
{
    EnsureApp();
    Setup();
    TfrmListdata &list = SharedList();
    prepare(list);
    const ContactListQuery query = list.LastQuery();
    int rows = 0;
    for (auto _ : state)
        rows = RunBare(query);
    state.counters["rows_fetched"] = rows;
    state.SetLabel(query.Sql().simplified().left(90).toStdString());
}

void BM_Bare_OpenListFirstScreen(benchmark::State &state)
{
    BareOf(state, [](TfrmListdata &l) { l.RefreshList(); });
}
BENCHMARK(BM_Bare_OpenListFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Bare_QuickSearchByName(benchmark::State &state)
{
    BareOf(state, [](TfrmListdata &l) {
        l.ClearQuickSearch();
        l.edName->setText(U("김민"));
        l.RunQuickSearch();
    });
}
BENCHMARK(BM_Bare_QuickSearchByName)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Bare_QuickSearchByPhoneDigits(benchmark::State &state)
{
    BareOf(state, [](TfrmListdata &l) {
        l.ClearQuickSearch();
        l.edTel->setText(QStringLiteral("5678"));
        l.RunQuickSearch();
    });
}
BENCHMARK(BM_Bare_QuickSearchByPhoneDigits)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Bare_IndexTabSwitch(benchmark::State &state)
{
    BareOf(state, [](TfrmListdata &l) { l.tsIndex->setCurrentIndex(15); });
}
BENCHMARK(BM_Bare_IndexTabSwitch)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
