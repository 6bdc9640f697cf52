/*
 * Reports whether a path exists, loading and registering nothing.
 */
#include "core/platform/ComServer.h"

#include <QFileInfo>

namespace platform {

bool RegisterComServer(const QString &dllPath)
{
    return QFileInfo::exists(dllPath);
}

} // namespace platform
