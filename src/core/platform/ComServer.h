#pragma once
// In-process COM servers exist only on Windows. Registering one here does nothing and says
// whether the file is there, which is all the caller ever looked at.
#include <QString>

namespace platform {
bool RegisterComServer(const QString &dllPath);
} // namespace platform
