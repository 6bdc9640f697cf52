/*
 * Gives lists, memos and forms their common behaviour. For a list, DrawGridCell installs a
 * delegate that asks ColoursFor about each cell it draws, and GridCellColoursFor settles which
 * colours win. The memo functions build the text, put the dataset into a changing state and then
 * insert; the stamps they are given come from one replaceable clock. The picture functions write
 * JPEG files, and printing means handing such a file to the desktop.
 */
#include "core/ui/Unsubgrid.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/settings/Unpathfunction.h"
#include "core/ui/Unmessage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QUrl>

namespace {

// Returned by reference, so SetMemoStampClock and MemoNow share the same stored function.
std::function<QDateTime()> &MemoClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime MemoNow()
{
    return MemoClock() ? MemoClock()() : QDateTime::currentDateTime();
}

// The memo text of the stamp buttons: "first second", or the one that is given.
QString MemoInsertText(const QString &first, const QString &second)
{
    QString text;
    if (!first.isEmpty() && !second.isEmpty())
        text = first + u' ' + second;
    else
        text = first.isEmpty() ? second : first;
    // The limit covers the joined text: a date and time stamp takes 21 bytes and the joining space
    // one, which leaves 17 for the second part, or eight Korean characters of two bytes each.
    return CutToBytes(text, 39);
}

void PrepareMemoDataSet(SqlDataSet *dataSet)
{
    // A dataset already being edited or appended to is left alone, so its pending changes go on.
    if (!dataSet || dataSet->GetState() != SqlDataSet::State::Browse)
        return;
    if (dataSet->IsEmpty())
        dataSet->Append();
    else
        dataSet->Edit();
}

} // namespace

