#include "core/text/Unnetworktext.h"
#include "core/data/Unfirebird.h"

#include "core/settings/Undbpath.h"
#include "core/settings/Unpathfunction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QSqlDatabase>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include "core/platform/LibraryLookup.h"
#include "core/platform/PrivateFolder.h"
#include "core/platform/SocketWatch.h"
#include "core/platform/WorkerThreads.h"

#include <QHash>
#include <QSet>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <unistd.h>

namespace {

QString DistributionRoot()
{
    const QStringList candidates = {
        QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"),
        QStringLiteral("/usr/lib/aarch64-linux-gnu/firebird/3.0"),
        QStringLiteral("/usr/lib/firebird/3.0"),
        QStringLiteral("/opt/firebird"),
    };
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c + "/plugins"))
            return c;
    }
    return {};
}

bool SameContent(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fa.size() == fb.size()
           && fa.readAll() == fb.readAll();
}

// Writes `data` into `to` through a fresh file of mode 0600 renamed into place, so nothing
// that stood at that name before (a file of someone else, a link) is written through.
bool WritePrivateFile(const QString &to, const QByteArray &data)
{
    const QString temp = to + QStringLiteral(".new");
    QFile::remove(temp);
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    if (!written || ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

// SuperClassic lets the main program, the companion program and tools open one local file
// at the same time. No loopback provider: a local file is opened by the embedded engine or
// not at all, never handed to a server that happens to run on this machine. In this mode each
// connection has a page cache of its own, 256 pages unless set, and the program holds several
// connections. The pages' memory is taken as pages are read, so a small database costs no
// more than its own size; a large one fills every connection's cache to the top as its lists
// are scrolled and its call log read: at 4,096 pages (32 MB) a connection, that alone put the
// program far above what a desktop program should hold. 1,024 pages keep the index pages and
// the rows the month view reads again for every month of a large book.
const QByteArray kConf = "# Written by Tarnwick.\n"
                         "ServerMode = SuperClassic\n"
                         "Providers = Remote, Engine12\n"
                         "DefaultDbCachePages = 1024\n";

const char *const kLinkedEntries[] = {"plugins", "lib", "firebird.msg", "plugins.conf", "databases.conf", "UDF"};
// Copied, not linked: a linked intl folder makes the engine refuse KSC_5601.
const char *const kCopiedEntries[] = {"intl/fbintl.conf", "intl/libfbintl.so"};

// Puts one entry of the root right: a link to the distribution's entry, checked before
// it is trusted; anything else at that name is replaced.
QString FixLink(const QString &root, const QString &dist, const QString &entry)
{
    const QString target = dist + '/' + entry;
    const QString link = root + '/' + entry;
    if (!QFileInfo::exists(target))
        return {};
    if (platform::CheckLink(link, target).isEmpty())
        return {};
    QFile::remove(link);
    if (!QFile::link(target, link))
        return QStringLiteral("cannot link %1").arg(link);
    return platform::CheckLink(link, target);
}

QString FixCopy(const QString &root, const QString &dist, const QString &entry)
{
    const QString source = QFileInfo(dist + '/' + entry).canonicalFilePath();
    const QString copy = root + '/' + entry;
    if (source.isEmpty())
        return QStringLiteral("%1 is missing").arg(dist + '/' + entry);
    if (platform::CheckOwnFile(copy).isEmpty() && SameContent(source, copy))
        return {};
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly) || !WritePrivateFile(copy, in.readAll()))
        return QStringLiteral("cannot copy %1").arg(source);
    return platform::CheckOwnFile(copy);
}

QString FixConf(const QString &root)
{
    const QString conf = root + QStringLiteral("/firebird.conf");
    QFile current(conf);
    if (platform::CheckOwnFile(conf).isEmpty() && current.open(QIODevice::ReadOnly) && current.readAll() == kConf)
        return {};
    current.close();
    if (!WritePrivateFile(conf, kConf))
        return QStringLiteral("cannot write %1").arg(conf);
    return platform::CheckOwnFile(conf);
}

QString g_environmentError;

} // namespace

