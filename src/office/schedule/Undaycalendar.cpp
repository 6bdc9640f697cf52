/*
 * Paints a month as seven rows by seven columns and turns clicks and arrow keys into a selected
 * day. SetGrid supplies the day numbers, where 0 stands for a cell without a day. Mouse and keys
 * both end in SelectCell, which asks onSelectCell before it stores the new row and column and
 * repaints. A key that leads out of the month changes nothing here: it emits monthStepRequested,
 * and the owner answers with a new grid and selection.
 */
#include "office/schedule/Undaycalendar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kColumnWidth = 44;
constexpr int kLastColumnWidth = 47;
constexpr int kRowHeight = 34;
const QColor kFixedColour(184, 188, 169);
} // namespace

TDayCalendar::TDayCalendar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sgCalender"));
    setFocusPolicy(Qt::StrongFocus);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    setFixedSize(sizeHint());
}

QSize TDayCalendar::sizeHint() const
{
    // One pixel is left over at the right and bottom: 44 * 6 + 47 + 1 = 312 wide and 34 * 7 + 1 =
    // 239 high.
    return {kColumnWidth * 6 + kLastColumnWidth + 1, kRowHeight * kRows + 1};
}

void TDayCalendar::SetGrid(const daily::DayGrid &grid, int daysInMonth)
{
    // The selection stays on its old row and column, which may hold another day or none in the new
    // grid, so the caller selects a cell afterwards.
    grid_ = grid;
    days_ = daysInMonth;
    update();
}

int TDayCalendar::DayAt(int row, int column) const
{
    // Row 0 is the weekday row and has no day. Giving 0 outside the grid lets SelectCell take an
    // unchecked target, such as row 7 from the Down key.
    if (row < 1 || row >= kRows || column < 0 || column >= kColumns)
        return 0;
    return grid_[std::size_t(row)][std::size_t(column)];
}

bool TDayCalendar::CellOfDay(int day, int &row, int &column) const
{
    for (int r = 1; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            // Blank cells hold 0, so without the day > 0 test a search for 0 would find the first
            // blank. row and column stay untouched when nothing matches.
            if (DayAt(r, c) == day && day > 0) {
                row = r;
                column = c;
                return true;
            }
        }
    }
    return false;
}

bool TDayCalendar::SelectCell(int row, int column)
{
    if (DayAt(row, column) == 0)
        return false;
    // The owner is asked while row_ and column_ still name the old cell, so a refusal needs no
    // undo here.
    if (onSelectCell && !onSelectCell(row, column))
        return false;
    row_ = row;
    column_ = column;
    update();
    return true;
}

QRect TDayCalendar::CellRect(int row, int column) const
{
    const int x = column * kColumnWidth;
    const int w = column == kColumns - 1 ? kLastColumnWidth : kColumnWidth;
    return {x, row * kRowHeight, w, kRowHeight};
}

void TDayCalendar::paintEvent(QPaintEvent *)
{
    static const char *const names[] = {"일", "월", "화", "수", "목", "금", "토"};
    QPainter p(this);
    const QFontMetrics fm(font());
    const int boxWidth = 2 * fm.horizontalAdvance(QLatin1Char('A')) + 1;
    const int boxHeight = fm.height() + 3;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const QRect rect = CellRect(r, c);
            const bool selected = r == row_ && c == column_ && r > 0;
            QColor background = Qt::white;
            QColor text = Qt::black;
            if (r == 0) {
                background = kFixedColour;
                text = Qt::white;
            } else if (c == 0) {
                text = Qt::red;
            } else if (c == 6) {
                text = Qt::blue;
            }
            p.fillRect(rect, background);
            p.setPen(QColor(160, 160, 160));
            // drawRect with a one-pixel pen reaches one pixel past the width and height, hence the
            // -1 to keep the frame in its cell.
            p.drawRect(rect.adjusted(0, 0, -1, -1));
            if (r == 0) {
                p.setPen(text);
                p.drawText(rect, Qt::AlignCenter, QString::fromUtf8(names[c]));
                continue;
            }
            const int day = DayAt(r, c);
            if (day == 0)
                continue;
            const QRect box(rect.left(), rect.top(), boxWidth, boxHeight);
            if (selected) {
                p.setPen(Qt::black);
                p.setBrush(Qt::yellow);
            } else {
                p.setPen(Qt::white);
                p.setBrush(text);
            }
            p.drawRect(box);
            p.setPen(selected ? Qt::black : background);
            p.drawText(QRect(rect.left() + 2, rect.top() + 2, boxWidth, fm.height()), Qt::AlignLeft | Qt::AlignTop,
                       QStringLiteral("%1").arg(day, 2));
            // Without this the next cell's frame would be filled with the brush of this number
            // box.
            p.setBrush(Qt::NoBrush);
            if (hasMark && hasMark(day)) {
                // The entry mark: a small note right of the number box.
                const QRect mark(box.right() + 10, rect.top() + 7, 13, 21);
                p.setPen(QColor(80, 80, 80));
                p.setBrush(QColor(255, 236, 140));
                p.drawRect(mark);
                p.setPen(QColor(120, 120, 120));
                // The note is 21 high, so its lines fall 5, 9, 13 and 17 pixels below the top.
                for (int y = mark.top() + 5; y < mark.bottom() - 2; y += 4)
                    p.drawLine(mark.left() + 3, y, mark.right() - 3, y);
                p.setBrush(Qt::NoBrush);
            }
        }
    }
    if (hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(CellRect(row_, column_).adjusted(1, 1, -2, -2));
    }
}

void TDayCalendar::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    const QPoint pos = event->position().toPoint();
    int column = -1;
    for (int c = 0; c < kColumns; ++c) {
        // QRect::right() is the last pixel inside: column 0 takes x 0 to 43 and column 6 takes 264
        // to 310. A click at 311 finds no column.
        if (CellRect(1, c).left() <= pos.x() && pos.x() <= CellRect(1, c).right())
            column = c;
    }
    const int row = pos.y() / kRowHeight;
    if (column < 0 || row < 1 || row >= kRows)
        return;
    SelectCell(row, column);
    // Emitted also when SelectCell refused the cell, so a receiver cannot take it as proof that
    // the selection moved.
    Q_EMIT cellClicked(row, column);
}

void TDayCalendar::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The month's edges are decided first, from the selected day and its column; only Default goes
    // on to the plain one-cell step below.
    switch (daily::CalendarKeyMove(key, CurrentDay(), column_, days_)) {
    case daily::CalendarMove::PrevMonth:
        Q_EMIT monthStepRequested(-1);
        return;
    case daily::CalendarMove::NextMonth:
        Q_EMIT monthStepRequested(1);
        return;
    case daily::CalendarMove::EndOfRowAbove:
        SelectCell(row_ - 1, kColumns - 1);
        return;
    case daily::CalendarMove::StartOfRowBelow:
        SelectCell(row_ + 1, 0);
        return;
    case daily::CalendarMove::Default:
        break;
    }
    int row = row_;
    int column = column_;
    if (key == Qt::Key_Left)
        --column;
    else if (key == Qt::Key_Right)
        ++column;
    else if (key == Qt::Key_Up)
        --row;
    else
        ++row;
    // A step off the grid or onto a blank cell ends in SelectCell's refusal, and the selection
    // stays.
    SelectCell(row, column);
}
