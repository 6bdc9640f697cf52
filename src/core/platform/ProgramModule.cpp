/*
 * Looks for a module file in up to two folders, loads it for good and returns the address of one
 * symbol from the first file that yields it.
 */
#include "core/platform/ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

namespace platform {

void *ResolveProgramModule(const QString &fileName, const char *symbol, QString *error, void (*beforeLoad)())
{
    QStringList places = {QCoreApplication::applicationDirPath()};
    const QString configured = qEnvironmentVariable("TARNWICK_MODULE_DIR");
    if (!configured.isEmpty())
        places.prepend(configured);
    QString why = QStringLiteral("%1 is not installed").arg(fileName);
    for (const QString &dir : places) {
        const QString file = QDir(dir).filePath(fileName);
        if (!QFile::exists(file))
            continue;
        // Runs for each file found, so twice when the configured folder's file fails and the one
        // beside the executable is tried next.
        if (beforeLoad)
            beforeLoad();
        QLibrary module(file);
        module.setLoadHints(QLibrary::PreventUnloadHint);
        if (void *found = reinterpret_cast<void *>(module.resolve(symbol)))
            return found;
        // A failure moves on to the next folder; `why` keeps the last one.
        why = QStringLiteral("%1 does not load: %2").arg(file, module.errorString());
    }
    if (error)
        *error = why;
    return nullptr;
}

} // namespace platform
