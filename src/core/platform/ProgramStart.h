#pragma once
// Starting the sibling programs of the program folder, and whether the program runs from a
// removable drive.
#include <QString>
#include <QStringList>

// Starts a program of the program folder (or an absolute one) with its arguments, never
// through a shell. Returns the process id, or 0 when it could not be started.
qint64 RunProgram(const QString &file, const QStringList &arguments = {}, bool wait = false);

int GetDriveBusType(const QString &path);
bool IsProgramOnRemovableBus();
void ResetRemovableBusCache(); // start of the program (and tests)

