#pragma once
// The start of the main program: one instance, the splash, the data module, the one-shot
// database marker, the admin password reset, the login, the daily hand-over to the
// companion program, the connection and the main window.
#include <QDate>
#include <QString>

// What the first command-line parameter asks for. Only the first parameter counts.
struct StartOptions
{
    bool resetPassword = false;   // contains RESETPWD (any case)
    bool recall = false;          // contains RECALL (any case)
    bool todayContained = false;  // contains PARAM_TODAY (any case)
    bool todayExact = false;      // is exactly "PARAM_TODAY": also no hand-over
    bool clearErrorRecord = false; // contains CLEAR_ERROR_RECORD (any case)
};
StartOptions ParseStartOptions(const QString &firstParameter);

// Silent login with the stored account: RECALL or PARAM_TODAY anywhere in the parameter.
bool IsLoginSkipped(const QString &firstParameter);

// One connect and disconnect when the marker file exists, then the marker goes.
bool ApplyRestructMarker(const QString &markerName);

// RESETPWD: the admin row gets its id and the configured default password back (stored
// as a hash). The default lives in section RUN_MODE of "Tarnwick.ini", key
// admin_default_password, so an installation can choose its own.
bool ResetAdminPassword(const QString &firstParameter);
QString AdminDefaultPassword();

// Once a day the companion program shows the day first. True only when it was started,
// so a missing or broken companion never keeps the main program from opening.
bool RunDailyHandOver(const QString &firstParameter, const QDate &today = QDate::currentDate());

// The whole start; returns the process exit code.
int RunTarnwick(int argc, char *argv[]);
