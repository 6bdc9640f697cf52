#pragma once
// Small helpers the telephony units share: Korean texts from UTF-8 literals and the data
// module's telephony settings (defaults when there is no data module).
#include "core/data/Undm.h"
#include "core/text/Untext.h"

#include <QString>

// The telephony units' name for U.
inline constexpr QString (&CtiText)(const char *) = U;

inline CtiSettings &CurrentCtiSettings()
{
    static CtiSettings none;
    return Dm ? Dm->CtiSettings : none;
}
