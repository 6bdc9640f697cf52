#pragma once
// Paths under the program folder, the password scramble of the settings files and the
// list files beside them (the items of a combo box, one a line).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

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

// Password scramble: one key byte combined with every byte. The stored form of an ASCII
// password is the classic one; a password whose scrambled bytes could not survive an INI
// line (line breaks, NUL, edge blanks or quotes, a first byte that reads as plain text) is
// stored as '~' followed by the scrambled bytes in hexadecimal, which the loader knows.
QByteArray ScrambleText(const QString &text);
QString UnscrambleText(const QByteArray &stored, int n);
QString UnscrambleText(const QByteArray &stored);
// The user_pwd rule: a stored value starting with an ASCII letter or digit is plain text.
QString DecodeStoredPassword(const QByteArray &stored);

// A list file: one CP949 line per item, lines ended by "\r\n". Loading gives nullopt when
// the file cannot be read; saving replaces the file.
std::optional<QStringList> LoadComboItemList(const QString &fileName);
void SaveComboItemList(const QStringList &items, const QString &fileName);

