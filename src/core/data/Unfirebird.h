#pragma once
// Opening the main Firebird database: the embedded engine for a local file, a server for
// "host:path". Both programs and the tests go through here.
#include <QSqlDatabase>
#include <QString>

struct DatabasePathSettings;

// The Firebird root the client library reads (FIREBIRD) and the engine's lock folder
// (FIREBIRD_LOCK), both in the user's private folder (platform::PrivateRuntimeFolder). The
// engine runs in SuperClassic mode so that the main program, the companion program and
// tools can open one local file at the same time; the distribution's root runs Super mode,
// which locks the file to one process. Call before the first connection; idempotent.
// Returns empty, or why the folders could not be used; then no local file can be opened
// and FirebirdEnvironmentError() keeps the reason for the connection notice.
QString PrepareFirebirdEnvironment();
QString FirebirdEnvironmentError();

struct FirebirdFolders
{
    QString root;
    QString lock;
};
// Lays out (or checks and mends) the root and the lock folder inside `privateFolder`,
// linking to `distributionRoot`. A private folder of another user, or one open to others,
// is refused; entries inside that are not what they should be (links pointing elsewhere,
// files of another owner or writable by others, changed content) are replaced. Empty when
// usable, else the reason.
QString LayOutFirebirdRoot(const QString &privateFolder, const QString &distributionRoot, FirebirdFolders &out);

// The name the connection uses: the file "tarnwickdb.fdb" in the database folder for local
// mode; for server modes the server's address, a colon and the path as the server sees it.
QString BuildDatabaseName(const DatabasePathSettings &settings);

struct FirebirdLogin
{
    QString user;
    QString password;
};

// Adds (or replaces) a QIBASE connection of that name, set up for this system's databases
// (UTF8 on the wire; the file stores CP949). Does not open it.
QSqlDatabase AddFirebirdConnection(const QString &connectionName, const QString &databaseName,
                                   const FirebirdLogin &login);

// True when the error means the connection itself is gone (server stopped, network lost),
// as opposed to an error of the statement.
bool IsLostConnectionError(const QSqlError &error);

// Whether a database answers: for a server, a TCP connect within `connectTimeoutMs` (the host
// name is resolved here too: the name service may wait as long as a vanished server), then a
// login on a connection of its own, closed again at once. Blocks; runs on any thread.
struct FirebirdServerProbe
{
    bool answered = false;
    QString error; // why not, for the connection notice
};
FirebirdServerProbe ProbeFirebirdServer(const QString &databaseName, const FirebirdLogin &login, bool server,
                                        int connectTimeoutMs);

// The host and port of a server database name ("host:path", "host/port:path"); false for a
// local file.
bool ServerOfDatabaseName(const QString &name, QString &host, quint16 &port);

// The probe of a server database on a worker while the calling window thread waits in an
// event loop, at most `waitMs`: the windows stay painted and a quit is answered. A server
// gone from the network is then told within the bound, not after the client library's own
// wait of minutes. The worker may outlive the wait; what it finds then goes nowhere.
FirebirdServerProbe WaitForFirebirdServer(const QString &databaseName, const FirebirdLogin &login,
                                          int connectTimeoutMs, int waitMs);
