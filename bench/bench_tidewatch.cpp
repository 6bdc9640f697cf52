// Start-up of the companion program to its shown window, offscreen: the window built, the
// settings read, the database opened, the day's three queries run and the window exposed,
// on an empty database and on one of 100,000 contacts (a birthday on every day of the
// year; forced writes as delivered). Beside it the bare start: an embedded connection to the
// same database, the day's three statements fetched on it, and a plain window shown. Also
// set beside BM_StartupToMainWindow of bench_startup, which measures the main program to its
// main window the same way.
//   build/bench/bench_tidewatch
#include "BenchSupport.h"

#include "dayview/Undayview.h"
#include "dayview/unTidewatchmain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <map>
#include <memory>

namespace {

// Fills ADDR with rows computed from the index alone, with no random source, so each build of the
// database holds the same contacts and the row counts can be compared between runs. A failed
// insert ends the process through qFatal, so a half-filled table is never measured.
void InsertContacts(QSqlDatabase db, int count)
{
    // One transaction spans all the rows; a commit for each of 100,000 inserts would dominate the
    // fill.
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, BIRTHDAY, BIRTHCHK, MARRYDAY, MARRDCHK) "
              "VALUES (?, 'admin', 'HQ', ?, ?, ?, ?, ?, ?, ?)");
    const QDate first(1970, 1, 1);
    for (int i = 0; i < count; ++i) {
        // Unique key from the index, split into millions and remainder: i = 42 gives
        // 240101:000000:000042.
        q.addBindValue(QStringLiteral("240101:%1:%2").arg(i / 1000000, 6, 10, QChar('0')).arg(i % 1000000, 6, 10, QChar('0')));
        q.addBindValue(QString::fromUtf8("홍길동") + QString::number(i));
        q.addBindValue(QString::fromUtf8("한빛상사"));
        q.addBindValue(QStringLiteral("010-%1-%2").arg(1000 + i % 9000).arg(i % 10000, 4, 10, QChar('0')));
        // Birthdays cycle through 12,000 consecutive days, 1970-01-01 to 2002-11-08, so each day
        // of the year recurs over many years.
        q.addBindValue(first.addDays(i % 12000).toString("yyyy-MM-dd"));
        // The sign decides which date a row is matched on: i = 80 is 1970-03-22 with '+', found by
        // the 03-22 pattern in BM_DayContactsQuery, while i = 396 is 1971-02-01 with '-', found by
        // 02-01.
        q.addBindValue(i % 3 == 0 ? "-" : "+");
        // 7 shares no factor with 12,000, so the wedding days still reach each of the 12,000
        // dates, but in a different order from the birthdays.
        q.addBindValue(first.addDays((i * 7) % 12000).toString("yyyy-MM-dd"));
        q.addBindValue(i % 2 == 0 ? "-" : "+");
        if (!q.exec())
            qFatal("insert failed: %s", qUtf8Printable(q.lastError().text()));
    }
    db.commit();
}

// Builds the folder on the first request for a contact count and hands out the same one
// afterwards. The static map owns it, so the returned reference stays valid across benchmarks.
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
    // Both anniversary switches are on, matching the true, true that the bare benchmarks pass to
    // BuildAnniversarySearch.
    slot->WriteFile("system/Tarnwick.ini", DatabasePathIni(*slot) +
                                               "[USER_INFO]\r\nis_daily_tidewatch_birthday=1\r\n"
                                               "is_daily_tidewatch_marryday=1\r\n");
    if (contacts > 0) {
        QSqlDatabase db = OpenTestDatabase(path, "bench-fill");
        InsertContacts(db, contacts);
        db.close();
        // Qt expects no QSqlDatabase copy to be alive when a connection is removed, so the local
        // handle is emptied first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("bench-fill");
    }
    // Comes after the fill connection is gone, so the measured runs do not inherit the write mode
    // chosen for filling.
    KeepDeliveredWrites(path);
    return *slot;
}

