#include "core/platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString Quoted(const QString &path)
{
    return QStringLiteral("\"%1\"").arg(path);
}

bool Stat(const QString &path, struct stat &st, QString *error)
{
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(Quoted(path), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

QString OwnerProblem(const QString &path, const struct stat &st)
{
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(Quoted(path)).arg(st.st_uid);
    return {};
}

} // namespace

QString CheckOwnFolder(const QString &path, bool privateOnly)
{
    struct stat st {};
    QString error;
    if (!Stat(path, st, &error))
        return error;
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a link, not a folder").arg(Quoted(path));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(Quoted(path));
    if (const QString owner = OwnerProblem(path, st); !owner.isEmpty())
        return owner;
    const mode_t forbidden = privateOnly ? mode_t(S_IRWXG | S_IRWXO) : mode_t(S_IWGRP | S_IWOTH);
    if (st.st_mode & forbidden)
        return QStringLiteral("%1 is open to other users (mode %2)")
            .arg(Quoted(path))
            .arg(QString::number(st.st_mode & 07777, 8));
    return {};
}

QString MakePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno == ENOENT) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent != path) {
            QDir().mkpath(parent);
            ::mkdir(native.constData(), 0700);
        }
    }
    return CheckOwnFolder(path, true);
}

QString CheckOwnFile(const QString &path)
{
    struct stat st {};
    QString error;
    if (!Stat(path, st, &error))
        return error;
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a plain file").arg(Quoted(path));
    if (const QString owner = OwnerProblem(path, st); !owner.isEmpty())
        return owner;
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 is writable by other users (mode %2)")
            .arg(Quoted(path))
            .arg(QString::number(st.st_mode & 07777, 8));
    return {};
}

QString CheckLink(const QString &path, const QString &target)
{
    struct stat st {};
    QString error;
    if (!Stat(path, st, &error))
        return error;
    if (!S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is not a link").arg(Quoted(path));
    if (const QString owner = OwnerProblem(path, st); !owner.isEmpty())
        return owner;
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer - 1);
    if (n < 0 || QFile::decodeName(QByteArray(buffer, int(n))) != target)
        return QStringLiteral("%1 points elsewhere than %2").arg(Quoted(path), Quoted(target));
    return {};
}

QString PrivateRuntimeFolder(QString *error)
{
    QString base;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder is only trusted when it is the user's own, as the session manager
    // makes it; otherwise the cache folder in the user's home serves.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && CheckOwnFolder(runtime, true).isEmpty())
        base = runtime + QStringLiteral("/tarnwick");
    else
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tarnwick-runtime");
    const QString problem = MakePrivateFolder(base);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return {};
    }
    if (error)
        error->clear();
    return base;
}

} // namespace platform
