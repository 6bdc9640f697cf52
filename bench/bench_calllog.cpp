// The call log on 1,000,000 calls of the last two years (about 1,370 a day) beside 100,000
// contacts (embedded engine, a fresh copy of the empty database): the window's first screen
// for today (as it opens), for the last month, and for a name search over that month. Each is
// timed as the user waits: until the count and the rows of the screen (the newest, which the
// window shows current) are there.
//
// Beside each, on a connection of its own, the bare statements of the same rows ("Bare_"):
// the count of the condition and the last page read in the window's order, as the window sends
// them.
#include "TestSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "telephony/Unctilogdata.h"
#include "telephony/Unctilogwin.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <memory>

namespace {

constexpr int kCalls = 1000000;
constexpr int kContacts = 100000;
constexpr int kDays = 730;

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const char *kFamily[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임", "한", "오", "서", "신", "권", "황"};
const char *kGiven[] = {"민", "서", "지", "현", "수", "영", "준", "하", "은", "도", "윤", "예", "진", "우", "연", "아"};

QString Name(QRandomGenerator &random)
{
    return U(kFamily[random.bounded(16)]) + U(kGiven[random.bounded(16)]) + U(kGiven[random.bounded(16)]);
}

void Fill(QSqlDatabase db)
{
    QRandomGenerator random(20240301);
    const QDateTime now = QDateTime(QDate::currentDate(), QTime(23, 0, 0));
    db.transaction();
    QSqlQuery c(db);
    c.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, SEX) VALUES (?, 'admin', 'HQ', ?, ?, ?, '')");
    for (int i = 0; i < kContacts; ++i) {
        c.addBindValue(QStringLiteral("240101:000000:%1").arg(i, 6, 10, QChar('0')));
        c.addBindValue(Name(random));
        c.addBindValue(i % 4 ? U("한빛상사") : U("가온무역"));
        c.addBindValue(QStringLiteral("010)%1-%2").arg(1000 + i / 10000).arg(i % 10000, 4, 10, QChar('0')));
        if (!c.exec())
            qFatal("contact insert failed: %s", qUtf8Printable(c.lastError().text()));
    }
    QSqlQuery q(db);
    q.prepare("INSERT INTO CTI (OID, USERID, OFFICEID, SUBAL, GUBUN, STATE, TELNO, NAME, OFFICE, CSTIME, CETIME, RSTIME, "
              "DDNAME, DOC, ADDROID, RECFILE) VALUES (?, 'admin', 'HQ', ?, ?, '', ?, ?, ?, ?, ?, '', ?, ?, ?, '')");
    const char *subal[] = {"수신", "수신", "걸기", "일반"};
    const char *gubun[] = {"통화", "통화", "부재", "취소"};
    const qint64 span = qint64(kDays) * 86400;
    for (int i = 0; i < kCalls; ++i) {
        // Evenly over the period, the newest last, a little jitter.
        const qint64 back = span - (span * i) / kCalls + random.bounded(60);
        const QDateTime start = now.addSecs(-back);
        const int contact = random.bounded(kContacts);
        QRandomGenerator pick(quint32(contact) * 7919u + 1);
        q.addBindValue(QStringLiteral("%1:%2").arg(start.toString("yyMMdd:HHmmss")).arg(i, 7, 10, QChar('0')));
        q.addBindValue(U(subal[i % 4]));
        q.addBindValue(U(gubun[(i / 4) % 4]));
        q.addBindValue(QStringLiteral("010)%1-%2").arg(1000 + contact / 10000).arg(contact % 10000, 4, 10, QChar('0')));
        q.addBindValue(Name(pick));
        q.addBindValue(contact % 4 ? U("한빛상사") : U("가온무역"));
        q.addBindValue(start.toString("yyyy-MM-dd HH:mm:ss"));
        q.addBindValue(start.addSecs(30 + random.bounded(600)).toString("yyyy-MM-dd HH:mm:ss"));
        q.addBindValue(i % 3 ? U("관리자") : U("상담원"));
        q.addBindValue(i % 5 ? U("상담 내용 %1").arg(i % 97) : QString(""));
        q.addBindValue(QStringLiteral("240101:000000:%1").arg(contact, 6, 10, QChar('0')));
        if (!q.exec())
            qFatal("call insert failed: %s", qUtf8Printable(q.lastError().text()));
        if (i % 100000 == 99999) {
            db.commit();
            db.transaction();
        }
    }
    db.commit();
}

struct Fixture
{
    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TDm> dm;
    QString bareName = QStringLiteral("bench-calllog-bare");
};
Fixture *fixture = nullptr;

void Setup()
{
    fixture = new Fixture;
    Fixture &s = *fixture;
    s.folder = std::make_unique<TempProgramFolder>();
    const QString path = CopyEmptyDatabase(s.folder->Path());
    // Writing a million calls takes minutes: a filled copy is kept beside the benchmark.
    const QString filled = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_calllog_filled.fdb");
    const QFileInfo empty(QStringLiteral(TARNWICK_TEST_EMPTY_DB));
    const bool reuse = QFileInfo(filled).exists() && QFileInfo(filled).lastModified() > empty.lastModified() &&
                       QFileInfo(filled).lastModified().date() == QDate::currentDate();
    if (reuse) {
        QFile::remove(path);
        QFile::copy(filled, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        QProcess gfix;
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"),
                                            TestDbUser(), QStringLiteral("-password"), TestDbPassword(), path});
        gfix.waitForFinished(60000);
    }
    s.folder->WriteFile("system/Tarnwick.ini", "[DATABASE_PATH]\r\ndatabase_address_path=" +
                                                  QFile::encodeName(s.folder->Path()) + "Database\r\n");
    s.dm = std::make_unique<TDm>();
    s.dm->connectErrorNotice = [] {};
    if (!s.dm->ConnectDatabase(false))
        qFatal("cannot connect the benchmark database");
    LoadUserSettings(Dm->UserSettings);
    Dm->UserSettings.user_id = "admin";
    Dm->UserSettings.officeid = "HQ";
    Dm->UserSettings.WRITEOK = Dm->UserSettings.DELETEOK = Dm->UserSettings.DUTY = 1;
    Dm->UserSettings.is_tel_autoform = 1;
    if (!reuse) {
        QElapsedTimer filling;
        filling.start();
        Fill(Dm->fdbAddr_update);
        fprintf(stderr, "%d calls and %d contacts written in %.1f s\n", kCalls, kContacts, filling.elapsed() / 1000.0);
        s.dm->fdbAddr.commit();
        QFile::remove(filled);
        QFile::copy(path, filled);
    }
    if (QSqlQuery count(Dm->fdbAddr); !count.exec("SELECT COUNT(*) FROM CTI") || !count.next() || count.value(0).toInt() != kCalls)
        qFatal("the benchmark database does not hold %d calls", kCalls);
    OpenTestDatabase(path, s.bareName);
}

