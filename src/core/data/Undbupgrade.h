#pragma once
// Bringing an older main database up to the form this program reads. Offices keep their
// database from build to build (and some start from one that holds only the bare tables), so
// every connect checks the version the database records in SCHEMAVERSION and runs the steps
// it lacks, in order. Each step creates only what is missing and commits with the new version
// number, so a step cut short (power lost, process killed) is simply run again; a step that
// fails is rolled back and the program goes on with the older form.
#include <QSqlDatabase>
#include <QString>

#include <functional>

struct FirebirdLogin;

// The version the steps below bring a database to; the delivered empty database has it.
constexpr int kSchemaVersion = 4;

struct UpgradeStep
{
    int version = 0;  // the database's version once this step is done
    QString name;     // what the user reads while it runs or when it fails
};

// The steps in the order they run.
const QList<UpgradeStep> &UpgradeSteps();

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
        Upgraded,  // the missing steps ran
        Newer,     // a database of a later program: opened as it is
        Failed,    // a step failed and was rolled back; failedStep and databaseText say which and why
    };
    Kind kind = UpToDate;
    int fromVersion = 0;
    int version = 0;   // the version the database has now
    QString failedStep;
    QString databaseText;
};

// Upgrades through two connections to one database: `lock` holds the upgrade lock (another
// program that wants to upgrade the same database at once waits for it and then finds the
// work done), `work` runs the steps. onStep is called as each step begins.
UpgradeResult UpgradeDatabase(const QSqlDatabase &work, const QSqlDatabase &lock,
                              const std::function<void(const UpgradeStep &)> &onStep = {});

// The same on connections of its own to the named database (a file, or "host:path"), opened
// and closed here; for a worker thread, where the caller's connections cannot be used.
UpgradeResult UpgradeDatabaseNamed(const QString &databaseName, const FirebirdLogin &login,
                                   const std::function<void(const UpgradeStep &)> &onStep = {});