QColor ColorFromBgr(int value)
{
    // Values with the high bit set arrive as negative ints; unsigned, the mask and shifts work on
    // the plain bits. 0x80000005 has the low byte 5 and gives the palette's Base colour.
    const quint32 v = quint32(value);
    if (v & 0x80000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (v & 0xFFu) {
        case 5: // window
            return palette.color(QPalette::Base);
        case 8: // window text
            return palette.color(QPalette::Text);
        case 13: // highlight
            return palette.color(QPalette::Highlight);
        case 14: // highlighted text
            return palette.color(QPalette::HighlightedText);
        case 18: // button text
            return palette.color(QPalette::ButtonText);
        case 15: // button face
        default:
            return palette.color(QPalette::Button);
        }
    }
    // The low byte is red: 0xFFF4D4 becomes red 212, green 244, blue 255, a light blue.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void ApplyGridFont(QTableView *grid, const UserSettings &settings)
{
    if (!grid)
        return;
    QFont font = grid->font();
    if (!settings.FONT_NAME.isEmpty())
        font.setFamily(settings.FONT_NAME);
    if (settings.FONT_SIZE > 0)
        font.setPointSize(settings.FONT_SIZE);
    // An empty name or a size of 0 keeps the grid's own, but the weight is always set: any value
    // other than 1 turns bold off.
    font.setBold(settings.FONT_BOLD == 1);
    grid->setFont(font);
    // The column titles follow the cells in name, size and weight.
    grid->horizontalHeader()->setFont(font);
}

void ApplyGridFont(QTableView *grid)
{
    if (Dm)
        ApplyGridFont(grid, Dm->UserSettings);
}

GridCellColours GridCellColoursFor(bool rowBookmarked, bool cellFocused, const QColor &focusBackground,
                                   const QColor &focusText, const GridCellColours &base)
{
    // Focus is tested first, so a cell that is both focused and selected shows the focus colours.
    if (cellFocused)
        return {focusText, focusBackground};
    if (rowBookmarked)
        return {Qt::black, ColorFromBgr(kGridBookmarkColour)};
    return base;
}

std::optional<GridCellColours> GridFontFieldColours(const UserSettings &s, const QString &field)
{
    // Built from the settings on each call, so changed colours apply at the next drawing. The
    // names must match exactly, including case.
    const struct
    {
        const char *field;
        int text;
        int background;
    } table[] = {
        {"NAME", s.NAME_FCOLOR, s.NAME_BCOLOR},       {"CONCERN1", s.CONCERN_FCOLOR, s.CONCERN_BCOLOR},
        {"OFFICE", s.OFFICE_FCOLOR, s.OFFICE_BCOLOR}, {"HPHONE", s.HPHONE_FCOLOR, s.HPHONE_BCOLOR},
        {"TEL1", s.TELH_FCOLOR, s.TELH_BCOLOR},       {"TEL2", s.TELO_FCOLOR, s.TELO_BCOLOR},
    };
    for (const auto &row : table) {
        if (field == QLatin1String(row.field))
            return GridCellColours{ColorFromBgr(row.text), ColorFromBgr(row.background)};
    }
    return std::nullopt;
}

GridCellDelegate::GridCellDelegate(QAbstractItemView *view, QColor focusBackground, QColor focusText)
    : QStyledItemDelegate(view), view_(view), focusBackground_(std::move(focusBackground)),
      focusText_(std::move(focusText))
{
}

GridCellColours GridCellDelegate::ColoursFor(const QModelIndex &index) const
{
    bool bookmarked = false;
    bool focused = false;
    if (view_ && index.isValid()) {
        if (const QItemSelectionModel *selection = view_->selectionModel()) {
            // isRowSelected holds only when the whole row is selected. In a view that selects
            // single cells, just the selected cells take the bookmark colour, not their
            // neighbours.
            bookmarked = selection->isSelected(index) || selection->isRowSelected(index.row(), index.parent());
            const QModelIndex current = selection->currentIndex();
            if (current.isValid()) {
                // The parents are compared as well, because in a tree the same row number occurs
                // under different parents.
                focused = current == index
                          || (view_->selectionBehavior() == QAbstractItemView::SelectRows
                              && current.row() == index.row() && current.parent() == index.parent());
            }
        }
    }
    GridCellColours base{Qt::black, Qt::white};
    // The grid's own colours are optional twice over: the function may be unset, or may return
    // nothing for this cell.
    if (baseColours) {
        if (const auto own = baseColours(index))
            base = *own;
    }
    return GridCellColoursFor(bookmarked, focused, focusBackground_, focusText_, base);
}

void GridCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call must come first: it fills the option from the model, and the colours set below
    // would otherwise be overwritten.
    QStyledItemDelegate::initStyleOption(option, index);
    const GridCellColours colours = ColoursFor(index);
    // The colours decided here replace the style's own selection highlight.
    option->state &= ~QStyle::State_Selected;
    option->backgroundBrush = colours.background;
    // Both text roles get the same colour, so the result does not depend on which one the style
    // picks.
    option->palette.setColor(QPalette::Text, colours.text);
    option->palette.setColor(QPalette::HighlightedText, colours.text);
    option->palette.setColor(QPalette::Highlight, colours.background);
}

GridCellDelegate *DrawGridCell(QAbstractItemView *grid, int focusBackground, int focusText)
{
    if (!grid)
        return nullptr;
    // The view does not take ownership of a delegate set on it; the grid owns this one as its
    // QObject parent.
    auto *delegate = new GridCellDelegate(grid, ColorFromBgr(focusBackground), ColorFromBgr(focusText));
    grid->setItemDelegate(delegate);
    return delegate;
}

void SetAllowedUpdateKinds(SqlDataSet &dataSet, int editFlag, int deleteFlag)
{
    // Only a flag of exactly 1 grants the right; any other value refuses it.
    dataSet.SetAllowedChanges(editFlag == 1, deleteFlag == 1);
}

void MarkDataControl(QWidget *control, const QString &field)
{
    if (control)
        control->setProperty(kDataFieldProperty, field);
}

void SetDataControlsReadOnly(QWidget *form, int editFlag)
{
    if (!form)
        return;
    const bool readOnly = editFlag == 0;
    // The search goes through all levels, so controls inside tabs and group boxes are reached too.
    const auto children = form->findChildren<QWidget *>();
    for (QWidget *w : children) {
        // Unmarked widgets keep their state, among them the inner line edits that spin boxes and
        // editable combo boxes bring along.
        if (w->property(kDataFieldProperty).toString().isEmpty())
            continue;
        // Read-only text can still be selected and copied, which a disabled control would not
        // allow. Disabling a group box also disables everything inside it.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setReadOnly(readOnly);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            memo->setReadOnly(readOnly);
        else if (auto *rich = qobject_cast<QTextEdit *>(w))
            rich->setReadOnly(readOnly);
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            spin->setReadOnly(readOnly);
        else if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QGroupBox *>(w))
            w->setEnabled(!readOnly);
    }
}

