#pragma once
// What the benchmarks share: the offscreen application, the resident size, and a program
// folder whose data module is connected to a copy of the empty database filled once by the
// benchmark. Filling 100,000 contacts or a million call rows takes minutes, so the filled
// file is kept beside the benchmark program and copied again while it is newer than the
// empty database it was made from.
#include "TestSupport.h"

#include "core/data/Undm.h"
#include "core/settings/Unsettings.h"
#include "core/ui/Unmessage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

inline void EnsureBenchApp()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        // Nobody is there to close a message box: it would stop the run for good. Each one is
        // printed, and questions are answered no.
        SetMessageSink([](const QString &text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
        SetQuestionAnswerer([](const QString &text) {
            std::fprintf(stderr, "question (answered no): %s\n", qPrintable(text));
            return false;
        });
    }
}

// Resident memory of this process in MB.
inline double ResidentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The copy at `path` is written without a disk flush per page write: the rows of a benchmark
// go in once and in one go (the setting of this copy only; the delivered database keeps its
// forced writes).
inline void WriteWithoutFlush(const QString &path)
{
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"),
                                        TestDbUser(), QStringLiteral("-password"), TestDbPassword(), path});
    if (!gfix.waitForFinished(60000) || gfix.exitCode() != 0)
        std::fprintf(stderr, "gfix could not switch off forced writes: the rows are written slowly\n");
}

struct BenchDatabase
{
    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TDm> dm;
    QString path; // the database file the data module is connected to
};

// A program folder whose settings name only the database (every other option has its
// delivered value), a data module connected to it with the administrator's rights, and the
// rows `fill` writes through the update connection, or the kept copy of them under
// `keptName` in the benchmark's folder. `check` tells whether the rows are all there.
inline BenchDatabase OpenFilledBenchDatabase(const QString &keptName, const std::function<void(QSqlDatabase)> &fill,
                                             const std::function<bool(QSqlDatabase)> &check)
{
    BenchDatabase b;
    b.folder = std::make_unique<TempProgramFolder>();
    b.path = CopyEmptyDatabase(b.folder->Path());
    const QString kept = QCoreApplication::applicationDirPath() + QLatin1Char('/') + keptName;
    const QFileInfo empty(QStringLiteral(TARNWICK_TEST_EMPTY_DB));
    const bool reuse = QFileInfo(kept).exists() && QFileInfo(kept).lastModified() > empty.lastModified();
    if (reuse) {
        QFile::remove(b.path);
        QFile::copy(kept, b.path);
        QFile::setPermissions(b.path, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        WriteWithoutFlush(b.path);
    }
    b.folder->WriteFile("system/Tarnwick.ini", "[DATABASE_PATH]\r\ndatabase_address_path="
                                                  + QFile::encodeName(b.folder->Path()) + "Database\r\n");
    b.dm = std::make_unique<TDm>();
    b.dm->connectErrorNotice = [] {};
    if (!b.dm->ConnectDatabase(false))
        qFatal("cannot connect the benchmark database");
    UserSettings &user = Dm->UserSettings;
    LoadUserSettings(user);
    user.user_id = QStringLiteral("admin");
    user.officeid = QStringLiteral("HQ");
    user.WRITEOK = user.DELETEOK = user.DUTY = 1;
    user.is_tel_autoform = 1;
    if (!reuse) {
        QElapsedTimer filling;
        filling.start();
        fill(Dm->fdbAddr_update);
        std::fprintf(stderr, "benchmark rows written in %.1f s\n", filling.elapsed() / 1000.0);
    }
    if (!check(Dm->fdbAddr))
        qFatal("the benchmark database does not hold its rows");
    if (!reuse) {
        // A copy of the filled file, taken while no statement is under way.
        b.dm->fdbAddr.commit();
        QFile::remove(kept);
        QFile::copy(b.path, kept);
    }
    return b;
}

// True when the statement's single value is `expected`.
inline bool CountIs(QSqlDatabase db, const QString &sql, int expected)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() && q.value(0).toInt() == expected;
}

// Runs a bare statement forward-only and reads every value of every row, as a window would;
// the number of rows.
inline int FetchAll(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("bare statement failed: %s", qUtf8Printable(q.lastError().text()));
    int rows = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}
