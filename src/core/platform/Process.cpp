#include "core/platform/Process.h"

#include "core/platform/ProgramFolder.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

namespace {
constexpr int kOpenerVerdictMs = 3000;
}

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
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt hands the address to xdg-open and counts the start as success; xdg-open only
    // tells by its exit code that no program took the file. It ends at once when the
    // desktop starts the program (or when there is none); in a desktop without its own
    // opener it runs the program itself, and a program still running after a moment has
    // taken the file. The wait keeps the window painting.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({address ? url.toString(QUrl::FullyEncoded) : url.toLocalFile()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    bool finished = false, ok = false;
    QObject::connect(process, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
        finished = true;
        ok = status == QProcess::NormalExit && code == 0;
        loop.quit();
    });
    QObject::connect(process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            finished = true;
            loop.quit();
        }
    });
    QTimer::singleShot(kOpenerVerdictMs, &loop, &QEventLoop::quit);
    process->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (finished) {
        process->deleteLater();
        return ok;
    }
    // Still running: the program it started has the file. The process object goes when
    // the program ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
#else
    return QDesktopServices::openUrl(url);
#endif
}

} // namespace platform
