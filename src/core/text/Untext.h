#pragma once
// Korean texts stand in the source as UTF-8 literals; U("...") is the QString of one.
// A file that sees this header, directly or through another, keeps no U of its own (the two
// would clash).
#include <QString>

inline QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