void Teardown()
{
    if (!fixture)
        return;
    QSqlDatabase::database(fixture->bareName, false).close();
    QSqlDatabase::removeDatabase(fixture->bareName);
    fixture->dm.reset();
    delete fixture;
    fixture = nullptr;
}

// The search panel as the user sets it before "검색".
using Setter = std::function<void(TfrmCtiLog &)>;

void Today(TfrmCtiLog &)
{
}

void Month(TfrmCtiLog &w)
{
    w.dtpStart->setDateTime(QDateTime(QDate::currentDate().addMonths(-1), QTime(0, 0, 0)));
}

void NameInMonth(TfrmCtiLog &w)
{
    Month(w);
    w.edName->setText(U("김민"));
}

std::unique_ptr<TfrmCtiLog> OpenWindow()
{
    auto w = std::make_unique<TfrmCtiLog>();
    w->resize(1280, 760);
    w->show();
    w->rdgLog->viewport()->repaint();
    return w;
}

void RunWindow(benchmark::State &state, const Setter &set, bool opening)
{
    std::unique_ptr<TfrmCtiLog> shared = opening ? nullptr : OpenWindow();
    int count = 0;
    for (auto _ : state) {
        if (opening) {
            auto w = OpenWindow();
            state.PauseTiming();
            count = w->fqrLog->RecordCount();
            w.reset();
            state.ResumeTiming();
            continue;
        }
        state.PauseTiming();
        shared->bcmdClearClick();
        set(*shared);
        state.ResumeTiming();
        shared->bcmdSeekClick();
        shared->rdgLog->viewport()->repaint();
        count = shared->fqrLog->RecordCount();
    }
    state.counters["rows_counted"] = count;
}

void RunBare(benchmark::State &state, const Setter &set)
{
    // The condition the window builds for the same controls.
    auto w = OpenWindow();
    w->bcmdClearClick();
    set(*w);
    w->bcmdSeekClick();
    const SqlCondition c = w->CallLogFilterNow;
    const int pageSize = w->fqrLog->PageSize();
    const int shown = w->fqrLog->RecordCount();
    w.reset();
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    int count = 0;
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery n(bare);
        n.setForwardOnly(true);
        n.prepare(QStringLiteral("SELECT COUNT(*) FROM CTI WHERE ") + c.where);
        for (const QVariant &v : c.values)
            n.addBindValue(v);
        if (!n.exec() || !n.next())
            qFatal("bare count failed: %s", qUtf8Printable(n.lastError().text()));
        count = n.value(0).toInt();
        const int first = std::max(0, (count - 1) / pageSize * pageSize);
        QSqlQuery q(bare);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT * FROM CTI WHERE ") + c.where +
                  QStringLiteral(" ORDER BY CSTIME ASC NULLS FIRST, RSTIME ASC NULLS FIRST, OID ASC NULLS FIRST ROWS %1 TO %2")
                      .arg(first + 1)
                      .arg(first + pageSize));
        for (const QVariant &v : c.values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("bare statement failed: %s", qUtf8Printable(q.lastError().text()));
        rows = 0;
        while (q.next())
            ++rows;
    }
    state.counters["rows_counted"] = count;
    state.counters["rows_fetched"] = rows;
    if (count != shown)
        state.SkipWithError("the bare statement counts other rows than the window");
}

void BM_Window_OpenToday(benchmark::State &state)
{
    RunWindow(state, Today, true);
}
BENCHMARK(BM_Window_OpenToday)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Bare_Today(benchmark::State &state)
{
    RunBare(state, Today);
}
BENCHMARK(BM_Bare_Today)->Unit(benchmark::kMillisecond)->Iterations(10);

#define WINDOW_AND_BARE(name, setter)                                                                                 \
    void BM_Window_##name(benchmark::State &state) { RunWindow(state, setter, false); }                              \
    BENCHMARK(BM_Window_##name)->Unit(benchmark::kMillisecond)->Iterations(10);                                       \
    void BM_Bare_##name(benchmark::State &state) { RunBare(state, setter); }                                          \
    BENCHMARK(BM_Bare_##name)->Unit(benchmark::kMillisecond)->Iterations(10);

WINDOW_AND_BARE(SearchToday, Today)
WINDOW_AND_BARE(Month, Month)
WINDOW_AND_BARE(NameInMonth, NameInMonth)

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
