// Start-up to the main window, offscreen: the steps the program takes from the splash to
// the shown main window (data module, marker file, admin reset, silent login with the
// stored account, the daily hand-over check, the connection, the main window), on an
// empty database and on one of 100,000 contacts (forced writes as delivered). The
// single-instance check and the COM server registration are left out: they need no disk or
// database. Beside it the bare start: an embedded connection to the same database and a
// plain main window of the same size, shown; each start is followed by a bare one, so the
// ratio the start-up benchmark reports compares the two under the same load.
//   build/bench/bench_startup --benchmark_min_time=20x
#include "BenchSupport.h"

#include "contacts/Unlistdata.h"
#include "core/app/Unlogo.h"
#include "core/app/Unstartup.h"
#include "core/data/Undm.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/shell/Unaddrmain.h"
#include "core/ui/Unmessage.h"
#include "core/users/Ungetkey.h"
#include "telephony/Untelephony.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QScreen>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const QString kPassword = QStringLiteral("dovrenix");

void InsertContacts(QSqlDatabase db, int count)
{
    QRandomGenerator random(20240301);
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, USERLV, SELEC, NAME, OFFICE, HPHONE, TEL1, WDATE, EDATE) "
              "VALUES (?, 'admin', 'HQ', '5', '  ', ?, ?, ?, ?, '2024-01-01', '2024-01-01')");
    for (int i = 0; i < count; ++i) {
        q.addBindValue(QStringLiteral("240101:%1:%2").arg(i / 1000000, 6, 10, QChar('0')).arg(i % 1000000, 6, 10, QChar('0')));
        q.addBindValue(QString::fromUtf8("홍길동") + QString::number(i));
        q.addBindValue(QString::fromUtf8("한빛상사"));
        q.addBindValue(QStringLiteral("010)%1-%2").arg(random.bounded(1000, 10000)).arg(random.bounded(0, 10000), 4, 10, QChar('0')));
        q.addBindValue(QStringLiteral("  02)%1-%2").arg(random.bounded(100, 1000)).arg(random.bounded(0, 10000), 4, 10, QChar('0')));
        if (!q.exec())
            qFatal("insert failed: %s", qUtf8Printable(q.lastError().text()));
    }
    db.commit();
}

// One program folder per contact count, with the database, the stored account and the
// admin password set, built once.
TempProgramFolder &Folder(int contacts)
{
    static std::map<int, std::unique_ptr<TempProgramFolder>> folders;
    auto &slot = folders[contacts];
    if (slot)
        return *slot;
    slot = MakeBenchFolder();
    const QString path = CopyEmptyDatabase(slot->Path());
    if (contacts > 0)
        WriteWithoutFlush(path);
    slot->WriteFile("system/Tarnwick.ini", "[DATABASE_PATH]\r\ndatabase_address_path="
                                               + QFile::encodeName(slot->Path()) + "Database\r\n");
    TIniFile ini(slot->File("system/Tarnwick.ini"));
    ini.BeginUpdate();
    ini.WriteString("USER_INFO", "user_id", "admin");
    ini.WriteBytes("USER_INFO", "user_pwd", ScrambleText(kPassword));
    // "ID 저장" on: the first start trades the older file's password for a token, and every
    // later start takes the token, as a stored login does from then on. Without it the
    // first start leaves no stored login at all and the next one waits at the login dialog.
    ini.WriteInteger("USER_INFO", "show_save_id", 1);
    ini.WriteInteger("USER_INFO", "show_login_pwd", 0);
    ini.WriteInteger("USER_INFO", "is_daily_tidewatch_show", 0);
    ini.EndUpdate();
    {
        TDm dm;
        dm.connectErrorNotice = [] {};
        ResetAdminPassword(QStringLiteral("RESETPWD"));
        if (contacts > 0) {
            if (!dm.ConnectDatabase(false))
                qFatal("cannot connect the benchmark database");
            InsertContacts(dm.fdbAddr_update, contacts);
            dm.DisconnectDatabase();
        }
    }
    KeepDeliveredWrites(path);
    return *slot;
}

// The bare start, in seconds: an embedded connection to the same database that answers
// one statement, and a plain main window of the screen's size, shown.
double BareWindowAndConnect(const QString &path)
{
    const QString name = QStringLiteral("bench-bare-start");
    const QSize size = QApplication::primaryScreen()->availableGeometry().size();
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = OpenTestDatabase(path, name);
        if (!db.isOpen())
            qFatal("no bare connection");
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE")) || !q.next())
            qFatal("the bare connection does not answer");
    }
    auto window = std::make_unique<QMainWindow>();
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the bare window was not shown");
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    window.reset();
    DropConnection(name);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seconds;
}

void BM_StartupToMainWindow(benchmark::State &state)
{
    EnsureBenchApp();
    const int contacts = int(state.range(0));
    TempProgramFolder &folder = Folder(contacts);
    // The folder's TARNWICK_HOME belongs to the last one made; point it at this one.
    qputenv("TARNWICK_HOME", QFile::encodeName(folder.Path()));
    const QString first = QStringLiteral("PARAM_TODAY");
    const QString path = folder.File(QStringLiteral("Database/tarnwickdb.fdb"));
    int writes = 0;
    std::vector<double> real, bare;
    for (auto _ : state) {
        const auto before = TIniFile::Counts();
        QElapsedTimer timer;
        timer.start();
        frmLogo = new TfrmLogo();
        frmLogo->show();
        QCoreApplication::processEvents();
        auto dm = std::make_unique<TDm>();
        ApplyRestructMarker(QStringLiteral("restruct.rbd"));
        ResetAdminPassword(first);
        if (!RunStartupLogin(first))
            qFatal("the stored account did not log in");
        if (RunDailyHandOver(first))
            qFatal("the hand-over ran");
        if (!Dm->ConnectDatabase(true))
            qFatal("no connection");
        auto *mainWindow = new TfrmAddrmain();
        mainWindow->show();
        if (!QTest::qWaitForWindowExposed(mainWindow))
            qFatal("the main window was not shown");
        if (frmLogo) // the main window may have closed the splash itself
            frmLogo->hide();
        real.push_back(double(timer.nsecsElapsed()) / 1e9);
        state.SetIterationTime(real.back());
        writes += TIniFile::Counts().writes - before.writes;

        delete mainWindow;
        Dm->DisconnectDatabase();
        dm.reset();
        delete frmLogo;
        frmLogo = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The baseline of this very moment: a machine that grows busy slows both alike.
        state.PauseTiming();
        bare.push_back(BareWindowAndConnect(path));
        state.ResumeTiming();
    }
    const double realMedian = Median(real), bareMedian = Median(bare);
    state.counters["real_median_ms"] = realMedian * 1e3;
    state.counters["bare_median_ms"] = bareMedian * 1e3;
    state.counters["ratio_to_bare"] = bareMedian > 0 ? realMedian / bareMedian : 0;
    state.counters["settings_writes_per_start"] = benchmark::Counter(writes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartupToMainWindow)->Arg(0)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BareWindowAndConnect(benchmark::State &state)
{
    EnsureBenchApp();
    const int contacts = int(state.range(0));
    const QString path = Folder(contacts).File(QStringLiteral("Database/tarnwickdb.fdb"));
    for (auto _ : state)
        state.SetIterationTime(BareWindowAndConnect(path));
}
BENCHMARK(BM_BareWindowAndConnect)->Arg(0)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