QString LayOutFirebirdRoot(const QString &privateFolder, const QString &distributionRoot, FirebirdFolders &out)
{
    out.root = privateFolder + QStringLiteral("/firebird");
    out.lock = privateFolder + QStringLiteral("/firebird-lock");
    // The folders are made private before anything goes in; one that someone else made
    // or opened is refused rather than repaired, since its content cannot be trusted.
    if (QString problem = platform::CheckOwnFolder(privateFolder, true); !problem.isEmpty())
        return problem;
    for (const QString &folder : {out.root, out.root + QStringLiteral("/intl"), out.lock}) {
        if (QString problem = platform::MakePrivateFolder(folder); !problem.isEmpty())
            return problem;
    }
    QLockFile lock(out.root + QStringLiteral("/.layout.lock"));
    lock.lock();
    for (const char *entry : kLinkedEntries) {
        if (QString problem = FixLink(out.root, distributionRoot, QLatin1String(entry)); !problem.isEmpty())
            return problem;
    }
    for (const char *entry : kCopiedEntries) {
        if (QString problem = FixCopy(out.root, distributionRoot, QLatin1String(entry)); !problem.isEmpty())
            return problem;
    }
    return FixConf(out.root);
}

QString PrepareFirebirdEnvironment()
{
    static bool done = false;
    if (done)
        return g_environmentError;
    done = true;
    // The engine's first attach guesses at ICU's name some 160 times; answered from here.
    platform::PrepareLibraryLookup();
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return {};
    const QString dist = DistributionRoot();
    if (dist.isEmpty())
        return {}; // the client library's own defaults are all there is
    QString problem;
    const QString privateFolder = platform::PrivateRuntimeFolder(&problem);
    FirebirdFolders folders;
    if (problem.isEmpty())
        problem = LayOutFirebirdRoot(privateFolder, dist, folders);
    if (!problem.isEmpty()) {
        g_environmentError = QString::fromUtf8("데이터베이스 엔진 폴더를 쓸 수 없습니다: ") + problem;
        // The client library must not fall back to a shared root: point it at nothing.
        qputenv("FIREBIRD", QByteArray("/nonexistent/tarnwick-firebird-refused"));
        return g_environmentError;
    }
    qputenv("FIREBIRD", QFile::encodeName(folders.root));
    // The distribution's lock folder in the temporary folder belongs to the server's group;
    // an ordinary user could not open a local file through it.
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folders.lock));
    return {};
}

QString FirebirdEnvironmentError()
{
    return g_environmentError;
}

QString BuildDatabaseName(const DatabasePathSettings &s)
{
    static const QString kFile = QStringLiteral("tarnwickdb.fdb");
    if (s.clientserver_mode == 0)
        return JoinPath(s.database_address_path, kFile);
    const QString host = ResolveHostAddress(s.database_server_domain);
    if (s.databasecs_subid.startsWith(':'))
        return host + s.databasecs_subid;
    // The path is the server's: keep its own kind of separator.
    const QString base = s.databasecs_address_path;
    const QChar sep = (base.contains('/') && !base.contains('\\')) ? QChar('/') : QChar('\\');
    auto join = [sep](QString a, const QString &b) {
        if (!a.endsWith(sep) && !a.isEmpty())
            a += sep;
        return a + b;
    };
    if (!s.databasecs_subid.isEmpty())
        return host + ':' + join(join(base, s.databasecs_subid), kFile);
    return host + ':' + join(base, kFile);
}

