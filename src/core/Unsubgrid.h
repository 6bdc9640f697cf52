#pragma once
// Grid, memo, picture and hand-off helpers of unit Unsubfunction: one look for every list
// (the user's list font, the row colours), the read-only state of a form's data controls and
// of its dataset by the user's rights, date and time stamps typed into memos, pictures
// written as JPEG files, and the hand-offs of a contact to the dial pad, the message window,
// the spreadsheet export and the e-mail hook.
#include "core/Unrecords.h"
#include "core/Unsettings.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QAbstractItemView;
class QPlainTextEdit;
class QTableView;
class QTextEdit;
class QWidget;
class SqlDataSet;

// Colours are stored as $BBGGRR values (low byte red); the values with the high bit set name
// the system's colours (button face, window, window text, highlight), taken from the palette.
QColor ColorFromBgr(int value);

inline constexpr int kGridBookmarkColour = 0xFFF4D4; // rows chosen by multi-selection
inline constexpr int kGridFocusColour = 0xFFDF7C;    // the focused cell of most lists

// The user's list font (section GRID_FONT: FONT_NAME, FONT_SIZE, FONT_BOLD 1 for bold) on a
// grid: its cells and its column titles.
void ApplyGridFont(QTableView *grid, const UserSettings &settings);
void ApplyGridFont(QTableView *grid); // the data module's user settings

struct GridCellColours
{
    QColor text;
    QColor background;
    bool operator==(const GridCellColours &) const = default;
};

// The colours of one cell: the focused (or selected) cell in the focus colours; any other
// cell of a row chosen by multi-selection black on $FFF4D4; every other cell in the base
// colours, black on white unless the grid gives its own.
GridCellColours GridCellColoursFor(bool rowBookmarked, bool cellFocused, const QColor &focusBackground,
                                   const QColor &focusText,
                                   const GridCellColours &base = {Qt::black, Qt::white});

// The text and background colours the user chose (section GRID_FONT) for a column of the
// contact list: NAME, CONCERN1, OFFICE, HPHONE, TEL1 and TEL2; nothing for other columns.
std::optional<GridCellColours> GridFontFieldColours(const UserSettings &settings, const QString &field);

// The cell drawing of the lists. A row is "bookmarked" when the view's selection model holds
// any of its cells as selected (the multi-selection of the lists); the focused cell is the
// view's current index, its whole row when the view selects rows. The style's own drawing
// then runs with those colours.
class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    GridCellDelegate(QAbstractItemView *view, QColor focusBackground, QColor focusText);

    GridCellColours ColoursFor(const QModelIndex &index) const;

    // Colours of the cells that are neither focused nor bookmarked; by default black on white.
    std::function<std::optional<GridCellColours>(const QModelIndex &)> baseColours;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QAbstractItemView *view_;
    QColor focusBackground_;
    QColor focusText_;
};

// Installs the lists' cell drawing on the grid with the focus colours as $BBGGRR values
// (callers pass kGridFocusColour or kGridBookmarkColour and black text); returns the delegate,
// owned by the grid.
GridCellDelegate *DrawGridCell(QAbstractItemView *grid, int focusBackground = kGridFocusColour, int focusText = 0);

// The changes a dataset may make by the user's rights (callers pass WRITEOK and DELETEOK):
// edits and inserts only with editFlag 1, deletes only with deleteFlag 1. A refused change
// stops at its post or delete. The guard wraps the dataset's BeforePost and BeforeDelete as
// they are when it is first installed, so a form sets its own hooks first; calling again only
// changes the flags.
void SetAllowedUpdateKinds(SqlDataSet &dataSet, int editFlag, int deleteFlag);

// The dynamic property that marks a widget as a data control bound to a field (its value is
// the field name).
inline constexpr char kDataFieldProperty[] = "dataField";
void MarkDataControl(QWidget *control, const QString &field);

// Every data control of the form becomes read-only when editFlag is 0 and editable
// otherwise: text edits, memos and spin boxes through their read-only property; combo boxes,
// check boxes and radio groups, which have none, by being disabled.
void SetDataControlsReadOnly(QWidget *form, int editFlag);

// Inserts "first second" (or the one that is given; nothing when both are empty), at most 39
// CP949 bytes, at the memo's cursor in place of its selection. A browsing dataset is first put
// into append state when empty and into edit state otherwise.
void InsertMemoText(QPlainTextEdit *memo, SqlDataSet *dataSet, const QString &first, const QString &second = QString());
void InsertRichText(QTextEdit *memo, SqlDataSet *dataSet, const QString &first, const QString &second = QString());

// The stamps the memo buttons insert: " yyyy-mm-dd " and " yyyy-mm-dd hh:nn:ss " of the
// clock's current time.
QString MemoDateStamp();
QString MemoTimeStamp();
// Replaces the clock of the stamps; an empty function restores the system clock.
void SetMemoStampClock(std::function<QDateTime()> clock);

// Writes the picture as the JPEG file "prn_image.jpg" in ".\Temp" under the program folder
// (the folder is created when missing, an old file replaced); returns its path, or an empty
// text when it could not be written.
QString WritePrintPicture(const QImage &picture);
// Writes the picture that way and opens the file with the desktop's program for it, which
// shows and prints it. False when the file could not be written.
bool PrintPicture(const QImage &picture);
inline bool PrintPictureView(const QImage &picture)
{
    return PrintPicture(picture);
}

// The rectangle (0, 0)-(width, height) of the canvas as a 24-bit JPEG file.
bool SaveCanvasAsJpeg(const QString &fileName, const QImage &canvas, int width, int height);
bool SaveCanvasAsJpeg(const QString &fileName, QWidget *canvas, int width, int height);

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
// ticks. Until the export dialog registers itself through SetExcelExportHandler, the handler
// is a stand-in that does nothing.
void RunExcelExport(QTableView *grid, const QString &title, bool memoFlag, bool titleFlag);
using ExcelExportHandler = std::function<void(QTableView *grid, const QString &title, bool memoFlag, bool titleFlag)>;
void SetExcelExportHandler(ExcelExportHandler handler);

// The e-mail buttons' hook: starts nothing.
void OpenMailClient(const QString &address);
