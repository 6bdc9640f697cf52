// Tests of unit Ungetdate: the stepping rules of the date picker, the dialog driven
// offscreen, and PickDate end to end.
#include "core/ui/Ungetdate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <vector>

namespace {

// The UTF-8 std::string lets gtest compare with the Korean literals in this file and print them
// readably when a check fails.
std::string str(const QString &s)
{
    return s.toStdString();
}

// An impossible day gives an invalid QDate here rather than a clamped one, so expected values must
// be written as real dates.
QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

// ---------------------------------------------------------------- pure rules

TEST(GetdateRules, StepDate)
{
    struct Case
    {
        QDate from;
        DateStep step;
        QDate to;
    };
    // The day is cut to the length of the month landed in: March 31 back one month is February 29
    // in 2020 but 28 in 2019. A cut day is not restored, so 2019-02-28 forward a year is
    // 2020-02-28, not the 29th.
    const std::vector<Case> cases = {
        {d(2020, 2, 29), DateStep::YearBack, d(2019, 2, 28)},
        {d(2020, 2, 29), DateStep::YearForward, d(2021, 2, 28)},
        {d(2019, 2, 28), DateStep::YearForward, d(2020, 2, 28)},
        {d(2020, 3, 31), DateStep::MonthBack, d(2020, 2, 29)},
        {d(2019, 3, 31), DateStep::MonthBack, d(2019, 2, 28)},
        {d(2020, 1, 15), DateStep::MonthBack, d(2019, 12, 15)},
        {d(2020, 1, 31), DateStep::MonthBack, d(2019, 12, 31)},
        {d(2019, 12, 15), DateStep::MonthForward, d(2020, 1, 15)},
        {d(2020, 1, 31), DateStep::MonthForward, d(2020, 2, 29)},
        {d(2020, 5, 31), DateStep::MonthForward, d(2020, 6, 30)},
        {d(2039, 5, 10), DateStep::YearForward, d(2040, 5, 10)},
        // The picker's years are 1882..2040: a step beyond leaves the date alone.
        {d(1882, 1, 10), DateStep::MonthBack, d(1882, 1, 10)},
        {d(1882, 6, 10), DateStep::YearBack, d(1882, 6, 10)},
        {d(2040, 12, 10), DateStep::MonthForward, d(2040, 12, 10)},
        {d(2040, 3, 10), DateStep::YearForward, d(2040, 3, 10)},
    };
    // The message names the start date and the step number, since the compared dates alone do not
    // tell which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(StepDate(c.from, c.step), c.to)
            << str(c.from.toString(Qt::ISODate)) << " step " << static_cast<int>(c.step);
}

TEST(GetdateRules, YearAndMonthBoxes)
{
    struct Case
    {
        QDate from;
        int year;
        int month;
        QDate to; // invalid: the calendar stays
    };
    // The day comes from the calendar's date and the year and month from the boxes, so January 31
    // with 2040 and 4 gives April 30. Both end years, 1882 and 2040, are accepted; their
    // neighbours 1881 and 2041 give an invalid date.
    const std::vector<Case> cases = {
        {d(2020, 2, 29), 2019, 2, d(2019, 2, 28)},
        {d(2020, 1, 31), 2020, 2, d(2020, 2, 29)},
        {d(2020, 1, 31), 2040, 4, d(2040, 4, 30)},
        {d(2020, 1, 31), 1882, 1, d(1882, 1, 31)},
        {d(2020, 1, 31), 1881, 1, QDate()},
        {d(2020, 1, 31), 2041, 1, QDate()},
        {d(2020, 1, 31), 20, 1, QDate()}, // a year half typed
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateForYearMonth(c.from, c.year, c.month), c.to) << c.year << "-" << c.month;

    EXPECT_EQ(ClampDate(2023, 4, 31), d(2023, 4, 30));
    // 1900 is not a leap year and 2000 is, by the Gregorian rule for centuries, so the same month
    // ends on the 28th in one and the 29th in the other.
    EXPECT_EQ(ClampDate(1900, 2, 29), d(1900, 2, 28));
    EXPECT_EQ(ClampDate(2000, 2, 30), d(2000, 2, 29));
    // Only the day is clamped. A month of 13 gives an invalid date, which the caller has to check
    // for.
    EXPECT_FALSE(ClampDate(2023, 13, 1).isValid());
}

// ---------------------------------------------------------------- the dialog

class GetdateDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<TfrmGetdate>();
        // The fixed clock makes "today" and the time boxes predictable. It is set before Open
        // shows the form, because the opening date and time are checked against it.
        form->Clock = [] { return QDateTime(QDate(2021, 7, 15), QTime(10, 7, 9)); };
    }

    // The initial date goes in before show(), as the tests expect the calendar to stand on it once
    // show() has returned.
    void Open(const QString &initial)
    {
        form->InitialDate = initial;
        form->show();
    }

    QDate Shown() const { return form->calDate->selectedDate(); }

    std::unique_ptr<TfrmGetdate> form;
};