QSqlDatabase AddFirebirdConnection(const QString &connectionName, const QString &databaseName,
                                   const FirebirdLogin &login)
{
    PrepareFirebirdEnvironment();
    // Windows keep handles of the connection; reusing it keeps those handles valid.
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    db.close();
    db.setDatabaseName(databaseName);
    db.setUserName(login.user);
    db.setPassword(login.password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    return db;
}

bool IsLostConnectionError(const QSqlError &error)
{
    // Only the network family counts: the connection went and reconnecting brings it back.
    // SQLCODE -902 alone says nothing of the kind; every fatal error has it, a damaged page
    // ("internal Firebird consistency check") as much as a dead server, and a damaged
    // database must be reported, not retried in silence. QIBASE gives the SQLCODE as the
    // native code and the messages of the whole status vector as the database text, so the
    // family is told by its gds numbers where a caller has them, else by the messages
    // Firebird prints for those numbers:
    //   335544721 isc_network_error   "Unable to complete network request to host"
    //   335544722 isc_net_connect_err "Failed to establish a connection."
    //   335544726 isc_net_read_err    "Error reading data from the connection."
    //   335544727 isc_net_write_err   "Error writing data to the connection."
    //   335544741 isc_lost_db_connection "Connection lost to database"
    //   335544856 isc_att_shutdown    "connection shutdown"
    static const QStringList kCodes = {QStringLiteral("335544721"), QStringLiteral("335544722"),
                                       QStringLiteral("335544726"), QStringLiteral("335544727"),
                                       QStringLiteral("335544741"), QStringLiteral("335544856")};
    if (kCodes.contains(error.nativeErrorCode()))
        return true;
    static const char *const kTexts[] = {"Unable to complete network request", "Failed to establish a connection",
                                         "Error reading data from the connection",
                                         "Error writing data to the connection", "connection lost to database",
                                         "connection shutdown"};
    const QString text = error.databaseText() + QLatin1Char('\n') + error.driverText();
    if (text.contains(QLatin1String("consistency check"), Qt::CaseInsensitive))
        return false;
    for (const char *known : kTexts) {
        if (text.contains(QLatin1String(known), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString ConnectErrorText(const QSqlError &error)
{
    const QString engine = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    // isc_wrong_ods: "unsupported on-disk structure for file ...; found 11.2, support 12.2".
    static const QRegularExpression ods(QStringLiteral("unsupported on-disk structure.*found (\\d+)\\.(\\d+)"),
                                        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = ods.match(engine);
    if (error.nativeErrorCode() != QLatin1String("335544379") && !m.hasMatch())
        return engine;
    const int found = m.hasMatch() ? m.captured(1).toInt() : 0;
    QString advice;
    if (found > 0 && found < 12) {
        const QString made = found == 11 ? QStringLiteral("Firebird 2.x") : QStringLiteral("Firebird 1.x");
        advice = QString::fromUtf8("이 데이터베이스 파일은 %1에서 만든 옛 형식(ODS %2)이라 이 프로그램의 Firebird 3으로는 "
                                   "열 수 없습니다.\n옮기는 방법: 옛 Firebird 서버에서 gbak -b 로 백업 파일(.fbk)을 만든 뒤, "
                                   "이 PC(또는 새 서버)의 Firebird 3에서 gbak -c 로 새 데이터베이스 파일에 복원하고 그 파일을 "
                                   "쓰도록 설정해 주세요. 원래 파일은 그대로 두십시오.")
                     .arg(made)
                     .arg(found);
    } else {
        advice = QString::fromUtf8("이 데이터베이스 파일은 이 프로그램의 Firebird 3이 읽지 못하는 형식(ODS %1)입니다. "
                                   "그 파일을 만든 Firebird에서 gbak -b 로 백업한 뒤 Firebird 3의 gbak -c 로 복원해 주세요.")
                     .arg(found > 0 ? QString::number(found) : QStringLiteral("?"));
    }
    return advice + QStringLiteral("\n(") + engine + QLatin1Char(')');
}

namespace {
// The watch's name of each watched connection's socket, by connection name.
QMutex g_watchMutex;
QHash<QString, quint64> g_watches;
// The connections whose last open the watch cut.
QSet<QString> g_openCut;

// The first message of the server's wire protocol (op_connect, XDR): what a Firebird server
// answers at once on a fresh connection whatever its attachments are doing. A client that
// offers protocol 13 gets an accept; any answer at all says the server still answers.
QByteArray FirebirdGreeting()
{
    QByteArray out;
    auto word = [&out](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        out.append(bytes, 4);
    };
    word(1);  // op_connect
    word(19); // op_attach
    word(3);  // CONNECT_VERSION3
    word(1);  // arch_generic
    word(0);  // no file name
    word(1);  // one protocol offered
    word(0);  // no user identification
    word(0x8000 | 13);
    word(1);  // arch_generic
    word(2);  // ptype_rpc
    word(5);  // ptype_lazy_send
    word(2);  // weight
    return out;
}

// The socket an open has just made, among every one the process made meanwhile: another thread
// of the program (the call look-up, the row writer, the message server's link, the watch's own
// question) may open its own at the same moment, and a connection left without its socket can
// neither be cut with the other when its server counts as lost nor tell that the watch cut it.
// Only a socket to the server's port can be the connection's; of several, the one whose bytes
// move with a round trip of the connection alone. 0 when it cannot be told; `answered` false
// when that round trip failed.
quint64 OwnSocketOf(const QSqlDatabase &db, const std::set<quint64> &added, quint16 port, bool &answered)
{
    answered = true;
    std::set<quint64> candidates;
    for (const auto &[inode, state] : platform::TcpSocketStates(added)) {
        if (state.peerPort == port)
            candidates.insert(inode);
    }
    for (int round = 0; round < 3 && candidates.size() > 1; ++round) {
        const std::map<quint64, platform::TcpSocketState> before = platform::TcpSocketStates(candidates);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) || !q.next()) {
            answered = false;
            return 0;
        }
        q.finish();
        std::set<quint64> moved;
        for (const auto &[inode, state] : platform::TcpSocketStates(candidates)) {
            const auto was = before.find(inode);
            if (was != before.end() && state.progress != was->second.progress)
                moved.insert(inode);
        }
        if (moved.empty())
            return 0;
        candidates = moved;
    }
    return candidates.size() == 1 ? *candidates.begin() : 0;
}
} // namespace

void WatchServerOf(const QString &databaseName)
{
    QString host;
    quint16 port = 0;
    if (!ServerOfDatabaseName(databaseName, host, port))
        return;
    static QMutex mutex;
    static std::set<quint16> ports;
    QMutexLocker lock(&mutex);
    if (ports.insert(port).second)
        platform::SocketWatch::WatchServerPort(port, FirebirdGreeting());
}

bool OpenWatchedConnection(QSqlDatabase &db)
{
    {
        QMutexLocker lock(&g_watchMutex);
        platform::SocketWatch::Unwatch(g_watches.take(db.connectionName()));
        g_openCut.remove(db.connectionName());
    }
    QString host;
    quint16 port = 0;
    if (!ServerOfDatabaseName(db.databaseName(), host, port))
        return db.open();
    // Once the program ends nothing opens a new attachment to a server: it would wait on the
    // server the end is leaving.
    if (platform::SocketWatch::QuitWasAsked()) {
        db.close();
        return false;
    }
    // Every socket to the server is watched, the open's own included, from before the open.
    WatchServerOf(db.databaseName());
    const std::set<quint64> before = platform::TcpSocketsOfProcess();
    const quint64 cutsBefore = platform::SocketWatch::CutsOfThisThread();
    {
        // The open's first request is the greeting the watch asks with: left unanswered while
        // the watch's own is answered, it was lost on the way, and the open fails as lost.
        platform::SocketWatch::Opening opening;
        if (!db.open()) {
            if (platform::SocketWatch::CutsOfThisThread() != cutsBefore) {
                QMutexLocker lock(&g_watchMutex);
                g_openCut.insert(db.connectionName());
            }
            return false;
        }
    }
    // Named, so that the connection can say later whether the watch cut it and be cut with the
    // other when its server counts as lost; watched either way.
    std::set<quint64> added;
    for (const quint64 inode : platform::TcpSocketsOfProcess()) {
        if (!before.count(inode))
            added.insert(inode);
    }
    bool answered = true;
    const quint64 own = OwnSocketOf(db, added, port, answered);
    if (!answered) {
        // The server went between the open and that round trip: the open fails as one it left
        // unanswered, so that what opens after it (the other connection of a restore) does not
        // wait for it a second time.
        if (platform::SocketWatch::CutsOfThisThread() != cutsBefore) {
            QMutexLocker lock(&g_watchMutex);
            g_openCut.insert(db.connectionName());
        }
        CloseWatchedConnection(db);
        return false;
    }
    if (own != 0) {
        const quint64 id = platform::SocketWatch::Watch(own);
        QMutexLocker lock(&g_watchMutex);
        if (id != 0)
            g_watches.insert(db.connectionName(), id);
    }
    return true;
}

void CloseWatchedConnection(QSqlDatabase &db)
{
    quint64 id = 0;
    {
        QMutexLocker lock(&g_watchMutex);
        id = g_watches.take(db.connectionName());
    }
    if (db.isValid()) {
        // A close is the detach's round trip: a server that does not answer it is not worth
        // asking about. At the end not even that long: the server ends an attachment whose socket
        // closed as it ends a detached one, and the end's deadline is shared by every wait.
        platform::SocketWatch::ThreadBound bound(platform::SocketWatch::QuitWasAsked() ? kEndingCloseBoundMs
                                                                                      : kClosingAnswerBoundMs);
        db.close();
    }
    platform::SocketWatch::Unwatch(id);
}

bool WatchCutConnection(const QSqlDatabase &db)
{
    QMutexLocker lock(&g_watchMutex);
    return g_openCut.contains(db.connectionName()) || platform::SocketWatch::WasCut(g_watches.value(db.connectionName()));
}

void CutWatchedConnection(const QSqlDatabase &db)
{
    QMutexLocker lock(&g_watchMutex);
    platform::SocketWatch::Cut(g_watches.value(db.connectionName()));
}

QSqlError FailureOn(const QSqlDatabase &db, const QSqlError &error)
{
    if (!IsLostConnectionError(error) && WatchCutConnection(db)) {
        // isc_net_read_err, the words Firebird gives a read from a socket shut down under it:
        // the family every judge of a lost connection takes for one.
        QString words = QStringLiteral("Error reading data from the connection.");
        if (!error.databaseText().isEmpty())
            words += QLatin1Char('\n') + error.databaseText();
        return QSqlError(error.driverText().isEmpty() ? QStringLiteral("Unable to execute statement") : error.driverText(),
                         words, QSqlError::ConnectionError, QStringLiteral("335544726"));
    }
    if (error.isValid())
        return error;
    // Nothing opens or runs once the program ends, and that says so.
    if (platform::SocketWatch::QuitWasAsked())
        return EndingError();
    return QSqlError(QStringLiteral("the statement failed without an error"), QString(), QSqlError::UnknownError);
}

bool OpenAttachment(const QString &connectionName, const QString &databaseName, const FirebirdLogin &login,
                    QSqlError *error)
{
    QSqlDatabase db = AddFirebirdConnection(connectionName, databaseName, login);
    if (OpenWatchedConnection(db))
        return true;
    if (error)
        *error = FailureOn(db, db.lastError());
    return false;
}

AttachmentSource SourceOfConnection(const QSqlDatabase &db)
{
    return {db.driverName(), db.databaseName(), db.userName(), db.password(), db.hostName(), db.connectOptions(),
            db.port()};
}

bool OpenAttachmentLike(const QString &connectionName, const AttachmentSource &like, QSqlError *error)
{
    if (like.driver == QLatin1String("QIBASE"))
        PrepareFirebirdEnvironment();
    EndAttachment(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(like.driver, connectionName);
    db.setDatabaseName(like.database);
    db.setUserName(like.user);
    db.setPassword(like.password);
    db.setHostName(like.host);
    db.setPort(like.port);
    db.setConnectOptions(like.options);
    if (OpenWatchedConnection(db))
        return true;
    if (error)
        *error = FailureOn(db, db.lastError());
    return false;
}

void EndAttachment(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        CloseWatchedConnection(db);
    }
    QSqlDatabase::removeDatabase(connectionName);
}

void RegisterAttachmentThread(QThread *thread, std::function<void()> stop)
{
    platform::TrackWorker(thread, std::move(stop));
}

int EndWaitLeftMs(int boundMs)
{
    return platform::EndTimeLeftMs(boundMs);
}

QSqlError EndingError()
{
    return QSqlError(QString::fromUtf8("프로그램이 끝나는 중입니다."), QString(), QSqlError::ConnectionError);
}

QString StoredServerLabel(const DatabasePathSettings &settings)
{
    if (settings.clientserver_mode == 0)
        return QString();
    return ServerLabelOfDatabaseName(settings.database_server_domain + QStringLiteral(":x"));
}

QString ServerLabelOfDatabaseName(const QString &name)
{
    QString host;
    quint16 port = 0;
    if (!ServerOfDatabaseName(name, host, port))
        return QString();
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

bool ServerOfDatabaseName(const QString &name, QString &host, quint16 &port)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    // "C:\..." is a drive, not a host.
    if (colon <= 1)
        return false;
    host = name.left(colon);
    port = 3050;
    const int slash = host.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        bool ok = false;
        const uint p = host.mid(slash + 1).toUInt(&ok);
        if (ok && p > 0 && p < 65536)
            port = quint16(p);
        host = host.left(slash);
    }
    return !host.isEmpty();
}

FirebirdServerProbe ProbeFirebirdServer(const QString &databaseName, const FirebirdLogin &login, bool server,
                                        int connectTimeoutMs)
{
    FirebirdServerProbe out;
    out.databaseName = databaseName;
    QString host;
    quint16 port = 0;
    const bool overNetwork = server && ServerOfDatabaseName(databaseName, host, port);
    if (overNetwork) {
        // Waited for in a loop of this thread's own rather than in waitForConnected: the end
        // of the program stops it at once, where a blocking wait would keep the network
        // classes busy while they are torn down.
        QTcpSocket probe;
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (clock.elapsed() >= connectTimeoutMs || platform::WorkersEnding())
                loop.quit();
        });
        QObject::connect(&probe, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&probe, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        look.start(50);
        probe.connectToHost(host, port);
        if (probe.state() != QAbstractSocket::ConnectedState && probe.error() == QAbstractSocket::UnknownSocketError)
            loop.exec();
        if (probe.state() != QAbstractSocket::ConnectedState) {
            out.error = probe.error() == QAbstractSocket::UnknownSocketError
                            ? QString::fromUtf8("서버 %1 (포트 %2)가 %3초 안에 응답하지 않았습니다.")
                                  .arg(host)
                                  .arg(port)
                                  .arg(connectTimeoutMs / 1000)
                            : QStringLiteral("%1 (%2:%3)").arg(probe.errorString(), host).arg(port);
            probe.abort();
            return out;
        }
        probe.abort();
        if (platform::WorkersEnding()) {
            out.error = QString::fromUtf8("프로그램이 끝나는 중입니다.");
            return out;
        }
    }
    const QString connection = QStringLiteral("server_probe_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = AddFirebirdConnection(connection, databaseName, login);
        // A server that takes the connect and never answers the login would keep this thread
        // inside the client library for good: the watch asks the server on the side and cuts
        // the login when it is silent; the end of the program cuts it at once.
        if (overNetwork)
            WatchServerOf(databaseName);
        const quint64 cutsBefore = platform::SocketWatch::CutsOfThisThread();
        {
            // A login whose greeting went unanswered while the server answers the watch's
            // question (a path that came back dead) is cut as well, not left as a busy server's.
            platform::SocketWatch::Opening opening;
            out.answered = !(overNetwork && platform::SocketWatch::QuitWasAsked()) && db.open();
        }
        if (!out.answered) {
            out.error = db.lastError().isValid() ? ConnectErrorText(db.lastError())
                                                 : QString::fromUtf8("프로그램이 끝나는 중입니다.");
            // Cut by the watch, the library calls it a rejection: the server fell silent instead.
            if (overNetwork && !platform::SocketWatch::QuitWasAsked() && platform::SocketWatch::CutsOfThisThread() != cutsBefore)
                out.error = QString::fromUtf8("서버 %1 (포트 %2)가 로그인에 응답하지 않았습니다.").arg(host).arg(port);
            // A login the watch cut (the server took the connect and then fell silent) is
            // told in the engine's words, which do not say which server.
            const QString server = QStringLiteral("%1:%2").arg(host).arg(port);
            if (overNetwork && !out.error.contains(server))
                out.error += QStringLiteral(" (%1)").arg(server);
        }
        platform::SocketWatch::ThreadBound bound(kClosingAnswerBoundMs);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return out;
}

FirebirdServerProbe WaitForFirebirdServer(const std::function<QString()> &databaseName, const FirebirdLogin &login,
                                          int connectTimeoutMs, int waitMs,
                                          const std::function<void(QEventLoop *)> &waiting, const QString &server)
{
    struct Shared
    {
        QMutex mutex;
        bool done = false;
        FirebirdServerProbe probe;
    };
    const auto shared = std::make_shared<Shared>();
    QThread *worker = platform::NewTrackedWorker([shared, databaseName, login, connectTimeoutMs] {
        const QString name = databaseName();
        FirebirdServerProbe probe = ProbeFirebirdServer(name, login, true, connectTimeoutMs);
        probe.databaseName = name;
        QMutexLocker lock(&shared->mutex);
        shared->probe = std::move(probe);
        shared->done = true;
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(waitMs);
    worker->start();
    if (waiting)
        waiting(&loop);
    loop.exec();
    if (waiting)
        waiting(nullptr);
    QMutexLocker lock(&shared->mutex);
    if (!shared->done) {
        FirebirdServerProbe late;
        late.error = server.isEmpty()
                         ? QString::fromUtf8("서버가 %1초 안에 응답하지 않았습니다.").arg((waitMs + 999) / 1000)
                         : QString::fromUtf8("서버 %1이(가) %2초 안에 응답하지 않았습니다.").arg(server).arg((waitMs + 999) / 1000);
        return late;
    }
    return shared->probe;
}