// Times construction through exposure by hand; reading the row count and tearing down fall after
// the clock is read.
void BM_TidewatchToWindow(benchmark::State &state)
{
    EnsureBenchApp();
    const int contacts = int(state.range(0));
    TempProgramFolder &folder = Folder(contacts);
    // The variable is process-wide and a cached folder is not made again, so it could still name
    // the folder of another contact count.
    qputenv("TARNWICK_HOME", QFile::encodeName(folder.Path()));
    size_t listed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // A fixed day keeps the result independent of the real date and equal to the day the bare
        // benchmarks query.
        auto window = std::make_unique<TfrmTidewatchmain>(QString(), [] { return QDate(2023, 3, 22); });
        window->connectErrorNotice = [](const QString &detail) { qFatal("no connection: %s", qUtf8Printable(detail)); };
        if (!window->FormShow())
            qFatal("the day view did not open");
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the window was not shown");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        listed = window->fqrData->Rows().size();
        window->SaveAndLeave();
        window.reset();
        // No event loop runs between iterations, so objects queued with deleteLater are freed here
        // instead of piling up into the next start.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["contacts_listed"] = double(listed);
}
BENCHMARK(BM_TidewatchToWindow)->Arg(0)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BareDayToWindow(benchmark::State &state)
{
    EnsureBenchApp();
    const int contacts = int(state.range(0));
    TempProgramFolder &folder = Folder(contacts);
    const QString path = folder.File(QStringLiteral("Database/tarnwickdb.fdb"));
    const QString name = QStringLiteral("bench-bare-day");
    const QString day = QStringLiteral("2023-03-22");
    // Built once outside the timer, so the bare figure covers running the statements but not
    // composing the search.
    const AnniversarySearch search = BuildAnniversarySearch(day, true, true);
    int listed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            // The handle lives in an inner block so that it is gone before DropConnection; the
            // named connection itself stays registered while the window is shown.
            QSqlDatabase db = OpenTestDatabase(path, name);
            if (!db.isOpen())
                qFatal("no bare connection");
            listed = FetchAll(db, AnniversarySelect(search), search.values);
            // This result and the next are discarded; they are fetched for their cost, and only
            // contacts are counted.
            FetchAll(db, QStringLiteral("SELECT OID, USERID, OFFICEID, SOID, SDATE, STIME, TITLE, MEMO FROM DAILY WHERE SDATE = ? "
                                        "ORDER BY STIME"),
                     {day});
            FetchAll(db, QStringLiteral("SELECT OID, USERID, OFFICEID, SDATE, MEMO FROM DAILYMM WHERE SDATE = ? ORDER BY OID"), {day});
        }
        auto window = std::make_unique<QMainWindow>();
        window->setFixedSize(845, 501); // the day view's own size
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the bare window was not shown");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        window.reset();
        DropConnection(name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["contacts_fetched"] = double(listed);
}
BENCHMARK(BM_BareDayToWindow)->Arg(0)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The day's contact statement alone on an open connection at 100,000 contacts: the
// program's keyed statement (arg 1 = 0) beside the plain LIKE statement over every
// contact (arg 1 = 1) that it replaced; both must fetch the same number of rows.
void BM_DayContactsQuery(benchmark::State &state)
{
    EnsureBenchApp();
    const int contacts = int(state.range(0));
    const bool plain = state.range(1) != 0;
    TempProgramFolder &folder = Folder(contacts);
    const QString path = folder.File(QStringLiteral("Database/tarnwickdb.fdb"));
    const QString name = QStringLiteral("bench-day-query");
    const QString day = QStringLiteral("2023-03-22");
    const AnniversarySearch search = BuildAnniversarySearch(day, true, true);
    QString sql = AnniversarySelect(search);
    QVariantList values = search.values;
    if (plain) {
        sql = QStringLiteral("SELECT NAME, OFFICE, BIRTHDAY, BIRTHCHK, MARRYCHK, MARRYDAY, MARRDCHK, HPHONE, TEL1, TEL2, "
                             "TEL3, EXT1 FROM addr WHERE ( ( BIRTHDAY LIKE ? AND BIRTHCHK = '+' ) OR ( BIRTHDAY LIKE ? AND "
                             "BIRTHCHK = '-' ) ) OR ( ( MARRYDAY LIKE ? AND MARRDCHK = '+' ) OR ( MARRYDAY LIKE ? AND "
                             "MARRDCHK = '-' ) ) ORDER BY NAME");
        // One value per placeholder, in statement order: '+' then '-' for birthdays, then the same
        // for wedding days. The leading % accepts any year, which also keeps an index from
        // narrowing the search.
        values = {QStringLiteral("%03-22"), QStringLiteral("%02-01"), QStringLiteral("%03-22"), QStringLiteral("%02-01")};
    }
    // Opened once before the loop, so connecting is not part of any iteration's time.
    QSqlDatabase db = OpenTestDatabase(path, name);
    if (!db.isOpen())
        qFatal("no connection");
    int listed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        listed = FetchAll(db, sql, values);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    db = QSqlDatabase();
    DropConnection(name);
    state.counters["contacts_fetched"] = double(listed);
}
BENCHMARK(BM_DayContactsQuery)->Args({100000, 0})->Args({100000, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
