#include "core/text/Unnetworktext.h"
#include "core/data/Unfirebird.h"

#include "core/settings/Undbpath.h"
#include "core/settings/Unpathfunction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlError>
#include <QStandardPaths>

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

bool CopyReal(const QString &from, const QString &to)
{
    // Copy what a link points at: a linked intl folder makes the engine refuse KSC_5601.
    const QString source = QFileInfo(from).canonicalFilePath();
    QFile::remove(to);
    return !source.isEmpty() && QFile::copy(source, to);
}

// SuperClassic lets the main program, the companion program and tools open one local file
// at the same time. No loopback provider: a local file is opened by the embedded engine or
// not at all, never handed to a server that happens to run on this machine.
const QByteArray kConf = "# Written by Tarnwick.\n"
                         "ServerMode = SuperClassic\n"
                         "Providers = Remote, Engine12\n";

bool ConfIsCurrent(const QString &root)
{
    QFile conf(root + "/firebird.conf");
    return conf.open(QIODevice::ReadOnly) && conf.readAll() == kConf;
}

bool WriteConf(const QString &root)
{
    QFile conf(root + "/firebird.conf.new");
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    conf.write(kConf);
    conf.close();
    QFile::remove(root + "/firebird.conf");
    return QFile::rename(root + "/firebird.conf.new", root + "/firebird.conf");
}

bool BuildRoot(const QString &root, const QString &dist)
{
    QDir().mkpath(root + "/intl");
    for (const char *entry : {"plugins", "lib", "firebird.msg", "plugins.conf", "databases.conf", "UDF"}) {
        const QString target = dist + '/' + entry;
        const QString link = root + '/' + entry;
        if (QFileInfo::exists(target) && !QFileInfo(link).isSymLink())
            QFile::link(target, link);
    }
    if (!CopyReal(dist + "/intl/fbintl.conf", root + "/intl/fbintl.conf"))
        return false;
    if (!CopyReal(dist + "/intl/libfbintl.so", root + "/intl/libfbintl.so"))
        return false;
    return WriteConf(root);
}

} // namespace

void PrepareFirebirdEnvironment()
{
    static bool done = false;
    if (done || qEnvironmentVariableIsSet("FIREBIRD")) {
        done = true;
        return;
    }
    done = true;
    const QString dist = DistributionRoot();
    if (dist.isEmpty())
        return; // the client library's own defaults are all there is
    const QString root = QDir::tempPath() + QStringLiteral("/tarnwick-firebird-%1").arg(::getuid());
    QLockFile lock(root + ".lock");
    lock.lock();
    if (!ConfIsCurrent(root) || !QFileInfo::exists(root + "/intl/libfbintl.so"))
        BuildRoot(root, dist);
    lock.unlock();
    qputenv("FIREBIRD", QFile::encodeName(root));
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
