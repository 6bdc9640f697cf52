#pragma once
// Login at start. (Stand-in: accepts the stored account until the login dialog lands.)
#include <QString>

// The start-up login decision; true when a user is logged in. firstParameter is the
// program's first command-line parameter.
bool RunStartupLogin(const QString &firstParameter);
