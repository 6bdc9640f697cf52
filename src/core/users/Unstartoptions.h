#pragma once
// What the program's first command-line parameter asks for. The start-up and the login
// both read it; it lives apart from either so neither has to include the other.
#include <QString>

// Only the first parameter counts.
struct StartOptions
{
    bool resetPassword = false;    // contains RESETPWD (any case)
    bool recall = false;           // contains RECALL (any case)
    bool todayContained = false;   // contains PARAM_TODAY (any case)
    bool todayExact = false;       // is exactly "PARAM_TODAY": also no hand-over
    bool clearErrorRecord = false; // contains CLEAR_ERROR_RECORD (any case)
};
StartOptions ParseStartOptions(const QString &firstParameter);

// Silent login with the stored account: RECALL or PARAM_TODAY anywhere in the parameter.
bool IsLoginSkipped(const QString &firstParameter);
