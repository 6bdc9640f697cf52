#pragma once
// What the benchmarks share: the offscreen application, the resident size and each case's own
// peak, temporary folders that go also when a run stops, and a program folder whose data
// module is connected to a copy of the empty database filled once by the benchmark. Filling
// 100,000 contacts or a million call rows takes minutes, so the filled file is kept beside
// the benchmark program and copied again while its tables, columns, indexes and procedures
// are those of the empty database the build makes now (the tests make that file anew at every
// run, so its time says nothing). Whatever a case times runs on the delivered database's forced writes.
#include "TestSupport.h"

#include "core/data/Undm.h"
#include "core/settings/Unsettings.h"
#include "core/ui/Unmessage.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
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

// Folders a benchmark made: removed when qFatal stops the run, which skips every destructor.
// A run that ends normally removes them with their owners.
inline QStringList &FoldersRemovedOnFatal()
{
    static QStringList folders;
    return folders;
}

inline void RemoveOnFatal(const QString &folder)
{
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (type == QtFatalMsg) {
                for (const QString &f : std::as_const(FoldersRemovedOnFatal()))
                    QDir(f).removeRecursively();
            }
            if (previous)
                previous(type, context, text);
            else
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        });
    FoldersRemovedOnFatal() << folder;
}

// A program folder that goes also when the run stops on qFatal.
inline std::unique_ptr<TempProgramFolder> MakeBenchFolder()
{
    auto folder = std::make_unique<TempProgramFolder>();
    RemoveOnFatal(folder->Path());
    return folder;
}

// Forced writes (a disk flush per page write) of a database file, as its header says.
inline bool ForcedWritesOf(const QString &path)
{
    QProcess gstat;
    gstat.start(QStringLiteral("fbstat"), {QStringLiteral("-h"), path});
    if (!gstat.waitForFinished(60000) || gstat.exitCode() != 0)
        qFatal("fbstat cannot read the header of %s", qUtf8Printable(path));
    for (const QByteArray &line : gstat.readAllStandardOutput().split('\n')) {
        if (line.trimmed().startsWith("Attributes"))
            return line.contains("force write");
    }
    return false;
}

// The setting of the database the program is delivered with.
inline bool DeliveredForcedWrites()
{
    static const bool on = ForcedWritesOf(QStringLiteral(TARNWICK_TEST_EMPTY_DB));
    return on;
}

inline void SetForcedWrites(const QString &path, bool on)
{
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), on ? QStringLiteral("sync") : QStringLiteral("async"),
                                        QStringLiteral("-user"), TestDbUser(), QStringLiteral("-password"), TestDbPassword(), path});
    if (!gfix.waitForFinished(60000) || gfix.exitCode() != 0)
        qFatal("gfix could not set the forced writes of %s: %s", qUtf8Printable(path),
               gfix.readAllStandardError().constData());
}

// The rows of a benchmark go in once and in one go: while they are written the copy skips
// the disk flush per page write. Every timed case runs on the delivered setting
// (KeepDeliveredWrites), no connection may be open on the file.
inline void WriteWithoutFlush(const QString &path)
{
    SetForcedWrites(path, false);
}

// Puts the file back to the forced writes of the delivered database (a kept copy made
// before may have them off) and says which setting the run has.
inline void KeepDeliveredWrites(const QString &path)
{
    if (ForcedWritesOf(path) != DeliveredForcedWrites())
        SetForcedWrites(path, DeliveredForcedWrites());
    if (ForcedWritesOf(path) != DeliveredForcedWrites())
        qFatal("the benchmark database does not keep the delivered forced writes");
    std::fprintf(stderr, "forced writes: %s, as delivered\n", DeliveredForcedWrites() ? "on" : "off");
}

// Peak resident size of this process since the last ResetPeakResident, in MB. Each case
// resets it at its start, so that it reports its own peak and not one of a case before it.
inline double PeakResidentMb()
{
    return double(ProcessStatusKb("VmHWM")) / 1024.0;
}

inline void ResetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qFatal("cannot reset the peak resident size");
}

// The peak of one case: "peak_MB" the process's peak during the case, "peak_growth_MB" how
// far that is above the resident size at the case's start. The heap a case before freed is
// handed back to the system first: kept resident, it would take this case's growth unseen.
class CasePeak
{
public:
    CasePeak()
    {
        malloc_trim(0);
        ResetPeakResident();
        startMb_ = ResidentMb();
    }
    void Report(benchmark::State &state) const
    {
        const double peak = PeakResidentMb();
        state.counters["peak_MB"] = peak;
        state.counters["peak_growth_MB"] = peak - startMb_;
    }
    double GrowthMb() const { return PeakResidentMb() - startMb_; }

private:
    double startMb_ = 0;
};

