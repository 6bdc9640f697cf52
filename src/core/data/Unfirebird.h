#pragma once
// Opening the main Firebird database: the embedded engine for a local file, a server for
// "host:path". Both programs and the tests go through here.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>

class QEventLoop;
class QThread;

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

// What a failed connect tells the user: the engine's own words, and before them, for a failure
// an office can mend itself, what it is and the way out in Korean (a database file of another
// Firebird version's on-disk structure: the way over by backup and restore).
QString ConnectErrorText(const QSqlError &error);

// How long a window waits for the server's answer to one statement at most before it is told:
// the watch (platform/SocketWatch) asks a server that leaves a statement unanswered whether it
// still answers at all, and cuts the statement's socket when it does not, well inside this bound.
// A busy server's long statement is left to finish. A connection about to close waits less; a
// quit cuts a waiting one at once.
inline constexpr int kStatementAnswerBoundMs = 14000;
inline constexpr int kClosingAnswerBoundMs = 1000;
inline constexpr int kEndingCloseBoundMs = 100;

// Every attachment to the main database, whatever thread holds it, is opened and ended through
// these: every socket to its server is watched (the open's own too), no attachment is opened
// once the program ends, and a close waits kClosingAnswerBoundMs at most. A house test checks
// that no other code opens a connection.
//
// Adds (or sets up again) the connection of that name and opens it; false with the reason.
bool OpenAttachment(const QString &connectionName, const QString &databaseName, const FirebirdLogin &login,
                    QSqlError *error = nullptr);
// Where a connection like an open one connects: its driver, database and login, taken on the
// thread that holds it (a connection is used only on the thread that made it).
struct AttachmentSource
{
    QString driver, database, user, password, host, options;
    int port = -1;
    bool operator==(const AttachmentSource &) const = default;
};
AttachmentSource SourceOfConnection(const QSqlDatabase &db);
// The same for a connection like that one, for a thread that works beside the one that holds it.
bool OpenAttachmentLike(const QString &connectionName, const AttachmentSource &like, QSqlError *error = nullptr);
// Closes the connection of that name, if any, and removes it.
void EndAttachment(const QString &connectionName);
// Opens a connection that was added before (AddFirebirdConnection): for those that keep their
// handle across reconnects.
bool OpenWatchedConnection(QSqlDatabase &db);
// Why a statement on `db`, or its last OpenWatchedConnection, failed, from the error `error` it
// gave: never an empty error, and a lost connection whenever the watch cut the connection (its
// server stopped answering), whatever words the client library gave. A prepare cut in the middle
// leaves its query unprepared and the run after it fails on that alone, with no error or one of
// the statement's own; an open cut in its handshake reads as a refused login. Either goes the way
// of any connection lost to a silent server.
QSqlError FailureOn(const QSqlDatabase &db, const QSqlError &error);
// Closes it within kClosingAnswerBoundMs however the server is.
void CloseWatchedConnection(QSqlDatabase &db);
// True when the watch cut that connection, or its last open (its server stopped answering).
bool WatchCutConnection(const QSqlDatabase &db);
// Cuts the socket of that open connection now (nothing for a local file): for a connection to a
// server already counted as lost, whose next statement would otherwise wait for the watch's own
// question again. A statement on it then fails at once as a lost connection.
void CutWatchedConnection(const QSqlDatabase &db);
// Puts every socket to the server of that database name under the watch (nothing for a local file).
void WatchServerOf(const QString &databaseName);
// The error an open refused because the program ends gives.
QSqlError EndingError();
// A thread that holds an attachment for the run (the look-up, the row writer, the late count):
// at the end it is asked to stop (`stop`) and waited for within the end's one deadline with
// every other; one still inside the client library then keeps the libraries from being torn
// down under it.
void RegisterAttachmentThread(QThread *thread, std::function<void()> stop);
// What is left of the end's deadline, at most boundMs (boundMs before the end began).
int EndWaitLeftMs(int boundMs);

// "host:port" of a server database name, as the user is told it; empty for a local file.
QString ServerLabelOfDatabaseName(const QString &name);

// The bounds of a first connect to a server: the connect itself, then the answer to the login.
inline constexpr int kServerConnectTimeoutMs = 5000;
inline constexpr int kServerAnswerTimeoutMs = 10000;

// Whether a database answers: for a server, a TCP connect within `connectTimeoutMs`, then a
// login on a connection of its own, closed again at once. Blocks; runs on any thread.
struct FirebirdServerProbe
{
    bool answered = false;
    QString databaseName; // the name probed, its server's name resolved
    QString error;        // why not, for the connection notice
};
FirebirdServerProbe ProbeFirebirdServer(const QString &databaseName, const FirebirdLogin &login, bool server,
                                        int connectTimeoutMs);

// The host and port of a server database name ("host:path", "host/port:path"); false for a
// local file.
bool ServerOfDatabaseName(const QString &name, QString &host, quint16 &port);

// The probe of a server database on a worker while the calling window thread waits in an
// event loop, at most `waitMs`: the windows stay painted and a quit is answered. A server
// gone from the network is then told within the bound, not after the client library's own
// wait of minutes. The name is made on the worker too (`databaseName`): a server's host name
// waits for the name service, which may be gone as well. `waiting` gets the loop while it
// runs (and null after), for a caller that may end the wait early. The worker may outlive
// the wait; what it finds then goes nowhere.
// `server` names the server in the text of a wait that ran out (the name made on the worker
// is not known then).
FirebirdServerProbe WaitForFirebirdServer(const std::function<QString()> &databaseName, const FirebirdLogin &login,
                                          int connectTimeoutMs, int waitMs,
                                          const std::function<void(QEventLoop *)> &waiting = {},
                                          const QString &server = {});

// "host:port" of the server the settings name, as stored (no name service asked); empty in
// local mode.
QString StoredServerLabel(const DatabasePathSettings &settings);
