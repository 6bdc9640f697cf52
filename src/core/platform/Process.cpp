#include "core/platform/Process.h"

#include "core/platform/ProgramFolder.h"

#include <QDesktopServices>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <memory>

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

bool OpenDocument(const QString &pathOrUrl, std::function<void()> failed)
{
    const bool address = pathOrUrl.contains(QLatin1String("://"))
                         || pathOrUrl.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
    const QUrl url = address ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt hands the address to xdg-open and counts the start as success; xdg-open only
    // tells by its exit code that no program took the file. It ends at once when the
    // desktop starts the program, but without a desktop opener of its own it tries the
    // programs it knows one by one (5-6 s under load before it gives up) or runs the
    // program itself until that ends. So the verdict is its exit status, whenever it comes;
    // the window goes on meanwhile.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({address ? url.toString(QUrl::FullyEncoded) : url.toLocalFile()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // One verdict per opener: a failed start reports an error and no end.
    auto told = std::make_shared<bool>(false);
    const auto verdict = [process, told, failed = std::move(failed)](bool ok) {
        if (*told)
            return;
        *told = true;
        process->deleteLater();
        if (!ok && failed)
            failed();
    };
    QObject::connect(process, &QProcess::finished, process, [verdict](int code, QProcess::ExitStatus status) {
        verdict(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [verdict](QProcess::ProcessError error) {
        // Queued: a start that fails at once is told after OpenDocument returned.
        if (error == QProcess::FailedToStart)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [verdict] { verdict(false); }, Qt::QueuedConnection);
    });
    process->start();
    return true;
#else
    // The desktop's own service answers at once.
    (void)failed;
    return QDesktopServices::openUrl(url);
#endif
}

} // namespace platform
