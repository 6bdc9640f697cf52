/*
 * Judges files and folders by owner, type and mode bits, and words each refusal as a sentence;
 * from the checks an empty string means passed, while from the two functions that return a path it
 * means refused. The checks for the user's own files accept only the effective user as owner and
 * look at a link itself, while those for the program folder also accept root and follow links. At
 * a start SettleProgramFolder resolves TARNWICK_HOME, writes the result back to the environment
 * and only then checks the folder. PrivateRuntimeFolder picks a place and leaves creating and
 * checking it to MakePrivateFolder.
 */
#include "core/platform/PrivateFolder.h"
#include "core/platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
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

// Uses lstat, so a link is described itself and not what it points at; the link tests of the
// callers depend on that.
bool Stat(const QString &path, struct stat &st, QString *error)
{
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(Quoted(path), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// Root is not excepted here, unlike in TrustedOwner: a folder of root's fails for an ordinary
// user.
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
    // Mode 0755 passes without privateOnly, as it has no write bit for group or others, and fails
    // with it; 0700 passes both.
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
    // Other failures are left to the check at the end: an existing folder gives EEXIST and is then
    // judged as it stands. Its mode is not changed, so one left at 0755 is refused, not repaired.
    if (::mkdir(native.constData(), 0700) != 0 && errno == ENOENT) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent != path) {
            // Only the last folder gets mode 0700 here; the parents are made with the default
            // mode.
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
    // Reading by others is allowed: 0644 passes, 0664 does not.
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
    // readlink adds no terminating zero, so n bounds the text. The target is compared as stored,
    // without resolving it: "/a/b/" does not match "/a/b", though both name one folder.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer - 1);
    if (n < 0 || QFile::decodeName(QByteArray(buffer, int(n))) != target)
        return QStringLiteral("%1 points elsewhere than %2").arg(Quoted(path), Quoted(target));
    return {};
}

namespace {

// This user or root: root owns the installed program folder, and whoever is root can change
// anything anyway.
bool TrustedOwner(uid_t owner, unsigned uid)
{
    return owner == uid || owner == 0;
}

// Drops the file type and keeps the permission, set-id and sticky bits in octal: 040775 reads
// "775".
QString Mode(mode_t mode)
{
    return QString::number(mode & 07777, 8);
}

bool IsSettingsOrDatabaseFolder(const QString &entry)
{
    return entry.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0 ||
           entry.compare(QLatin1String("database"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString CheckProgramFolderFor(const QString &folder, unsigned uid)
{
    QString path = folder;
    // ProgramFolder() ends in a slash, which would show up in the messages; the size test keeps
    // "/" itself from becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // stat follows a link, so the type, owner and mode tested below are those of the folder behind
    // it.
    if (::stat(native.constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(Quoted(path), QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(Quoted(path));
    if (!TrustedOwner(st.st_uid, uid))
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(Quoted(path)).arg(st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 is writable by other users (mode %2)").arg(Quoted(path), Mode(st.st_mode));
    const QDir dir(path);
    // Hidden is needed for names with a leading dot, which can be executable like others.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QString file = dir.filePath(entry);
        const QByteArray name = QFile::encodeName(file);
        // For a link these two differ, the link itself and what it leads to; for other entries
        // they hold the same.
        struct stat link {};
        struct stat target {};
        if (::lstat(name.constData(), &link) != 0 || ::stat(name.constData(), &target) != 0)
            continue; // gone meanwhile, or a link to nothing: nothing to run
        if (IsSettingsOrDatabaseFolder(entry)) {
            // The settings name the programs a menu runs and the database the program opens.
            if (S_ISLNK(link.st_mode) && !TrustedOwner(link.st_uid, uid))
                return QStringLiteral("%1 is a link that belongs to another user (uid %2)").arg(Quoted(file)).arg(link.st_uid);
            if (!S_ISDIR(target.st_mode))
                continue;
            if (!TrustedOwner(target.st_uid, uid))
                return QStringLiteral("%1 belongs to another user (uid %2)").arg(Quoted(file)).arg(target.st_uid);
            if (target.st_mode & (S_IWGRP | S_IWOTH))
                return QStringLiteral("%1 is writable by other users (mode %2)").arg(Quoted(file), Mode(target.st_mode));
            continue;
        }
        // One execute bit of the three is enough, so 0744 is judged and 0644 skipped. Other
        // subfolders also end here, as they are not regular files.
        if (!S_ISREG(target.st_mode) || !(target.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
            continue;
        // Only the link's owner is tested, since Linux reports mode 0777 for symbolic links and a
        // mode test would refuse them all.
        if (S_ISLNK(link.st_mode) && !TrustedOwner(link.st_uid, uid))
            return QStringLiteral("%1 belongs to another user (uid %2)").arg(Quoted(file)).arg(link.st_uid);
        // The message names the file at the end of the link, as that is the one whose owner or
        // mode is at fault.
        const QString shown = S_ISLNK(link.st_mode) ? QFileInfo(file).canonicalFilePath() : file;
        if (!TrustedOwner(target.st_uid, uid))
            return QStringLiteral("%1 belongs to another user (uid %2)").arg(Quoted(shown)).arg(target.st_uid);
        if (target.st_mode & (S_IWGRP | S_IWOTH))
            return QStringLiteral("%1 is writable by other users (mode %2)").arg(Quoted(shown), Mode(target.st_mode));
    }
    return {};
}

QString CheckProgramFolder(const QString &path)
{
    return CheckProgramFolderFor(path, ::geteuid());
}

QString ResolveTrustedFolderFor(const QString &path, unsigned uid, QString *problem)
{
    const auto refuse = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return QString();
    };
    // A relative path starts at the current folder; doubled and trailing slashes vanish with the
    // empty parts.
    QStringList todo = (QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path)
                           .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString done; // resolved so far, no link in it; empty for "/"
    int links = 0;
    while (!todo.isEmpty()) {
        const QString part = todo.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // Cutting the text gives the true parent only because done holds no link. "/a/b"
            // becomes "/a" and "/a" becomes empty; at the root lastIndexOf gives -1, which max
            // raises to 0, so ".." stays there.
            done.truncate(std::max<qsizetype>(done.lastIndexOf(QLatin1Char('/')), 0));
            continue;
        }
        // Whoever may change the entries of the folder this part lies in may swap the part.
        struct stat parent {};
        const QString parentPath = done.isEmpty() ? QStringLiteral("/") : done;
        if (::stat(QFile::encodeName(parentPath).constData(), &parent) != 0)
            return refuse(QStringLiteral("%1: %2").arg(Quoted(parentPath), QString::fromLocal8Bit(std::strerror(errno))));
        if (!TrustedOwner(parent.st_uid, uid))
            return refuse(QStringLiteral("%1 belongs to another user (uid %2)").arg(Quoted(parentPath)).arg(parent.st_uid));
        // In a sticky folder only an entry's owner, the folder's owner or root may rename or
        // remove the entry, so 1777 passes where 0777 is refused.
        if ((parent.st_mode & (S_IWGRP | S_IWOTH)) && !(parent.st_mode & S_ISVTX))
            return refuse(QStringLiteral("%1 is writable by other users (mode %2)").arg(Quoted(parentPath), Mode(parent.st_mode)));
        const QString next = done + QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(next);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) {
            if (errno != ENOENT)
                return refuse(QStringLiteral("%1: %2").arg(Quoted(next), QString::fromLocal8Bit(std::strerror(errno))));
            // Not there yet: the rest is taken as named.
            todo.prepend(part);
            if (problem)
                problem->clear();
            return done + QLatin1Char('/') + todo.join(QLatin1Char('/'));
        }
        if (!S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        if (!TrustedOwner(st.st_uid, uid))
            return refuse(QStringLiteral("%1 is a link that belongs to another user (uid %2)").arg(Quoted(next)).arg(st.st_uid));
        if (++links > 40)
            return refuse(QStringLiteral("%1: too many links").arg(Quoted(path)));
        char buffer[4096];
        const ssize_t n = ::readlink(native.constData(), buffer, sizeof buffer - 1);
        if (n < 0)
            return refuse(QStringLiteral("%1: %2").arg(Quoted(next), QString::fromLocal8Bit(std::strerror(errno))));
        const QString target = QFile::decodeName(QByteArray(buffer, int(n)));
        // An absolute target starts again from the root; a relative one counts from the folder
        // holding the link, which done still names because it was not moved on to the link.
        if (target.startsWith(QLatin1Char('/')))
            done.clear();
        todo = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + todo;
    }
    if (problem)
        problem->clear();
    return done.isEmpty() ? QStringLiteral("/") : done;
}

QString SettleProgramFolder()
{
    // The launcher refused already and hands its refusal over to be shown.
    if (const QString launcher = qEnvironmentVariable(kLauncherRefusalVariable); !launcher.isEmpty())
        return launcher;
    const QString home = qEnvironmentVariable("TARNWICK_HOME");
    if (!home.isEmpty()) {
        QString problem;
        const QString resolved = ResolveTrustedFolderFor(home, ::geteuid(), &problem);
        if (resolved.isEmpty())
            return problem;
        // Inherited by every program started from here on.
        qputenv("TARNWICK_HOME", QFile::encodeName(resolved));
    }
    // ProgramFolder() reads TARNWICK_HOME again, so this must follow the qputenv above to check
    // the resolved folder; with the variable unset it gives the executable's folder.
    return CheckProgramFolder(ProgramFolder());
}

QString PrivateRuntimeFolder(QString *error)
{
    // A runtime folder that fails its check is not reported, the cache folder is simply used;
    // `error` speaks only of the folder finally chosen.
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
    // Clears what an earlier call may have left in the caller's string.
    if (error)
        error->clear();
    return base;
}

} // namespace platform
