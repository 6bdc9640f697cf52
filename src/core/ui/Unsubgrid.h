#pragma once
// Grid, memo and picture helpers: one look for every list (the user's list font, the row
// colours), the read-only state of a form's data controls and of its dataset by the user's
// rights, date and time stamps typed into memos, pictures written as JPEG files.
#include "core/settings/Unsettings.h"
#include "core/ui/Ungridlook.h"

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

// Shows why the dataset refused its last change, unless the database layer silenced it (a
// lost connection); the refusals for missing rights in Korean.
void ShowDataSetError(SqlDataSet *dataSet, QWidget *parent);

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
// The clock-only stamp " HH:mm:ss ".
QString MemoClockStamp();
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

