#pragma once
// Bringing an older main database up to the form this program reads. Offices keep their
// database from build to build (and some start from one that holds only the bare tables), so
// every connect checks the version the database records in SCHEMAVERSION and, when it is
// older, adds what the database lacks of the schema script db/schema.sql, which the build
// embeds: tables, columns (and wider texts), defaults, primary keys, procedures, triggers,
// generators and indexes. Nothing the office made itself is dropped. The structure goes in one
// transaction; the contact search keys and the indexes follow, and the version is raised only
// with the last of them, so an upgrade cut short (power lost, process killed) is simply run
// again; one that fails is undone and the program goes on with the older form. When the
// script changed a body that makes the search keys, the keys the older body made are written
// again with the new one (the database keeps a mark until the last slice is in, so a stop is
// taken up again by the next connect).
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <functional>

struct FirebirdLogin;

// The version the schema script gives a new database (its SCHEMAVERSION row); the upgrade
// brings a database to it. Both come from db/schema.sql at build time.
extern const int kSchemaVersion;
QByteArray SchemaScript();

// How far the upgrade is: the part it runs and, where it counts (the contacts' search keys),
// how many of how many are done; done and total are -1 where it does not count.
struct UpgradeProgress
{
    QString stage;
    qint64 done = -1;
    qint64 total = -1;
};
using UpgradeProgressFn = std::function<void(const UpgradeProgress &)>;
// Asked between the slices of the upgrade (from the thread that runs it): true stops it there,
// as a cut-off process would be stopped, and the next connect takes it up again.
using UpgradeStopFn = std::function<bool()>;

// The version the database records; 0 for a database without the record (the bare tables or
// an earlier build of this program); -1 when it cannot be read.
int ReadSchemaVersion(const QSqlDatabase &db);

// True when the contact book's search keys (ADDRSEEK) are complete and kept by the database,
// so a search may take its candidates from them; false on an older database, where searches
// run the plain statements.
bool ContactSeekKeysReady(const QSqlDatabase &db);

struct UpgradeResult
{
    enum Kind {
        UpToDate,  // nothing to do
        Upgraded,  // the missing objects were added
        Newer,     // a database of a later program: opened as it is
        Failed,    // the upgrade failed and was undone; failedStep and databaseText say where and why
        Stopped,   // stopped when asked, between two slices; the next connect goes on with it
    };
    Kind kind = UpToDate;
    int fromVersion = 0;
    int version = 0;   // the version the database has now
    QString failedStep;
    QString databaseText;
};

// Upgrades through two connections to one database: `lock` holds the upgrade lock (another
// program that wants to upgrade the same database at once waits for it and then finds the
// work done), `work` runs the statements. onProgress is called as each part begins and as the
// search keys are written, on the calling thread.
UpgradeResult UpgradeDatabase(const QSqlDatabase &work, const QSqlDatabase &lock, const UpgradeProgressFn &onProgress = {},
                              const UpgradeStopFn &stopAsked = {});

// The same to the objects of another script of the same form and its version (a later schema,
// in the tests).
UpgradeResult UpgradeDatabaseToScript(const QSqlDatabase &work, const QSqlDatabase &lock, const QByteArray &script,
                                      int version, const UpgradeProgressFn &onProgress = {});

// The same on connections of its own to the named database (a file, or "host:path"), opened
// and closed here; for a worker thread, where the caller's connections cannot be used.
UpgradeResult UpgradeDatabaseNamed(const QString &databaseName, const FirebirdLogin &login,
                                   const UpgradeProgressFn &onProgress = {}, const UpgradeStopFn &stopAsked = {});