void InsertMemoText(QPlainTextEdit *memo, SqlDataSet *dataSet, const QString &first, const QString &second)
{
    const QString text = MemoInsertText(first, second);
    // Checked before the dataset is touched, so an empty insertion does not leave a record in edit
    // state.
    if (text.isEmpty() || !memo)
        return;
    PrepareMemoDataSet(dataSet);
    memo->insertPlainText(text);
}

void InsertRichText(QTextEdit *memo, SqlDataSet *dataSet, const QString &first, const QString &second)
{
    const QString text = MemoInsertText(first, second);
    if (text.isEmpty() || !memo)
        return;
    PrepareMemoDataSet(dataSet);
    // Inserted as plain text, so characters such as < are not taken for HTML.
    memo->insertPlainText(text);
}

QString MemoDateStamp()
{
    // The blanks at both ends keep the stamp apart from the text around the cursor.
    return MemoNow().toString(QStringLiteral(" yyyy-MM-dd "));
}

QString MemoTimeStamp()
{
    return MemoNow().toString(QStringLiteral(" yyyy-MM-dd HH:mm:ss "));
}

QString MemoClockStamp()
{
    return MemoNow().toString(QStringLiteral(" HH:mm:ss "));
}

void SetMemoStampClock(std::function<QDateTime()> clock)
{
    MemoClock() = std::move(clock);
}

QString WritePrintPicture(const QImage &picture)
{
    const QString folder = GetExeRelativePath(QStringLiteral(".\\Temp"));
    if (!QDir().mkpath(folder))
        return QString();
    const QString path = JoinPath(folder, QStringLiteral("prn_image.jpg"));
    // The old file goes first, so a failed save cannot leave an earlier picture under this name.
    // The name is fixed, so each print replaces the last one's file.
    if (QFile::exists(path) && !QFile::remove(path))
        return QString();
    // JPEG has no transparency, so the picture is reduced to plain 24-bit colour before saving.
    if (picture.isNull() || !picture.convertToFormat(QImage::Format_RGB888).save(path, "JPG"))
        return QString();
    return path;
}

bool PrintPicture(const QImage &picture)
{
    const QString path = WritePrintPicture(picture);
    if (path.isEmpty())
        return false;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // True reports that the file was written and handed over, not that anything was printed.
    return true;
}

bool SaveCanvasAsJpeg(const QString &fileName, const QImage &canvas, int width, int height)
{
    if (width <= 0 || height <= 0 || canvas.isNull())
        return false;
    // The copy has the requested size even where it reaches past the canvas: 120 x 50 taken from a
    // 100 x 50 image is still 120 wide, with the extra strip filled rather than cut off.
    return canvas.copy(0, 0, width, height).convertToFormat(QImage::Format_RGB888).save(fileName, "JPG");
}

bool SaveCanvasAsJpeg(const QString &fileName, QWidget *canvas, int width, int height)
{
    if (!canvas)
        return false;
    return SaveCanvasAsJpeg(fileName, canvas->grab(QRect(0, 0, width, height)).toImage(), width, height);
}

void ShowDataSetError(SqlDataSet *ds, QWidget *parent)
{
    // No message appears without a dataset, without an error text, or when the error is marked
    // silent.
    if (!ds || ds->LastErrorSilent() || ds->LastError().isEmpty())
        return;
    // The rights the dataset holds refuse with texts of its own; the user reads Korean.
    QString text = ds->LastError();
    // Matched by the exact wording, so a changed text in the dataset must be changed here too; any
    // other error is shown as it stands.
    if (text == QLatin1String("no right to change rows"))
        text = QString::fromUtf8("저장 권한이 없습니다.");
    else if (text == QLatin1String("no right to delete rows"))
        text = QString::fromUtf8("삭제 권한이 없습니다.");
    ShowMessage(text, parent);
}
