#pragma once
// Texts cut to the byte widths of fixed fields (CP949 bytes, on a whole character).
#include <QString>

// Cut to at most n CP949 bytes on a whole character, then leading and trailing characters
// up to the blank removed.
QString CutTextBytes(const QString &text, int n);
// What fits a NUL-terminated field of fieldSize bytes, trimmed.
QString CopyTrimmed(const QString &text, int fieldSize);

