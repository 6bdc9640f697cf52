#include "core/platform/ProgramFolder.h"
#include "core/platform/SystemFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace platform {

namespace {
QString WithSlash(QString dir)
{
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
}

const QString kSystemFolder = QStringLiteral("system");

// Two plain files of equal bytes (the delivered ones are small).
bool SameFileContent(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (!fa.isFile() || !fb.isFile() || fa.isSymLink() || fb.isSymLink() || fa.size() != fb.size()
        || fa.size() > 64 * 1024 * 1024)
        return false;
    QFile one(a), two(b);
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly))
        return false;
    while (!one.atEnd()) {
        if (one.read(1 << 16) != two.read(1 << 16))
            return false;
    }
    return true;
}

bool HasDriveLetter(const QString &path)
{
    return path.size() >= 2 && path[1] == ':' && path[0].isLetter();
}
} // namespace

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    // No application object yet (early start-up, plain tests): ask the kernel.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return WithSlash(QFileInfo(self.symLinkTarget()).absolutePath());
}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("TARNWICK_HOME");
    if (!home.isEmpty())
        return WithSlash(QDir(home).absolutePath());
    return ExecutableFolder();
}

bool IsAbsoluteStoredPath(const QString &path)
{
    return path.startsWith('/') || HasDriveLetter(path);
}

QString ResolveStoredPath(const QString &base, const QString &stored)
{
    QString path = stored;
    path.replace('\\', '/');
    QString root = base;
    if (HasDriveLetter(path)) {
        // A Windows drive root holds nothing here; files the system kept at the drive
        // root live in the program folder instead.
        path = path.mid(2);
        root = ProgramFolder();
    } else if (path.startsWith('/')) {
        root = QStringLiteral("/");
    }
    QString current = QDir::cleanPath(root);
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            current = QFileInfo(current).path();
            continue;
        }
        QString next = current + (current.endsWith('/') ? "" : "/") + part;
        // The program folder's settings folder is "system" in whatever case a path writes it;
        // a twin of another case is taken only while "system" does not exist.
        const bool settings = part.compare(kSystemFolder, Qt::CaseInsensitive) == 0
                              && current == QDir::cleanPath(ProgramFolder());
        if (settings && QFileInfo::exists(current + (current.endsWith('/') ? "" : "/") + kSystemFolder)) {
            next = current + (current.endsWith('/') ? "" : "/") + kSystemFolder;
        } else if (!QFileInfo::exists(next)) {
            const QDir dir(current);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            bool found = false;
            for (const QString &entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    next = current + (current.endsWith('/') ? "" : "/") + entry;
                    found = true;
                    break;
                }
            }
            // A settings folder made anew is spelled as MergeSystemFolders leaves it.
            if (!found && settings)
                next = current + (current.endsWith('/') ? "" : "/") + kSystemFolder;
        }
        current = next;
    }
    if ((stored.endsWith('\\') || stored.endsWith('/')) && !current.endsWith('/'))
        current += '/';
    return current;
}

QString ResolveProgramPath(const QString &path)
{
    return ResolveStoredPath(ProgramFolder(), path);
}

QStringList MergeSystemFolders(const QString &programFolder)
{
    QStringList left;
    const QDir folder(programFolder);
    const QString target = folder.filePath(kSystemFolder);
    const QStringList entries = folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry == kSystemFolder || entry.compare(kSystemFolder, Qt::CaseInsensitive) != 0)
            continue;
        const QString twin = folder.filePath(entry);
        if (QFileInfo(twin).isSymLink())
            continue;
        const QFileInfo system(target);
        if (!system.exists() && !system.isSymLink()) {
            if (!QDir().rename(twin, target))
                left << twin;
            continue;
        }
        if (!system.isDir() || system.isSymLink()) {
            left << twin;
            continue;
        }
        const QDir from(twin);
        const QStringList names = from.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const QStringList there = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            // A name the settings folder already has, in any case, stays where it is: the
            // one in "system" is the one every path finds.
            const auto same = std::find_if(there.cbegin(), there.cend(),
                                           [&](const QString &t) { return t.compare(name, Qt::CaseInsensitive) == 0; });
            if (same != there.cend()) {
                // The same delivered file in both (a sound copied anew into "system"): one goes.
                if (SameFileContent(from.filePath(name), QDir(target).filePath(*same)))
                    QFile::remove(from.filePath(name));
                else
                    left << from.filePath(name);
            } else if (!QDir().rename(from.filePath(name), QDir(target).filePath(name))) {
                left << from.filePath(name);
            }
        }
        QDir().rmdir(twin);
    }
    return left;
}

} // namespace platform
