#pragma once
// Small helpers the telephony units share: Korean texts from UTF-8 literals and the data
// module's telephony settings (defaults when there is no data module).
#include "core/data/Undm.h"

#include <QString>

inline QString CtiText(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

inline CtiSettings &CurrentCtiSettings()
{
    static CtiSettings none;
    return Dm ? Dm->CtiSettings : none;
}
