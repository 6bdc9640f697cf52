#pragma once
// Starting other programs and documents without a shell: arguments travel as a list, so
// nothing in them is ever interpreted.
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Finds the program a stored name means: "X.exe" or "X" of `folder`, matched without regard
// to case; an absolute path is taken as it stands. Empty when nothing executable is found.
QString FindProgram(const QString &folder, const QString &name);

// Starts the program with its arguments. With wait it returns after the program ended.
// Returns the process id, or 0 when the start failed.
qint64 StartProgram(const QString &program, const QStringList &arguments, bool wait);

// Opens a document or an address ("scheme://...", or "mailto:...") with the desktop's
// associated program; any other text is a local file. False when no opener could be started:
// the caller tells the user. Otherwise the opener's verdict comes when it ends, however long
// it runs (an opener without a desktop of its own runs the program itself and may take
// seconds to give up): when no program took the document, `failed` is called on this thread,
// never before this returns. Nothing waits meanwhile.
bool OpenDocument(const QString &pathOrUrl, std::function<void()> failed);

} // namespace platform
