#pragma once
// The program folder holds one settings folder, "system", whatever case the stored paths
// write it in ("system\cti.ini", "System\logo.jpg"); the path layer (ProgramFolder) finds it
// under any spelling and makes it anew as "system".
#include <QString>
#include <QStringList>

namespace platform {

// A folder of another spelling beside "system" (a copy made by earlier builds, or from
// Windows, which delivered "System" beside "system") is merged into it: its entries move into
// "system" unless one of that name is there already (an identical file is then dropped), and
// it goes once empty; with no "system" it is renamed. A link is left alone. Returns the
// entries that could not be moved.
QStringList MergeSystemFolders(const QString &programFolder);

} // namespace platform
