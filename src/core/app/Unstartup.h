#pragma once
// The start of the main program: one instance, the splash, the data module, the one-shot
// database marker, the admin password reset, the login, the daily hand-over to the
// companion program, the connection and the main window.
#include "core/app/Unstartoptions.h"

#include <QDate>
#include <QString>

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

// SIGTERM, SIGINT or SIGHUP: the program ends as its own exit does, without questions.
void CloseProgramOnSignal();

// The whole start; returns the process exit code.
int RunTarnwick(int argc, char *argv[]);
