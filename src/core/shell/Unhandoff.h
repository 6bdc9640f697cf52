#pragma once
// The hand-offs of a contact from any list to the dial pad, the message window, the
// spreadsheet export, the web browser and the mail program. They reach the subsystems
// through the service interfaces, so a list needs to know none of them. Web and mail
// addresses come from the shared database, so each is checked before the desktop's
// handler gets it, and never reaches a command line.
#include "core/data/Unrecords.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

// A web address as the desktop may open it: only http and https with a host; a text without
// a scheme of its own ("www.example.com", "example.com:8080/a") gets "http://". Nothing for
// any other scheme, a text with blanks or control characters, or an empty text.
std::optional<QString> CheckedWebAddress(const QString &text);
// Opens a checked web address; false (nothing started) when the text is refused. A handler
// that gives up later is told to the user.
bool OpenWebAddress(const QString &text);
// Opens a checked web address from a button: a refused address is told with `refusedText`,
// an address no program took with the address itself.
void OpenWebAddressOrTell(const QString &text, const QString &refusedText, QWidget *owner);

// The "mailto:" address of a plausible e-mail address: at least 6 characters, one '@' with
// text on both sides, a domain with a dot, and none of the blanks, control characters or
// characters that would add headers, recipients or parts to the address ('?', '&', '#', '%',
// ',', ';', ...); the rest percent-encoded. Nothing for any other text.
std::optional<QString> MailtoAddress(const QString &address);
// Opens the desktop's mail program for the address; false (nothing started) when the
// address is refused. A handler that gives up later is told to the user.
bool OpenMailClient(const QString &address);
// The e-mail buttons of the contact list and the record editor: opens the desktop's mail
// program for the address; a refused address is told to the user over `owner`, and so is a
// desktop without a mail program.
void OpenMailClientOrTell(const QString &address, QWidget *owner);

// Hands a checked address or a local file to the desktop's handler, or to the opener a test
// set; an empty function restores the desktop. False when nothing could be started; a
// handler that gives up later calls `failed` then (platform::OpenDocument).
bool OpenWithDesktop(const QString &pathOrUrl, std::function<void()> failed);
void SetWebPageOpener(std::function<bool(const QString &)> opener);
// What the user is told when no program took a file or an address: it names it, so the
// user can open it by hand.
QString NoProgramText(const QString &pathOrUrl);
// OpenWithDesktop, telling the user when no program took it, at once or whenever the
// handler gives up (over `owner` while it is still there).
bool OpenWithDesktopOrTell(const QString &pathOrUrl, QWidget *owner);
