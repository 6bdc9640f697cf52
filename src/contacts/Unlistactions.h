#pragma once
// The parts of the contact list's actions that do not need the window: the mark of a row,
// the recipients of a text message, the colours of the payment and call grids under the
// list, and the texts of the questions that name how many rows a bulk action touches.
#include "core/services/Messaging.h"
#include "core/ui/Unsubgrid.h"

#include <QList>
#include <QString>
#include <QStringList>

class SqlDataSet;

// The marked value of SELEC, and the value of an unmarked row (two blanks).
QString MarkedValue();   // "☞"
QString UnmarkedValue(); // "  "
// The mark after a toggle: a row whose SELEC begins with "☞" loses it, any other gets it.
QString ToggledMark(const QString &selec);

// The recipients of a text message from the listed rows, in list order:
//  scope 0: every row from the first (from the current row when fromCurrent) to the end;
//  scope 1: those of them whose SELEC is marked;
//  scope 2: each block-selected row (by OID, in selection order) that is still there.
// A row gives its mobile number (HPHONE) when it is longer than 9 characters and, with
// withHome, its home number (TEL1) on the same rule. The dataset's current row is kept.
QList<SmsRecipient> SmsRecipientsOf(SqlDataSet &dataSet, int scope, bool fromCurrent, bool withHome,
                                    const QStringList &blockOids);

// The colours of a cell of the payment grid (CASH rows) and of the call grid (CTI rows).
GridCellColours CashCellColours(const QString &field, const QString &text, bool rowSelected);
GridCellColours CallCellColours(const QString &field, const QString &text, bool rowSelected);

// The questions of the bulk actions, naming the number of rows.
QString MarkAllQuestion(int count, bool mark);
QString DeleteRowsQuestion(int count);
// The refusal of a bulk action while no search narrows the list.
QString NoSearchRefusal();