// The form is not shown here, so captions, lists and the "nothing picked" state must already be
// there after construction.
TEST_F(GetdateDialog, FormAsTheUserSeesIt)
{
    EXPECT_EQ(str(form->windowTitle()), "달력");
    EXPECT_EQ(str(form->labToday->text()), "오늘");
    EXPECT_EQ(str(form->bcmdOk->text()), "확인");
    EXPECT_EQ(str(form->bcmdCancel->text()), "취소");
    EXPECT_EQ(str(form->sbLleft->toolTip()), "1년 전");
    EXPECT_EQ(str(form->sbLeft->toolTip()), "1개월전");
    EXPECT_EQ(str(form->sbRight->toolTip()), "1개월뒤");
    EXPECT_EQ(str(form->sbRright->toolTip()), "1년 후");
    // The list has 158 years and ends at 2039, one short of the last year the stepping rules
    // allow. 2040 can be reached only by stepping or typing.
    ASSERT_EQ(form->cbYear->count(), 2039 - 1882 + 1);
    EXPECT_EQ(str(form->cbYear->itemText(0)), "1882");
    EXPECT_EQ(str(form->cbYear->itemText(form->cbYear->count() - 1)), "2039");
    ASSERT_EQ(form->cbMonth->count(), 12);
    EXPECT_EQ(str(form->cbMonth->itemText(0)), "01");
    EXPECT_EQ(form->cbSi->count(), 24);
    EXPECT_EQ(form->cbBun->count(), 12);
    // The twelfth entry is 55, which fits steps of five from zero (11 × 5).
    EXPECT_EQ(str(form->cbCho->itemText(11)), "55");
    EXPECT_EQ(form->calDate->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(form->PickedOk, 0);
    EXPECT_TRUE(form->PickedDate.isEmpty());
}

TEST_F(GetdateDialog, OpensOnTheInitialDateAndTheCurrentTime)
{
    Open(QStringLiteral("2020-02-29"));
    EXPECT_EQ(Shown(), d(2020, 2, 29));
    EXPECT_EQ(form->calDate->yearShown(), 2020);
    EXPECT_EQ(form->calDate->monthShown(), 2);
    EXPECT_EQ(str(form->cbYear->currentText()), "2020");
    EXPECT_EQ(str(form->cbMonth->currentText()), "02");
    EXPECT_EQ(str(form->cbSi->currentText()), "10");
    // Twelve entries cannot cover sixty minutes, so the boxes must be able to show a value such as
    // 07 or 09 that is not a step of five, padded to two digits.
    EXPECT_EQ(str(form->cbBun->currentText()), "07");
    EXPECT_EQ(str(form->cbCho->currentText()), "09");
}

TEST_F(GetdateDialog, UnusableInitialDatesOpenOnToday)
{
    struct Case
    {
        const char *initial;
        QDate opens;
    };
    // Two kinds of fallback are told apart: text that gives no usable year and month opens on the
    // clock's day, while a day too large for its month is only clamped. A two-digit year is read
    // too, 23.3.4 as 2023-03-04.
    const std::vector<Case> cases = {
        {"", d(2021, 7, 15)},
        {"2023-13-01", d(2021, 7, 15)},
        {"12/25", d(2021, 7, 15)},       // a month-day has no year to open on
        {"1850-01-01", d(2021, 7, 15)},  // before the calendar's first year
        {"2023-02-29", d(2023, 2, 28)},  // a lunar February 29: the month is right, the day clamped
        {"23.3.4", d(2023, 3, 4)},
    };
    for (const auto &c : cases) {
        // A new form for each row keeps the previous row's date out. The clock belongs to the
        // form, so it has to be set again.
        form = std::make_unique<TfrmGetdate>();
        form->Clock = [] { return QDateTime(QDate(2021, 7, 15), QTime(10, 7, 9)); };
        Open(QString::fromLatin1(c.initial));
        EXPECT_EQ(Shown(), c.opens) << c.initial;
        EXPECT_EQ(str(form->cbYear->currentText()), std::to_string(c.opens.year())) << c.initial;
    }
}

TEST_F(GetdateDialog, StepButtonsMoveCalendarAndBoxes)
{
    Open(QStringLiteral("2020-02-29"));
    QTest::mouseClick(form->sbLleft, Qt::LeftButton);
    EXPECT_EQ(Shown(), d(2019, 2, 28));
    EXPECT_EQ(str(form->cbYear->currentText()), "2019");
    // Back and forward again does not return to the 29th: the next step starts from the clamped
    // 2019-02-28.
    QTest::mouseClick(form->sbRright, Qt::LeftButton);
    EXPECT_EQ(Shown(), d(2020, 2, 28));
    QTest::mouseClick(form->sbRight, Qt::LeftButton);
    EXPECT_EQ(Shown(), d(2020, 3, 28));
    EXPECT_EQ(str(form->cbMonth->currentText()), "03");
    // The page on display is separate from the selected date in QCalendarWidget, so it is checked
    // on its own.
    EXPECT_EQ(form->calDate->monthShown(), 3);

    // The selection is changed on the calendar itself, so the next step must start from what is
    // selected now, not from the last date a button produced.
    form->calDate->setSelectedDate(d(2020, 3, 31));
    QTest::mouseClick(form->sbLeft, Qt::LeftButton);
    EXPECT_EQ(Shown(), d(2020, 2, 29));
    EXPECT_EQ(str(form->cbMonth->currentText()), "02");

    // Stepping over New Year has to change both boxes, in each direction.
    form->calDate->setSelectedDate(d(2020, 1, 10));
    QTest::mouseClick(form->sbLeft, Qt::LeftButton);
    EXPECT_EQ(Shown(), d(2019, 12, 10));
    EXPECT_EQ(str(form->cbYear->currentText()), "2019");
    EXPECT_EQ(str(form->cbMonth->currentText()), "12");
    QTest::mouseClick(form->sbRight, Qt::LeftButton);
    EXPECT_EQ(Shown(), d(2020, 1, 10));
    EXPECT_EQ(str(form->cbYear->currentText()), "2020");
    EXPECT_EQ(str(form->cbMonth->currentText()), "01");
}

TEST_F(GetdateDialog, YearOutsideTheListStillShowsInTheYearBox)
{
    Open(QStringLiteral("2039-06-15"));
    QTest::mouseClick(form->sbRright, Qt::LeftButton);
    EXPECT_EQ(Shown(), d(2040, 6, 15));
    EXPECT_EQ(str(form->cbYear->currentText()), "2040");
    // A second step would reach 2041, outside the range, so the date stays where it is.
    QTest::mouseClick(form->sbRright, Qt::LeftButton);
    EXPECT_EQ(Shown(), d(2040, 6, 15));
}

TEST_F(GetdateDialog, TypedYearAndChosenMonth)
{
    Open(QStringLiteral("2020-02-29"));
    QLineEdit *edit = form->cbYear->lineEdit();
    edit->selectAll();
    // Keys arrive one at a time, so the box passes through unfinished years. Only the full 2019
    // moves the calendar, and February 29 becomes the 28th.
    QTest::keyClicks(edit, QStringLiteral("2019")); // "2", "20", "201" move nothing
    EXPECT_EQ(Shown(), d(2019, 2, 28));

    // Index 0 is "01". The day stays 28, as the earlier clamping has replaced the 29.
    form->cbMonth->setCurrentIndex(0);
    EXPECT_EQ(Shown(), d(2019, 1, 28));
    EXPECT_EQ(form->calDate->monthShown(), 1);

    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("1881"));
    EXPECT_EQ(Shown(), d(2019, 1, 28));
    edit->selectAll();
    // 2040 is not in the drop-down list but is within the range, so typing it moves the calendar.
    QTest::keyClicks(edit, QStringLiteral("2040"));
    EXPECT_EQ(Shown(), d(2040, 1, 28));
}

