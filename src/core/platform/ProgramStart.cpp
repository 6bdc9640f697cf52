/*
 * Starts programs from the program folder or, failing that, from beside the executable, and
 * remembers whether the executable sits on a USB or IEEE 1394 drive.
 */
#include "core/platform/ProgramStart.h"

#include "core/platform/Process.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/RemovableDrive.h"

qint64 RunProgram(const QString &file, const QStringList &arguments, bool wait)
{
    const QString program = platform::FindProgram(platform::ProgramFolder(), file);
    if (program.isEmpty()) {
        // With TARNWICK_HOME set, the program folder may hold only data, so the executable's own
        // folder is the second place to look.
        const QString alongside = platform::FindProgram(platform::ExecutableFolder(), file);
        if (alongside.isEmpty())
            return 0;
        return platform::StartProgram(alongside, arguments, wait);
    }
    return platform::StartProgram(program, arguments, wait);
}

int GetDriveBusType(const QString &path)
{
    return platform::GetDriveBusType(path);
}

namespace {
// Unknown means not asked yet, which lets a No be cached as well as a Yes.
enum class Tri { Unknown, No, Yes };
Tri g_removable = Tri::Unknown;
} // namespace

void ResetRemovableBusCache()
{
    g_removable = Tri::Unknown;
}

bool IsProgramOnRemovableBus()
{
    if (g_removable != Tri::Unknown)
        return g_removable == Tri::Yes;
    const int bus = GetDriveBusType(platform::ExecutableFolder());
    // BusUnknown counts as No and is cached too, so a failed lookup is not repeated until
    // ResetRemovableBusCache().
    g_removable = (bus == platform::BusUsb || bus == platform::BusIeee1394) ? Tri::Yes : Tri::No;
    return g_removable == Tri::Yes;
}

