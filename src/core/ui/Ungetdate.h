#pragma once
// Unit Ungetdate: the date picker "달력" that every date field with a small calendar button
// opens through PickDate, and the rules by which its year and month controls move the
// calendar (kept apart from the form so they can be checked on their own).
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QCalendarWidget;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// The years the picker moves to. The year list offers 1882 to 2039; a typed year (and a
// step) may go one further, to 2040.
inline constexpr int kGetdateFirstYear = 1882;
inline constexpr int kGetdateLastYear = 2040;

// The date year-month-day with the day lowered to the length of that month when it is
// longer (January 31 taken to February is February 28 or 29); an invalid QDate for a month
// outside 1..12.
QDate ClampDate(int year, int month, int day);

// Where a typed year or a chosen month takes the calendar: the same day in that month,
// clamped. An invalid QDate (the calendar stays) when the year lies outside 1882..2040.
QDate DateForYearMonth(const QDate &current, int year, int month);

enum class DateStep { YearBack, MonthBack, MonthForward, YearForward };

// One step of the arrow buttons: a month back from January is December of the year before,
// a month forward from December January of the next; the day is clamped to the target month
// (2020-03-31 one month back is 2020-02-29, 2020-02-29 one year back 2019-02-28). A step
// that would leave the years 1882..2040 leaves the date where it is.
QDate StepDate(const QDate &current, DateStep step);

class TfrmGetdate : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmGetdate(QWidget *parent = nullptr);
    ~TfrmGetdate() override;

    // The date the dialog opens on; empty means today.
    QString InitialDate;
    // 1 after OK or a double click on a day, 0 otherwise.
    std::uint8_t PickedOk = 0;
    // The chosen date "yyyy-mm-dd"; empty until OK.
    QString PickedDate;

    // Where "today" and "now" come from; the current time unless a caller sets another.
    std::function<QDateTime()> Clock;

    QComboBox *cbYear = nullptr;
    QComboBox *cbMonth = nullptr;
    QToolButton *sbLleft = nullptr;
    QToolButton *sbLeft = nullptr;
    QToolButton *sbRight = nullptr;
    QToolButton *sbRright = nullptr;
    QCalendarWidget *calDate = nullptr;
    QLabel *labToday = nullptr;
    QPushButton *bcmdOk = nullptr;
    QPushButton *bcmdCancel = nullptr;
    QFrame *pnTime = nullptr;
    QComboBox *cbSi = nullptr;
    QComboBox *cbBun = nullptr;
    QComboBox *cbCho = nullptr;

    // Sets the calendar to the day, lowered to the length of month `month` of `year` when it
    // is longer.
    void ClampDay(int year, int month, int day);

    void FormShow();
    void cbYearChange();
    void calDateDblClick();
    void bcmdOkClick();
    void bcmdCancelClick();
    void sbLeftClick();
    void sbRightClick();
    void sbLleftClick();
    void sbRrightClick();
    void labTodayClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDateTime now() const;
    void setTimeBoxes(const QTime &time);
    // The year and month boxes show the calendar's year and month.
    void followCalendar();
    void step(DateStep how);

    // False while the form sets its own boxes, so those changes do not move the calendar.
    bool m_changeAttached = false;
};

// The one picker instance while PickDate runs; null otherwise.
extern TfrmGetdate *frmGetdate;

// Opens a fresh picker on the initial date (used only when it has exactly 10 characters and
// is a valid date; otherwise today) and waits for the user. Returns 1 with the chosen
// "yyyy-mm-dd" in `result`, or 0 with `result` empty. The sender is not used.
int PickDate(QWidget *sender, const QString &initialDate, QString &result);