TEST_F(GetdateDialog, TodayKeepsTheDialogOpen)
{
    Open(QStringLiteral("2020-02-29"));
    // The hour is first moved off the clock's 10; otherwise the later check could not show that
    // the time is set again along with the date.
    form->cbSi->setEditText(QStringLiteral("23"));
    QTest::mouseClick(form->labToday, Qt::LeftButton);
    EXPECT_EQ(Shown(), d(2021, 7, 15));
    EXPECT_EQ(str(form->cbYear->currentText()), "2021");
    EXPECT_EQ(str(form->cbMonth->currentText()), "07");
    EXPECT_EQ(str(form->cbSi->currentText()), "10");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->PickedOk, 0);
}

TEST_F(GetdateDialog, OkTakesTheCalendarsDate)
{
    Open(QStringLiteral("2020-03-31"));
    // The step makes the calendar differ from the initial date, so the result proves that OK reads
    // the calendar: March 31 back a month is 2020-02-29.
    QTest::mouseClick(form->sbLeft, Qt::LeftButton);
    QTest::mouseClick(form->bcmdOk, Qt::LeftButton);
    EXPECT_EQ(form->PickedOk, 1);
    EXPECT_EQ(str(form->PickedDate), "2020-02-29");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(GetdateDialog, EnterOnTheCalendarChoosesLikeADoubleClick)
{
    Open(QStringLiteral("1999-12-31"));
    // The key goes to the table view inside QCalendarWidget, which is what handles the keyboard.
    // The assertion stops the test before a null view is used.
    auto *view = form->calDate->findChild<QTableView *>();
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(form->PickedOk, 1);
    EXPECT_EQ(str(form->PickedDate), "1999-12-31");
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(GetdateDialog, CancelLeavesNothingPicked)
{
    Open(QStringLiteral("2020-03-31"));
    QTest::mouseClick(form->bcmdCancel, Qt::LeftButton);
    EXPECT_EQ(form->PickedOk, 0);
    EXPECT_TRUE(form->PickedDate.isEmpty());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

// ---------------------------------------------------------------- PickDate

// Runs `drive` on the picker once its modal loop is running; a guard closes it should the
// drive fail, so a broken test cannot hang.
int RunPickDate(const QString &initial, QString &result, const std::function<void(TfrmGetdate *)> &drive)
{
    // PickDate blocks until the dialog closes, so the drive must be queued beforehand. The zero
    // timer fires once an event loop runs, and the global pointer then leads to the open dialog.
    QTimer::singleShot(0, [drive] {
        if (frmGetdate)
            drive(frmGetdate);
    });
    // The guard is local, so it ends with this call and cannot close a dialog opened by a later
    // one.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (frmGetdate)
            frmGetdate->reject();
    });
    guard.start(10000);
    return PickDate(nullptr, initial, result);
}

TEST(PickDate, OkReturnsTheChosenDate)
{
    // The old text shows that a pick replaces what the caller passed in.
    QString result = QStringLiteral("old");
    QDate opened;
    // Capturing by reference is sound because the drive runs inside PickDate's loop, before these
    // locals go away.
    const int picked = RunPickDate(QStringLiteral("2020-02-29"), result, [&](TfrmGetdate *form) {
        opened = form->calDate->selectedDate();
        QTest::mouseClick(form->sbLleft, Qt::LeftButton);
        QTest::mouseClick(form->bcmdOk, Qt::LeftButton);
    });
    EXPECT_EQ(opened, d(2020, 2, 29));
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(str(result), "2019-02-28");
    // The global pointer is null again after the call, which the null checks in RunPickDate rely
    // on.
    EXPECT_EQ(frmGetdate, nullptr);
}

TEST(PickDate, CancelReturnsZeroAndAnEmptyResult)
{
    // A valid date is passed in to show that cancelling empties the result instead of keeping the
    // earlier value.
    QString result = QStringLiteral("2001-01-01");
    const int picked = RunPickDate(QStringLiteral("2020-02-29"), result, [](TfrmGetdate *form) {
        QTest::mouseClick(form->bcmdCancel, Qt::LeftButton);
    });
    EXPECT_EQ(picked, 0);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(frmGetdate, nullptr);
}

TEST(PickDate, InitialDateOfOtherLengthIsIgnoredAndEachCallIsFresh)
{
    QString result;
    QDate opened;
    // The dialog made by PickDate runs without a fixed clock here, so the day is taken before and
    // after in case midnight passes in between.
    QDate before = QDate::currentDate();
    // Eight characters instead of ten, so the text is dropped and the picker opens on today,
    // though it could be read as a date.
    RunPickDate(QStringLiteral("2020-2-3"), result, [&](TfrmGetdate *form) {
        opened = form->calDate->selectedDate();
        QTest::mouseClick(form->bcmdCancel, Qt::LeftButton);
    });
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(opened == before || opened == after) << str(opened.toString(Qt::ISODate));

    // The previous dialog's state is gone: no stepped date carries over.
    RunPickDate(QStringLiteral("2010-05-05"), result, [&](TfrmGetdate *form) {
        opened = form->calDate->selectedDate();
        EXPECT_EQ(form->PickedOk, 0);
        // The double-click handler is called directly and must both fill the result and end the
        // modal loop, as OK does.
        form->calDateDblClick();
    });
    EXPECT_EQ(opened, d(2010, 5, 5));
    EXPECT_EQ(str(result), "2010-05-05");
}

} // namespace
