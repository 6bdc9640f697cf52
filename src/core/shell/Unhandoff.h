#pragma once
// The hand-offs of a contact from any list to the dial pad, the message window, the
// spreadsheet export and the e-mail hook. They reach the subsystems through the service
// interfaces, so a list needs to know none of them.
#include "core/data/Unrecords.h"

#include <QString>
#include <QStringList>

#include <functional>

class QTableView;
class QWidget;
class SqlDataSet;

// NAME, OFFICE, BRANCH, CONCERN1, CONCERN2, JUMINNO and OID (as ADDROID) of the dataset's
// current row into the call record, each cut to its field; nothing when the dataset is
// missing, closed or empty.
void CopyContactToCallRecord(CurrentCallRecord &record, SqlDataSet *dataSet);

// The dial pad's number list for a contact: the given number, then each non-empty phone of
// the contact's current row behind its prefix ("휴. " HPHONE, "집. " TEL1, "회. " TEL2 and
// TEL3).
QStringList DialPadNumbers(const QString &number, SqlDataSet *customer);

// Opens the dial pad for the contact: the data module's outgoing call is started anew as
// "걸기" and filled from the contact; the pad lists DialPadNumbers with the contact's first
// number chosen when it has one. Returns when the pad closes.
void DialContact(const QString &number, SqlDataSet *customer, QWidget *owner = nullptr);

// Makes the message window a normal dialog: 980 x 650, fixed border, normal state, centred on
// its screen.
void SizeSmsWindow(QWidget *window);

// Opens the message window on its send page; the contact is its recipient when the number
// has at least 10 characters. Returns when the window closes.
void OpenSmsWindow(const QString &name, const QString &number, QWidget *owner = nullptr);

// The spreadsheet export of a grid: hands on to RunExcelExport unchanged.
void ExportGridToExcel(QTableView *grid, const QString &title, bool memoFlag, bool titleFlag);
// Opens the export dialog for the grid with the title (at most 379 CP949 bytes) and the two
// ticks. A handler set through SetExcelExportHandler takes the place of the dialog (tests).
void RunExcelExport(QTableView *grid, const QString &title, bool memoFlag, bool titleFlag);
using ExcelExportHandler = std::function<void(QTableView *grid, const QString &title, bool memoFlag, bool titleFlag)>;
void SetExcelExportHandler(ExcelExportHandler handler);

// The e-mail buttons' hook: starts nothing.
void OpenMailClient(const QString &address);
