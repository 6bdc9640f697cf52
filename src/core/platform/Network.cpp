/*
 * Reads the state of the local interfaces and stops at the first that qualifies; no host is
 * contacted, so true does not promise that a given server answers.
 */
#include "core/platform/Network.h"

#include <QNetworkInterface>

namespace platform {

bool IsNetworkUp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        if (!i.addressEntries().isEmpty())
            return true;
    }
    return false;
}

} // namespace platform
