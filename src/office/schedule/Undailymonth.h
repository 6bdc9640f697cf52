#pragma once
// The month of the schedule as data: the calendar arithmetic of the shown date, the items of
// every day (contact birthdays, wedding days and user dates on the solar or lunar calendar,
// appointments, day memos, holidays and anniversaries) and the month table the month grid,
// the month print and the spreadsheet export read.
//
// Each kind is read with one query for the whole month (the contacts with one per half of
// the month when a helper connection reads the second) and matched to its days in memory;
// the rows each day gets are those of the per-day conditions of the contact search (a
// contact is taken for a day when its solar or lunar month-day or its exact user date falls
// on it). Nothing is ever placed outside the 6 x 7 grid: a stored date naming a day the month
// lacks ("02-29" in a common year, "01-45", "03-00") lands in no cell.
#include "core/data/Unfirebird.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

#include <array>
#include <functional>
#include <memory>

class QThread;

namespace daily {

// The years the schedule offers: those whose every day the lunar calendar can convert.
constexpr int kFirstYear = 1882;
constexpr int kLastYear = 2043;

struct ShownDate
{
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const ShownDate &) const = default;
};

// Days of the month (0 for an impossible month) and the weekday of its 1st, 0 = Sunday.
int DaysInMonth(int year, int month);
int FirstWeekdayOfMonth(int year, int month);
// The day kept unless the month is shorter: then its last day.
ShownDate ClampDay(ShownDate date);
// One month back or forward; the day clamped. The first and last month of the offered years
// stay where they are.
ShownDate PrevMonth(ShownDate date);
ShownDate NextMonth(ShownDate date);
// The year moved by delta inside the offered years; the day clamped.
ShownDate ShiftYear(ShownDate date, int delta);
// A typed year: its leading digits; 0 when they are no offered year.
int ParseTypedYear(const QString &text);
bool IsOfferedYear(int year);

// The small calendar: rows 1..6 under the weekday row, columns 0..6; 0 for a cell without
// a day.
using DayGrid = std::array<std::array<int, 7>, 7>;
DayGrid MakeDayGrid(int year, int month);

// What an arrow key does in the small calendar on the day in the given column.
enum class CalendarMove { Default, PrevMonth, NextMonth, EndOfRowAbove, StartOfRowBelow };
CalendarMove CalendarKeyMove(int key, int day, int column, int daysInMonth);

// Item kinds of the month view and the day marks.
enum ItemKind { kBirthday = 0, kMarryday = 2, kUserday0 = 4, kUserday1 = 5, kEntry = 7, kMemo = 8, kSpecday = 9 };

struct MonthItem
{
    QString text;
    QString oid;
    int kind = -1;
};

// What the view-option boxes ask for, and the captions of the two user dates.
struct MonthViewOptions
{
    bool birthday = true;
    bool marryday = true;
    bool userday0 = true;
    bool userday1 = true;
    bool specdate = true; // holidays and anniversaries of SPECDAY
    QString userday0Caption;
    QString userday1Caption;
};

// One row of the month table (rmtbMonth).
struct MonthRow
{
    int tag0 = 0; // header row of week w: (w + 1) * 1000; item row: w + 1
    int tag1 = 0; // running number
    std::array<QString, 7> text;
    std::array<QString, 7> oid;
    std::array<int, 7> kind{-1, -1, -1, -1, -1, -1, -1}; // -1: no item
    bool IsHeader() const { return tag0 >= 1000; }
    int Week() const { return IsHeader() ? tag0 / 1000 - 1 : tag0 - 1; }
};

// The 49 cells of one refresh (only the first six weeks are used) and the day counters the
// small calendar marks days by.
class MonthCells
{
public:
    MonthCells(int year, int month);

    int Year() const { return year_; }
    int Month() const { return month_; }
    int Days() const { return days_; }
    int FirstWeekday() const { return firstWeekday_; }
    QString Prefix() const; // "yyyy-mm"
    QString DayText(int day) const; // "yyyy-mm-dd"

    // The cell of a day, -1 for a day the month does not have.
    int CellOfDay(int day) const;
    // Appends to the day's cell; false (and nothing stored) for a day the month lacks.
    bool Add(int day, const MonthItem &item);
    const QVector<MonthItem> &Cell(int cell) const { return cells_.at(std::size_t(cell)); }

    // Per-day counters, days 1..31.
    std::array<int, 32> entries{};
    std::array<int, 32> memos{};
    std::array<int, 32> anniversaries{};
    bool HasMark(int day) const;

    // Adds the items of the same month's `other` after each day's own, and its counters.
    void Append(const MonthCells &other);

    // Sorts every cell and lays the month out as the month table.
    QVector<MonthRow> BuildMonthGrid() const;

private:
    int year_;
    int month_;
    int days_;
    int firstWeekday_;
    std::array<QVector<MonthItem>, 49> cells_;
};