struct BenchDatabase
{
    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TDm> dm;
    QString path; // the database file the data module is connected to
};

// A program folder whose settings name only the database (every other option has its
// delivered value), a data module connected to it with the administrator's rights, and the
// rows `fill` writes, or the kept copy of them under `keptName` in the benchmark's folder.
// `check` tells whether the rows are all there. The file has the delivered forced writes.
// A digest of a database's form: every column of every table and view (type, length,
// nullability, default), every index with its columns, every procedure and trigger with its
// source. Two files with the same digest take the same statements the same way.
inline QByteArray SchemaDigest(const QString &path)
{
    const QString name = QStringLiteral("bench-schema");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        QSqlDatabase db = OpenTestDatabase(path, name);
        const char *const statements[] = {
            "SELECT TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_LENGTH,"
            " f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_SCALE, COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0),"
            " CAST(COALESCE(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE, '') AS VARCHAR(2000))"
            " FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
            " WHERE COALESCE(rf.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2",
            "SELECT TRIM(i.RDB$INDEX_NAME), TRIM(i.RDB$RELATION_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0),"
            " COALESCE(i.RDB$INDEX_TYPE, 0), TRIM(s.RDB$FIELD_NAME), s.RDB$FIELD_POSITION"
            " FROM RDB$INDICES i LEFT JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
            " WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 6",
            "SELECT TRIM(RDB$PROCEDURE_NAME), CAST(RDB$PROCEDURE_SOURCE AS VARCHAR(8000)) FROM RDB$PROCEDURES"
            " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1",
            "SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE,"
            " CAST(RDB$TRIGGER_SOURCE AS VARCHAR(8000)) FROM RDB$TRIGGERS"
            " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1",
        };
        for (const char *sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(QString::fromLatin1(sql)))
                qFatal("cannot read the form of %s: %s", qPrintable(path), qPrintable(q.lastError().text()));
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    hash.addData(q.value(i).toString().toUtf8() + '\x1f');
                hash.addData("\n");
            }
            hash.addData("\x1e");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return hash.result();
}

inline BenchDatabase OpenFilledBenchDatabase(const QString &keptName, const std::function<void(QSqlDatabase)> &fill,
                                             const std::function<bool(QSqlDatabase)> &check)
{
    BenchDatabase b;
    b.folder = MakeBenchFolder();
    b.path = CopyEmptyDatabase(b.folder->Path());
    const QString kept = QCoreApplication::applicationDirPath() + QLatin1Char('/') + keptName;
    const bool reuse = QFileInfo(kept).exists() && SchemaDigest(kept) == SchemaDigest(b.path);
    QFile::setPermissions(b.path, QFile::ReadOwner | QFile::WriteOwner);
    if (reuse) {
        QFile::remove(b.path);
        QFile::copy(kept, b.path);
        QFile::setPermissions(b.path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        WriteWithoutFlush(b.path);
        const QString name = QStringLiteral("bench-fill");
        {
            QSqlDatabase db = OpenTestDatabase(b.path, name);
            QElapsedTimer filling;
            filling.start();
            fill(db);
            std::fprintf(stderr, "benchmark rows written in %.1f s\n", filling.elapsed() / 1000.0);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    KeepDeliveredWrites(b.path);
    if (!reuse) {
        QFile::remove(kept);
        QFile::copy(b.path, kept);
        // The fill holds made-up people, but a file of the user's own stays the user's.
        QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner);
    }
    b.folder->WriteFile("system/Tarnwick.ini", DatabasePathIni(*b.folder));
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
    if (!check(Dm->fdbAddr))
        qFatal("the benchmark database does not hold its rows");
    return b;
}

// Closes and forgets a named connection; nothing of it outlives the call.
inline void DropConnection(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Makes what the benchmarks share (`setUp`, may be empty), runs the benchmarks of the
// command line, then `takeDown`: the connections close and the temporary folders go before
// static destruction, while the database client still works.
inline int RunBenchmarks(int argc, char **argv, const std::function<void()> &setUp, const std::function<void()> &takeDown)
{
    EnsureBenchApp();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (setUp)
        setUp();
    benchmark::RunSpecifiedBenchmarks();
    takeDown();
    benchmark::Shutdown();
    // The application ends here, not at static destruction: what the program stops when its
    // application goes (the list's counting thread and its connection) stops while the
    // database client still works.
    delete QCoreApplication::instance();
    return 0;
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
