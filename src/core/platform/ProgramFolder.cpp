#include "core/platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
QString WithSlash(QString dir)
{
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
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
        if (!QFileInfo::exists(next)) {
            const QDir dir(current);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    next = current + (current.endsWith('/') ? "" : "/") + entry;
                    break;
                }
            }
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

} // namespace platform