// Sorts one cell's items by their text compared byte by byte in CP949 (an exchange sort, so
// equal texts keep the order the exchange sort gives them).
void SortCellItems(QVector<MonthItem> &items);

// The day number a stored text names at the given position ("yyyy-mm-dd" position 8,
// "mm-dd" position 3): two digits, else 0.
int DayAt(const QString &text, int position);

// The lunar month-day "mm-dd" of each day of the month (index 1..31), empty where the day
// cannot be converted, and whether the day lies in a leap month.
struct LunarMonthDays
{
    std::array<QString, 32> monthDay;
    std::array<bool, 32> leap{};
};
LunarMonthDays LunarDaysOf(int year, int month);

// A second connection to the month view's database, on a thread of its own. The contacts of
// the month's second half are read there while the caller's connection reads the first: the
// engine serves the two at once. The connection is a copy of the caller's, opened and watched
// as every attachment is (a statement its server leaves unanswered is cut), made on the first
// use and again when the caller's names another database or user; it is closed when the
// helper goes. A half the helper cannot read, or not in time, is read on the caller's
// connection. The thread is one the end of the program stops and waits for.
class MonthReadHelper
{
public:
    MonthReadHelper();
    // Stops the thread and waits for it a moment at most: one held by a silent server is let
    // go (it keeps only what it shares with the helper) and ended with the program.
    ~MonthReadHelper();
    MonthReadHelper(const MonthReadHelper &) = delete;
    MonthReadHelper &operator=(const MonthReadHelper &) = delete;

    // Runs `job` on the helper's thread with its copy of `source` (an invalid database when
    // the copy cannot be opened); `job` says whether it could read. Returns at once; false,
    // and nothing posted, while the helper still holds a job its caller stopped waiting for.
    // `job` must own what it reads and writes: its caller may be gone when it runs.
    bool Post(const QSqlDatabase &source, std::function<bool(QSqlDatabase)> job);
    // Until the posted job is done, at most `boundMs` after it was posted; the calling thread
    // runs its events meanwhile (a window stays painted and a quit is answered). True when done.
    bool Wait(int boundMs = kWaitBoundMs);
    // True while a job runs.
    bool Busy() const;

    // The statement bound and a second for the helper's own cut to come back.
    static constexpr int kWaitBoundMs = kStatementAnswerBoundMs + 1000;
    static constexpr int kJoinBoundMs = kClosingAnswerBoundMs + 500;

private:
    struct Shared;
    static void ServeJobs(const std::shared_ptr<Shared> &shared, const QString &name);
    std::shared_ptr<Shared> shared_;
    QThread *thread_ = nullptr;
};

// The loaders, each one query on the database (the contacts two, with a helper). The
// database must be open.
// `meanwhile` runs once on the caller's thread: while the helper reads, or else when the
// contacts are read.
// Each returns false when a statement failed (reported to the database error handler, or
// shown): what it read then is not the month.
bool LoadMonthAnniversaries(QSqlDatabase db, MonthCells &cells, const MonthViewOptions &options,
                            MonthReadHelper *helper = nullptr, const std::function<void()> &meanwhile = {});
bool LoadMonthSchedule(QSqlDatabase db, MonthCells &cells);
bool LoadMonthMemos(QSqlDatabase db, MonthCells &cells);
bool LoadMonthSpecialDays(QSqlDatabase db, MonthCells &cells, const MonthViewOptions &options);
// All four, in that order; false when one failed.
bool LoadMonth(QSqlDatabase db, MonthCells &cells, const MonthViewOptions &options, MonthReadHelper *helper = nullptr);

// The contact query of a month, or of its days firstDay to lastDay: the SQL with '?'
// placeholders and its values, unordered (the loader puts the rows in name order). It reads
// every contact one of those days takes and may read a few more (odd dates, or dates of
// other days of the month), which the loader leaves out. Empty SQL when no contact box is
// ticked (no contact item can result).
struct MonthQuery
{
    QString sql;
    QVariantList values;
};
MonthQuery BuildAnniversaryQuery(int year, int month, const MonthViewOptions &options, int firstDay = 1, int lastDay = 31);
// The month-day key of a contact date as the statement writes it: the calendar mark ('+'
// or '-', else NULL) and the date's last five characters ("mm-dd" of a well-formed date).
// The schema indexes this very expression for BIRTHDAY/BIRTHCHK and MARRYDAY/MARRDCHK; the
// engine uses the index only while the two texts stay the same.
QString MonthDayKeyExpression(const QString &dateColumn, const QString &markColumn);
// The statements of the other three loaders: the month's appointments in date and time
// order, the month's day memos, and every holiday and anniversary.
MonthQuery BuildScheduleQuery(int year, int month);
MonthQuery BuildMemoQuery(int year, int month);
MonthQuery BuildSpecialDayQuery();

} // namespace daily
