#pragma once
// The small month calendar of the schedule (and of the work log): a weekday row over six
// rows of day cells, Sunday in red and Saturday in blue, the day number in a small box at
// each cell's corner and a mark on days that have entries. Arrow keys move the selection;
// at the edges of the month they ask for the previous or next month instead.
#include "office/schedule/Undailymonth.h"

#include <QWidget>

#include <functional>

class TDayCalendar : public QWidget
{
    Q_OBJECT
public:
    explicit TDayCalendar(QWidget *parent = nullptr);

    static constexpr int kRows = 7;
    static constexpr int kColumns = 7;

    void SetGrid(const daily::DayGrid &grid, int daysInMonth);
    const daily::DayGrid &Grid() const { return grid_; }
    int DayAt(int row, int column) const;
    // The cell of a day; false when the month has no such day.
    bool CellOfDay(int day, int &row, int &column) const;

    int Row() const { return row_; }
    int Column() const { return column_; }
    int CurrentDay() const { return DayAt(row_, column_); }
    // Moves the selection; a cell without a day (or that the window refuses) is not selected.
    bool SelectCell(int row, int column);

    // Days that get the entry mark.
    std::function<bool(int day)> hasMark;
    // Asked before a cell is selected; false refuses it (sgCalenderSelectCell).
    std::function<bool(int row, int column)> onSelectCell;

    QRect CellRect(int row, int column) const;

Q_SIGNALS:
    void cellClicked(int row, int column);
    // The keys asked for the previous (-1) or next (+1) month.
    void monthStepRequested(int step);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QSize sizeHint() const override;

private:
    daily::DayGrid grid_{};
    int days_ = 0;
    int row_ = 1;
    int column_ = 0;
};
