#pragma once
// The start of the main program: one instance, the splash, the data module, the one-shot
// database marker, the admin password reset, the login, the daily hand-over to the
// companion program, the connection and the main window.
#include "core/users/Unstartoptions.h"

#include <QDate>
#include <QString>

// One connect and disconnect when the marker file exists, then the marker goes.
bool ApplyRestructMarker(const QString &markerName);

// RESETPWD: the admin row gets its id and the configured default password back (stored
// as a hash; AdminDefaultPassword of Unconfig). On a database server only after the
// database owner's password was typed and a login as the owner passed; otherwise the user
// is told who can, and nothing changes (false).
bool ResetAdminPassword(const QString &firstParameter);
// What a start with RESETPWD says when the program already runs (and nothing is reset).
QString RunningInstanceResetText();

// Once a day the companion program shows the day first. True only when it was started,
// so a missing or broken companion never keeps the main program from opening.
bool RunDailyHandOver(const QString &firstParameter, const QDate &today = QDate::currentDate());

// What the start-up gives the layers below it, which never include its units: the windows
// of the data layer's notices, and the main window's splash, exit question and start
// options. RunTarnwick calls it first; a test program calls it too, so that its windows
// meet what the program's windows meet.
void InstallStartServices(const QString &firstParameter);

// SIGTERM, SIGINT or SIGHUP: the program ends as its own exit does, without questions; what
// was typed and not saved in any window is saved.
void CloseProgramOnSignal();

// The main loop of the program. When the program is made to leave from inside it (the
// display's connection broken: the windowing layer calls exit()), typed work is kept as local
// drafts for the next start and the process ends there. The display's loss is watched beside
// the loop too, as a quit signal is: a wait on a server that holds the loop is cut at once, so
// that this end comes within the end's deadline. Returns the loop's code.
int RunMainLoop();

// The message of a start refused because of the program folder (see CheckProgramFolder).
QString ProgramFolderRefusedText(const QString &problem);

// The whole start; returns the process exit code.
int RunTarnwick(int argc, char *argv[]);
