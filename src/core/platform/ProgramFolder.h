#pragma once
// Where the installation lives, and how the Windows-style relative paths that the settings
// and records carry (".\system\cti.ini", "System\logo.jpg") map onto this file system.
#include <QString>

namespace platform {

// The program folder with a trailing '/': the environment variable TARNWICK_HOME when set,
// otherwise the folder of the running executable.
QString ProgramFolder();

// The folder of the running executable itself (sibling programs are started from there
// even when TARNWICK_HOME points the data elsewhere).
QString ExecutableFolder();

// True for a path that names its own root: "/x" here, or "C:\x" as stored by Windows.
bool IsAbsoluteStoredPath(const QString &path);

// Turns a stored path into a host path: backslashes become '/', a leading ".\" is dropped,
// a Windows drive ("C:") stands for the program folder, and each component is matched
// without regard to case against what exists below `base` (so "system" and "System" name
// one folder). Components that do not exist yet keep the spelling given.
QString ResolveStoredPath(const QString &base, const QString &path);

// A stored path made absolute under the program folder unless it already is absolute.
QString ResolveProgramPath(const QString &path);

} // namespace platform
