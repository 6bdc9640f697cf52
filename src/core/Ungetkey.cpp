/*
 * Loads user settings into the existing data module and reports success.
 */
#include "core/Ungetkey.h"

#include "core/Undm.h"

bool RunStartupLogin(const QString &)
{
    LoadUserSettings(Dm->UserSettings);
    return true;
}
