#pragma once
// The one place where text crosses between QString and the CP949 bytes that every file,
// record field and byte-length rule of the system uses.
#include <QByteArray>
#include <QString>

QByteArray ToCp949(const QString &text);
QString FromCp949(const QByteArray &bytes);

// Number of bytes the text takes in CP949 (a Korean syllable is two).
int Cp949Length(const QString &text);

// True when b starts a double-byte CP949 character.
inline bool IsCp949LeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// At most n bytes of the CP949 text, never ending in the first half of a double-byte
// character. Lead and trail bytes are told apart by walking from the first byte, since a
// trail byte can have any value a lead byte has.
QByteArray CutCp949Bytes(const QByteArray &bytes, int n);

// The same cut applied to a QString: the longest prefix whose CP949 form fits n bytes.
QString CutToBytes(const QString &text, int n);
