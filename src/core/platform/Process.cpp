#include "core/platform/Process.h"

#include "core/platform/ProgramFolder.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

QString FindProgram(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return {};
    const QString resolved = ResolveStoredPath(folder, name);
    QFileInfo info(resolved);
    if (info.isFile() && info.isExecutable())
        return info.absoluteFilePath();
    // Windows names carry ".exe"; the programs here do not.
    if (resolved.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        QFileInfo bare(ResolveStoredPath(folder, name.left(name.size() - 4)));
        if (bare.isFile() && bare.isExecutable())
            return bare.absoluteFilePath();
    }
    return {};
}

qint64 StartProgram(const QString &program, const QStringList &arguments, bool wait)
{
    if (program.isEmpty())
        return 0;
    if (!wait) {
        qint64 pid = 0;
        if (!QProcess::startDetached(program, arguments, QString(), &pid))
            return 0;
        return pid;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished(-1);
    return pid;
}

bool OpenDocument(const QString &pathOrUrl)
{
    const bool address = pathOrUrl.contains(QLatin1String("://"))
                         || pathOrUrl.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
    const QUrl url = address ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

} // namespace platform
