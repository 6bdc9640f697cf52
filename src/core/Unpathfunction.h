#pragma once
// Paths under the program folder, texts in fixed-width fields, starting programs, host
// names, combo-box list files, the removable-drive test and the messaging result texts.
// Helpers return values; the byte limits of the original result areas are kept where a
// caller can see them.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QComboBox;

// Paths. A stored path whose second character is ':' (or that starts with '/') is taken as
// it stands; any other is put behind the program folder. Stored Windows spellings resolve as
// the platform layer says (backslashes, case-insensitive names).
QString GetExeRelativePath(const QString &path);
// folder + name, with exactly one separator between; a null folder means the program folder.
QString JoinPath(const QString &folder, const QString &name);
// program folder + sub, then the file-name part of file; a null sub: program folder + file.
QString GetExeSubPath(const QString &sub, const QString &file = QString());
QString BuildExeSubPath(const QString &sub, const QString &name);
// What follows the last '\' or '/' (at most 79 bytes of it).
QString GetFileNamePart(const QString &path);
void SetCurrentDirToExe();

// Texts in fixed fields.
// Cut to at most n CP949 bytes on a whole character, then leading and trailing characters
// up to the blank removed.
QString CutTextBytes(const QString &text, int n);
// What fits a NUL-terminated field of fieldSize bytes, trimmed.
QString CopyTrimmed(const QString &text, int fieldSize);

// Password scramble: one key byte combined with every byte. The stored form of an ASCII
// password is the classic one; a password whose scrambled bytes could not survive an INI
// line (line breaks, NUL, edge blanks or quotes, a first byte that reads as plain text) is
// stored as '~' followed by the scrambled bytes in hexadecimal, which the loader knows.
QByteArray ScrambleText(const QString &text);
QString UnscrambleText(const QByteArray &stored, int n);
QString UnscrambleText(const QByteArray &stored);
// The user_pwd rule: a stored value starting with an ASCII letter or digit is plain text.
QString DecodeStoredPassword(const QByteArray &stored);

// Programs and network.
// Starts a program of the program folder (or an absolute one) with its arguments, never
// through a shell. Returns the process id, or 0 when it could not be started.
qint64 RunProgram(const QString &file, const QStringList &arguments = {}, bool wait = false);
// A name starting with an ASCII letter becomes the dotted IPv4 address of its first
// address; anything else, or a failed lookup, comes back unchanged. Names of 40 bytes or
// more are not looked up.
QString ResolveHostAddress(const QString &name);
void LoadComboItems(QComboBox *combo, const QString &fileName);
void SaveComboItems(const QComboBox *combo, const QString &fileName);

// Drives.
int GetDriveBusType(const QString &path);
bool IsProgramOnRemovableBus();
void ResetRemovableBusCache(); // start of the program (and tests)

// Messaging result codes.
QString GetMessageResultText(const QString &code);
