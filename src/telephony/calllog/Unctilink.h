#pragma once
// Linking earlier calls to a contact: when a contact is saved, the call rows of the call log
// that belong to no contact yet and whose number contains one of the contact's numbers are
// given the contact's OID, name and company, so the contact's call history shows them. The
// statement is the call log writer's (BuildCallLinkStatement, LinkCallRows).
#include "telephony/engine/Unctilog.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Runs the link on the update connection, committed on its own. Returns the count of call
// rows linked, or -1 when the statement failed; a failure other than a lost connection is
// written to the program's log (the save of the contact goes on either way).
int LinkCallsOn(const QSqlDatabase &updateDb, const QString &oid, const QString &name, const QString &office,
                const QStringList &numbers);
