#pragma once
// Starting other programs and documents without a shell: arguments travel as a list, so
// nothing in them is ever interpreted.
#include <QString>
#include <QStringList>

namespace platform {

// Finds the program a stored name means: "X.exe" or "X" of `folder`, matched without regard
// to case; an absolute path is taken as it stands. Empty when nothing executable is found.
QString FindProgram(const QString &folder, const QString &name);

// Starts the program with its arguments. With wait it returns after the program ended.
// Returns the process id, or 0 when the start failed.
qint64 StartProgram(const QString &program, const QStringList &arguments, bool wait);

// Opens a document or an address ("scheme://...", or "mailto:...") with the desktop's
// associated program; any other text is a local file. False when no program took it (no
// opener, or the opener found no program for it): the caller tells the user.
bool OpenDocument(const QString &pathOrUrl);

} // namespace platform
