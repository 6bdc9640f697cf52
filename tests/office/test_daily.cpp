// The schedule window on a real database: navigation of the shown date, appointments, the
// day memo stored as RTF (two PCs starting the same day's memo, unsaved changes on leaving a
// day, stamps, delete), the memo window and its toolbar, the holiday list, and the pictures
// of the month and day pages.
#include "office/schedule/Undaily.h"
#include "core/ui/Uneditorpage.h"
#include "printing/Unprnother.h"

#include "core/data/Undataset.h"
#include "core/ui/Undbedit.h"
#include "core/data/Undm.h"
#include "core/settings/Unsettings.h"
#include "core/text/Unrtf.h"
#include "office/schedule/Undailyedit.h"
#include "office/schedule/Undaycalendar.h"
#include "office/richtext/Unmemoview_rtf.h"
#include "office/richtext/Unrichedit.h"
#include "office/schedule/Unholidaylist.h"

#include "TestSupport.h"
#include "../printing/PdfFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace {

// Korean literals go through fromUtf8 so that their bytes are read as UTF-8; QStringLiteral serves
// the plain ASCII ones.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The tests here share one window on the base class's database and drive it through its public
// widgets and click methods. A test sets `answer` before an action that asks something, then reads
// `questions` and `messages` to see what the person was asked and told, and goes to the tables
// with SQL to see what was really stored.
class ScheduleTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        // The base class goes first: `dm`, whose settings are filled in next, is used from here
        // on.
        DataModuleTest::SetUp();
        LoadUserSettings(dm->UserSettings);
        UserSettings &s = dm->UserSettings;
        s.user_id = QStringLiteral("admin");
        s.officeid = QStringLiteral("HQ");
        // Both rights are given by default. The tests of a missing right take one away again
        // before they open the window.
        s.WRITEOK = s.DELETEOK = 1;
        s.is_daily_show_month = 0;
        // The caption of the first user-defined day; ViewOptionsAreTwinsAndStored expects it on
        // both of its check boxes.
        s.userdate_0 = U("입사일");
    }
    void TearDown() override
    {
        // The window has to go while the data module is still there. Left to the member's own
        // destructor, it would outlive the base class's TearDown.
        window.reset();
        DataModuleTest::TearDown();
    }

    // Builds, shows and dates a new window. The reference is good until the next Open or TearDown;
    // on a second call the new window is built before the old one is destroyed, so a test that
    // opens several in turn resets `window` itself.
    TfrmDaily &Open(daily::ShownDate date)
    {
        window = std::make_unique<TfrmDaily>();
        window->resize(1100, 720);
        window->show();
        window->ShowMonth(date);
        return *window;
    }

    // Also used for other single numbers, such as the length of a stored memo. A value that is no
    // number comes out as 0.
    int Count(const QString &sql, const QVariantList &values = {})
    {
        return Scalar(sql, values).toInt();
    }

    // Reads the memo of the row with the lowest OID, so a second row of the same day would go
    // unnoticed; tests that care count the rows as well. The driver may hand the text over as
    // bytes, which are then read as UTF-8.
    QString StoredMemo(const QString &date)
    {
        const QVariant v = Scalar(QStringLiteral("SELECT FIRST 1 MEMO FROM DAILYMM WHERE SDATE = ? ORDER BY OID"), {date});
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }

    // Typing at the cursor (a freshly loaded memo has it at the start).
    void Type(QTextEdit *edit, const QString &text)
    {
        // Goes straight into the document with the cursor's current format, without key events or
        // focus. Tests about focus use QTest::keyClicks instead.
        edit->insertPlainText(text);
    }

    std::unique_ptr<TfrmDaily> window;
};

TEST_F(ScheduleTest, NavigationClampsTheDayAndKeepsTheCombosInStep)
{
    // February 2023 has 28 days, so the 31st becomes the 28th. Going back to January then keeps
    // 28: the day first shown is not remembered.
    TfrmDaily &w = Open({2023, 1, 31});
    EXPECT_EQ(w.lbDay->text(), QStringLiteral("31"));
    w.sbMonth_next->click();
    EXPECT_EQ(w.Shown(), (daily::ShownDate{2023, 2, 28}));
    EXPECT_EQ(w.cbMonth->currentText(), QStringLiteral("02"));
    w.sbMonth_before->click();
    EXPECT_EQ(w.Shown(), (daily::ShownDate{2023, 1, 28}));
    w.sbYear_next1->click(); // the month page's twin
    EXPECT_EQ(w.Shown(), (daily::ShownDate{2024, 1, 28}));
    EXPECT_EQ(w.cbYear->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(w.lbYear1->text(), QStringLiteral("2024"));

    // Typed years: the offered range only.
    w.cbYear->setEditText(QStringLiteral("2043"));
    // The year follows the edit text at once, without Enter. 2043 is taken, while 2044 leaves the
    // window on 2043.
    EXPECT_EQ(w.Shown().year, 2043);
    w.cbYear->setEditText(QStringLiteral("2044"));
    EXPECT_EQ(w.Shown().year, 2043);
    // The list holds both end years, hence the + 1.
    EXPECT_EQ(w.cbYear->count(), daily::kLastYear - daily::kFirstYear + 1);

    // Keys: Down on 24 April opens 24 May; Left on the 1st opens the 1st of the month before.
    w.ShowMonth({2023, 4, 24});
    w.SelectDayCell(w.sgCalender->Row(), w.sgCalender->Column());
    // A week after 24 April 2023 is 1 May, so the cell below has no April day. The key then moves
    // a whole month and keeps the day number, instead of going on to 1 May.
    QTest::keyClick(w.sgCalender, Qt::Key_Down);
    EXPECT_EQ(w.Shown(), (daily::ShownDate{2023, 5, 24}));
    w.ShowMonth({2023, 5, 1});
    QTest::keyClick(w.sgCalender, Qt::Key_Left);
    EXPECT_EQ(w.Shown(), (daily::ShownDate{2023, 4, 1}));
    // A cell without a day is not selected.
    EXPECT_FALSE(w.sgCalender->SelectCell(6, 6));
    EXPECT_EQ(w.Shown().day, 1);
}

TEST_F(ScheduleTest, OpensOnToday)
{
    // Opened as the main window opens it: built and shown, no date handed in.
    window = std::make_unique<TfrmDaily>();
    window->resize(1100, 720);
    window->show();
    // Lets work queued while the window was being shown run before its date is read.
    QApplication::processEvents();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(window->Shown(), (daily::ShownDate{today.year(), today.month(), today.day()}));
    EXPECT_EQ(window->lbYear->text(), QString::number(today.year()));
    EXPECT_EQ(window->cbYear->currentText(), QString::number(today.year()));
    // The month combo holds two digits, so March is "03", unlike the year and the day.
    EXPECT_EQ(window->cbMonth->currentText(), QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')));
    EXPECT_EQ(window->sgCalender->CurrentDay(), today.day());
}

TEST_F(ScheduleTest, AppointmentsAreAddedEditedAndDeletedWithConfirmation)
{
    TfrmDaily &w = Open({2024, 1, 31});
    // Takes the place of the modal dialog, which would otherwise wait for a person: it fills the
    // fields, presses save and hands back whether the dialog accepted them.
    w.runEntryDialog = [](TfrmDailyEdit &d) {
        d.cbSi->setEditText(QStringLiteral("7"));
        d.cbBun->setEditText(QStringLiteral("5"));
        d.edTitle->setText(U("거래처 방문"));
        d.bcmdSaveClick();
        return d.isOk;
    };
    w.bcmdAppend->click();
    // SOID joins the date without its dashes and the padded time, so hour 7 and minute 5 on
    // 2024-01-31 give 20240131_07:05. STIME holds the same padded time.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILY WHERE SOID = '20240131_07:05' AND STIME = '07:05' "
                                   "AND SDATE = '2024-01-31' AND USERID = 'admin'")),
              1);
    // The 31st is found by the range with day 32 as its upper bound.
    EXPECT_EQ(w.fqrDaily->RecordCount(), 1);
    // entryCount is indexed by the day of the month itself, so the 31st is at 31, not 30.
    EXPECT_EQ(w.entryCount[31], 1);
    EXPECT_TRUE(w.sgCalender->hasMark(31));

    w.runEntryDialog = [](TfrmDailyEdit &d) {
        // The dialog opens with the stored time, so the 7 typed before comes back as 07.
        EXPECT_EQ(d.cbSi->currentText(), QStringLiteral("07"));
        d.cbSi->setEditText(QStringLiteral("15"));
        d.bcmdSaveClick();
        return d.isOk;
    };
    w.bcmdEdit->click();
    // Changing just the hour has to change both STIME and the SOID derived from it; an SOID left
    // at 07:05 would no longer match its own row.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILY WHERE STIME = '15:05' AND SOID = '20240131_15:05'")), 1);

    answer = false;
    w.bcmdDeleteClick();
    EXPECT_EQ(questions.size(), 1);
    // One row in all shows two things: the refused delete removed nothing, and the edit before it
    // changed the row instead of adding another.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILY")), 1);
    answer = true;
    w.bcmdDeleteClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILY")), 0);
    EXPECT_EQ(w.entryCount[31], 0);
}

TEST(DailyEntryDialog, HoursAndMinutesAreChecked)
{
    // Hours run from 0 to 23 and minutes from 0 to 59. One digit is enough and is padded in the
    // SOID, but letters, an empty hour and a blank inside the number are refused.
    const struct
    {
        const char *hour, *minute;
        bool ok;
        const char *soid;
    } cases[] = {{"7", "5", true, "20240131_07:05"}, {"00", "00", true, "20240131_00:00"},
                 {"23", "59", true, "20240131_23:59"}, {"24", "00", false, ""}, {"99", "00", false, ""},
                 {"12", "60", false, ""}, {"ab", "00", false, ""}, {"", "00", false, ""}, {"1 2", "0", false, ""}};
    for (const auto &c : cases) {
        const EntryTime t = ParseEntryTime(QString::fromLatin1(c.hour), QString::fromLatin1(c.minute));
        EXPECT_EQ(t.ok, c.ok) << c.hour << ":" << c.minute;
        // The SOID is built for accepted times alone; for a refused one the hour and minute mean
        // nothing.
        if (c.ok) {
            EXPECT_EQ(EntrySoid(QStringLiteral("2024-01-31"), t.hour, t.minute), QString::fromLatin1(c.soid));
        }
    }
}

TEST_F(ScheduleTest, EntryDialogRefusesBadInputWithItsMessages)
{
    TfrmDailyEdit d;
    // Well formed but with no such month, so the check has to go beyond the pattern. Each step
    // below has one wrong field, so that each refusal can be put down to its own check.
    d.edDate->setText(QStringLiteral("2024-13-01"));
    d.edTitle->setText(QStringLiteral("x"));
    d.bcmdSaveClick();
    EXPECT_FALSE(d.isOk);
    d.edDate->setText(QStringLiteral("2024-01-31"));
    d.edTitle->clear();
    d.bcmdSaveClick();
    EXPECT_FALSE(d.isOk);
    d.edTitle->setText(QStringLiteral("x"));
    d.cbSi->setEditText(QStringLiteral("99"));
    d.bcmdSaveClick();
    EXPECT_FALSE(d.isOk);
    d.cbSi->setEditText(QStringLiteral("09"));
    d.bcmdSaveClick();
    EXPECT_TRUE(d.isOk);
    // Three refusals, three messages: the accepted save at the end adds none. It is an ASSERT
    // because the list is indexed next.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], U("날짜형식이 올바른지 확인하시고, 다시 입력하세요"));
    EXPECT_EQ(messages[1], U("메모란은 필수 입력란입니다. 확인해 주세요!"));
}

TEST_F(ScheduleTest, DayMemoIsStoredAsRtfWithItsFormatting)
{
    TfrmDaily &w = Open({2024, 3, 5});
    // The day has no row yet, so the first change to the text puts the dataset into Insert; on a
    // stored memo it would be Edit.
    Type(w.rdbMemo, U("회의 "));
    EXPECT_EQ(w.fqrDailymm->GetState(), SqlDataSet::State::Insert);
    w.memoToolbar->labBoldClick(); // bold from here on
    Type(w.rdbMemo, U("중요"));
    w.sbSavemmClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILYMM WHERE SDATE = '2024-03-05'")), 1);
    const QString rtf = StoredMemo(QStringLiteral("2024-03-05"));
    EXPECT_TRUE(IsRtfText(rtf));
    EXPECT_EQ(RtfToPlainText(rtf), U("회의 중요"));
    // The bold run must start right at 중요: \b, then two escaped bytes for each of its two
    // syllables. The text before it stays outside the run.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\b \\'c1\\'df\\'bf\\'e4"))) << rtf.toStdString();
    EXPECT_EQ(w.memoCount[5], 1);

    // Read back: the bold part is bold again.
    w.ShowMonth({2024, 3, 6});
    w.ShowMonth({2024, 3, 5});
    QTextCursor c(w.rdbMemo->document());
    // A cursor without a selection reports the format of the character before it. The end
    // therefore gives the last bold character, and the first character needs one step to the right
    // from the start.
    c.movePosition(QTextCursor::End);
    EXPECT_TRUE(c.charFormat().fontWeight() >= QFont::Bold);
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::Right);
    EXPECT_FALSE(c.charFormat().fontWeight() >= QFont::Bold);
}

TEST_F(ScheduleTest, SecondPcStartingTheSameMemoSavesIntoTheExistingRow)
{
    TfrmDaily &w = Open({2024, 3, 5});
    // The window found no row when it opened the day, so its dataset is in Insert and knows
    // nothing of the row that the other PC adds next.
    Type(w.rdbMemo, U("두번째 PC"));
    // Meanwhile another PC saved its memo of the day.
    Exec(QStringLiteral("INSERT INTO DAILYMM (OID, USERID, OFFICEID, SDATE, MEMO) VALUES (?, 'kim', 'HQ', ?, ?)"),
         {QStringLiteral("240305:090000:000001"), QStringLiteral("2024-03-05"), QStringLiteral("{\\rtf1 first PC\\par}")});
    EXPECT_TRUE(w.SaveDayMemo());
    // A plain insert would leave two memos for one day. The save has to find the existing row, put
    // its own text after what is there on a new line, and update that row.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILYMM WHERE SDATE = '2024-03-05'")), 1);
    EXPECT_EQ(RtfToPlainText(StoredMemo(QStringLiteral("2024-03-05"))), U("first PC\n두번째 PC"));
    // The editor shows the joined text as well; with its old text, the next save from this window
    // would drop the other PC's part.
    EXPECT_EQ(w.rdbMemo->toPlainText(), U("first PC\n두번째 PC"));
}

TEST_F(ScheduleTest, LeavingADayWithAnUnsavedMemoAsks)
{
    TfrmDaily &w = Open({2024, 3, 5});
    Type(w.rdbMemo, QStringLiteral("keep me"));
    answer = true;
    w.ShowMonth({2024, 3, 6});
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(RtfToPlainText(StoredMemo(QStringLiteral("2024-03-05"))), QStringLiteral("keep me"));

    // The 6th is on screen now, so this text belongs to a memo of the 6th.
    Type(w.rdbMemo, QStringLiteral("drop me"));
    answer = false;
    w.ShowMonth({2024, 3, 7});
    EXPECT_EQ(questions.size(), 2);
    // Counted for the 6th alone, since the row of the 5th saved above rightly stays.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILYMM WHERE SDATE = '2024-03-06'")), 0);
}

TEST_F(ScheduleTest, ClickingAnotherDayWithAnUnsavedMemoAsks)
{
    TfrmDaily &w = Open({2024, 3, 5});
    w.activateWindow();
    // A click gives a widget the focus only in an active window, and this test is about what
    // happens as the memo loses the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The person clicks into the memo, types, then clicks the 6th in the calendar.
    QTest::mouseClick(w.rdbMemo->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(w.rdbMemo->hasFocus());
    QTest::keyClicks(w.rdbMemo, QStringLiteral("not this one"));
    ASSERT_EQ(w.fqrDailymm->GetState(), SqlDataSet::State::Insert);
    int row = 0;
    int column = 0;
    ASSERT_TRUE(w.sgCalender->CellOfDay(6, row, column));
    answer = false;
    // The click does two things at once: it takes the focus from the memo and it changes the day.
    // CellRect gives the cell within the calendar, so its centre can be clicked directly.
    QTest::mouseClick(w.sgCalender, Qt::LeftButton, {}, w.sgCalender->CellRect(row, column).center());
    EXPECT_EQ(w.Shown().day, 6);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], U("변경된 메모를 저장하시겠습니까?"));
    // An empty table after the answer no shows that losing the focus did not store the memo before
    // or behind the question.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILYMM")), 0);

    // The same way with the answer yes: the memo is kept on its own day.
    QTest::mouseClick(w.rdbMemo->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClicks(w.rdbMemo, QStringLiteral("keep this"));
    ASSERT_TRUE(w.sgCalender->CellOfDay(7, row, column));
    answer = true;
    QTest::mouseClick(w.sgCalender, Qt::LeftButton, {}, w.sgCalender->CellRect(row, column).center());
    EXPECT_EQ(questions.size(), 2);
    // By now the 7th is shown, yet the text must land on the 6th, the day it was typed on.
    EXPECT_EQ(RtfToPlainText(StoredMemo(QStringLiteral("2024-03-06"))), QStringLiteral("keep this"));

    // Leaving the memo for another control still stores it, as before.
    QTest::mouseClick(w.rdbMemo->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClicks(w.rdbMemo, QStringLiteral("on leaving"));
    QTest::mouseClick(w.rdgTime->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    // Still two: moving to the appointment list stores the memo without asking, since the day does
    // not change.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(RtfToPlainText(StoredMemo(QStringLiteral("2024-03-07"))), QStringLiteral("on leaving"));
}

// A button pressed with an unsaved memo asks first, as a click on another day does: the
// memo is not stored behind the question when the button takes the focus.
TEST_F(ScheduleTest, ButtonsAskAboutAnUnsavedMemo)
{
    struct Case
    {
        const char *what;
        // A pointer to member, because each case opens a new window and has to take the button
        // from that one.
        QPushButton *TfrmDaily::*button;
        bool answer;
        bool stored;
    } cases[] = {
        {"닫기, no", &TfrmDaily::bcmdClose, false, false},
        {"닫기, yes", &TfrmDaily::bcmdClose, true, true},
        {"다시읽기, no", &TfrmDaily::sbReroad_seek, false, false},
        {"다시읽기, yes", &TfrmDaily::sbReroad_seek, true, true},
        {"일정추가, no", &TfrmDaily::bcmdAppend, false, false},
        {"일정추가, yes", &TfrmDaily::bcmdAppend, true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts without a memo. A row left by a "yes" case would put the dataset into
        // Edit, and the check for Insert below would fail.
        Exec(QStringLiteral("DELETE FROM DAILYMM"));
        questions.clear();
        TfrmDaily &w = Open({2024, 3, 5});
        int questionsAtDialog = -1;
        w.runEntryDialog = [&](TfrmDailyEdit &) {
            questionsAtDialog = int(questions.size());
            return false;
        };
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.rdbMemo->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        ASSERT_TRUE(w.rdbMemo->hasFocus());
        // The text differs from case to case, so a memo left by an earlier one cannot pass for
        // this one's.
        const QString typed = QStringLiteral("typed %1").arg(++n);
        QTest::keyClicks(w.rdbMemo, typed);
        ASSERT_EQ(w.fqrDailymm->GetState(), SqlDataSet::State::Insert);
        answer = c.answer;
        QPushButton *button = w.*c.button;
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        // Exactly one question: the loss of focus and the button's own action must not both ask.
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0], U("변경된 메모를 저장하시겠습니까?"));
        if (c.button == &TfrmDaily::bcmdAppend) {
            EXPECT_EQ(questionsAtDialog, 1) << "asked before the appointment dialog";
        }
        if (c.stored) {
            EXPECT_EQ(RtfToPlainText(StoredMemo(QStringLiteral("2024-03-05"))), typed);
        } else {
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILYMM")), 0);
        }
        // Closes this window before the next round empties the table and opens its own.
        window.reset();
    }
}

// "다시읽기" on a day whose memo is too large tells its notice once, every time.
TEST_F(ScheduleTest, TheLargeMemoNoticeComesOncePerReread)
{
    QString big = QStringLiteral("{\\rtf1\\ansi\\ansicpg949 ");
    big += QString(DbRichEdit::kRichTextLimit + 1000, QLatin1Char('x'));
    big += QStringLiteral("\\par}");
    Exec(QStringLiteral("INSERT INTO DAILYMM (OID, SDATE, MEMO) VALUES ('big', '2024-03-05', ?)"), {big});
    TfrmDaily &w = Open({2024, 3, 5});
    QCoreApplication::processEvents();
    // Counts by a piece of the wording, so other messages do not disturb the number.
    auto notices = [this] {
        return std::count_if(messages.begin(), messages.end(),
                             [](const QString &m) { return m.contains(U("메모가 너무 커서")); });
    };
    // The number at opening is taken as the base and not fixed, beyond at least one; what is
    // checked exactly is how much each later action adds.
    const auto atOpen = notices();
    EXPECT_GE(atOpen, 1);
    for (int i = 1; i <= 2; ++i) {
        QTest::mouseClick(w.sbReroad_seek, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(notices(), atOpen + i) << "after reread " << i;
    }
    // Another day and back tells again, once.
    int row = 0;
    int column = 0;
    ASSERT_TRUE(w.sgCalender->CellOfDay(6, row, column));
    QTest::mouseClick(w.sgCalender, Qt::LeftButton, {}, w.sgCalender->CellRect(row, column).center());
    ASSERT_TRUE(w.sgCalender->CellOfDay(5, row, column));
    QTest::mouseClick(w.sgCalender, Qt::LeftButton, {}, w.sgCalender->CellRect(row, column).center());
    QCoreApplication::processEvents();
    // Two rereads and one return to the 5th make three. The 6th has no memo and so adds none.
    EXPECT_EQ(notices(), atOpen + 3);
}

TEST_F(ScheduleTest, HugeMemosOpenWithoutHoldingTheWindow)
{
    // Each case is a memo on its own day, with whether it should be cut down to a read-only view.
    struct Case
    {
        const char *what;
        int day;
        QString rtf;
        bool oversized;
    };
    QString longParagraph = QStringLiteral("{\\rtf1\\ansi\\ansicpg949 ");
    longParagraph += QString(50 * 1024 * 1024, QLatin1Char('x'));
    longParagraph += QStringLiteral("\\par}");
    QString manyParagraphs = QStringLiteral("{\\rtf1\\ansi\\ansicpg949 ");
    manyParagraphs.reserve(2'000'000 * 7 + 40);
    for (int i = 0; i < 2'000'000; ++i)
        manyParagraphs += QStringLiteral("line\\par ");
    manyParagraphs += QLatin1Char('}');
    // Just under the bound: still rich text, still quick.
    QString underTheBound = QStringLiteral("{\\rtf1\\ansi\\ansicpg949 ");
    // One round adds 15 characters and the last starts at least 21 below the limit. With the
    // closing brace the text ends at least 5 below it, so it stays on the rich-text side whatever
    // the limit is.
    while (underTheBound.size() < DbRichEdit::kRichTextLimit - 20)
        underTheBound += QStringLiteral("\\b line\\b0\\par ");
    underTheBound += QLatin1Char('}');
    const Case cases[] = {{"50 MB in one paragraph", 6, longParagraph, true},
                          {"2 million paragraphs", 7, manyParagraphs, true},
                          {"just under the bound", 8, underTheBound, false}};
    for (const Case &c : cases) {
        // Day 6 becomes OID m6 and date 2024-03-06; the length check at the end looks for that
        // OID.
        Exec(QStringLiteral("INSERT INTO DAILYMM (OID, SDATE, MEMO) VALUES (?, ?, ?)"),
             {QStringLiteral("m%1").arg(c.day), QStringLiteral("2024-03-%1").arg(c.day, 2, 10, QLatin1Char('0')), c.rtf});
    }
    longParagraph.clear();
    manyParagraphs.clear();

    TfrmDaily &w = Open({2024, 3, 5});
    // Taken while the 5th, which has no memo, is shown, so the growth measured later includes the
    // loading of all three.
    const qint64 rssBefore = ProcessStatusKb("VmRSS");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        int row = 0;
        int column = 0;
        ASSERT_TRUE(w.sgCalender->CellOfDay(c.day, row, column));
        // The time covers both the click, which loads the memo, and the painting forced by grab.
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(w.sgCalender, Qt::LeftButton, {}, w.sgCalender->CellRect(row, column).center());
        w.grab(); // the window paints the memo
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_EQ(w.Shown().day, c.day);
        EXPECT_EQ(w.rdbMemo->IsOversized(), c.oversized);
        if (c.oversized) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(U("메모가 너무 커서"))) << messages[0].toStdString();
            EXPECT_TRUE(w.rdbMemo->isReadOnly());
            // A cut memo still shows its beginning: a run of x from the single paragraph, or the
            // first short lines of the other.
            EXPECT_TRUE(w.rdbMemo->toPlainText().startsWith(c.day == 6 ? QStringLiteral("xxxx") : QStringLiteral("line\nline")));
            // Typing does not start a change that would store the cut memo.
            QTest::keyClicks(w.rdbMemo, QStringLiteral("zz"));
            EXPECT_EQ(w.fqrDailymm->GetState(), SqlDataSet::State::Browse);
        } else {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_FALSE(w.rdbMemo->isReadOnly());
        }
    }
    // The big memos are kept whole in the database.
    EXPECT_EQ(Count(QStringLiteral("SELECT CHAR_LENGTH(MEMO) FROM DAILYMM WHERE OID = 'm6'")), 50 * 1024 * 1024 + 28);
    // The memory check is made where the first reading gave a number. The limit is in kB, so 800 *
    // 1024 is 800 MB.
    if (rssBefore > 0) {
        EXPECT_LT(ProcessStatusKb("VmRSS") - rssBefore, 800 * 1024) << "kB grown";
    }
}

TEST_F(ScheduleTest, StampOnADayWithoutMemoStartsItsRowAndDeleteAsks)
{
    TfrmDaily &w = Open({2024, 3, 5});
    // The stamp puts text in without a key press, so it has to start the row of the day by itself,
    // as typing does.
    w.InsertStamp(StampDate());
    EXPECT_EQ(w.fqrDailymm->GetState(), SqlDataSet::State::Insert);
    EXPECT_TRUE(w.SaveDayMemo());
    EXPECT_EQ(RtfToPlainText(StoredMemo(QStringLiteral("2024-03-05"))), StampDate());
    // The time stamp brings a blank on each side, so it stands apart from the text around it.
    EXPECT_TRUE(StampTime().contains(QRegularExpression(QStringLiteral("^ \\d\\d:\\d\\d:\\d\\d $"))));

    answer = false;
    w.sbDeletemmClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILYMM")), 1);
    answer = true;
    w.sbDeletemmClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILYMM")), 0);
    // Two questions in all, one for each delete; the save above asked nothing.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[0].contains(U("메모란의 모든 내용이 삭제됩니다.")));
}

TEST_F(ScheduleTest, WithoutDeleteRightTheAppointmentDeleteIsHiddenAndTheMemoDeleteRefused)
{
    dm->UserSettings.DELETEOK = 0;
    Exec(QStringLiteral("INSERT INTO DAILYMM (OID, SDATE, MEMO) VALUES ('m1', '2024-03-05', 'x')"));
    TfrmDaily &w = Open({2024, 3, 5});
    EXPECT_FALSE(w.bcmdDelete->isVisible());
    answer = true;
    w.sbDeletemmClick();
    // The answer is set to yes, so the row can be kept by the missing right alone and not by a no.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILYMM")), 1);
    EXPECT_FALSE(messages.isEmpty());
}

TEST_F(ScheduleTest, WithoutWriteRightTheMemoIsOnlyRead)
{
    dm->UserSettings.WRITEOK = 0;
    TfrmDaily &w = Open({2024, 3, 5});
    EXPECT_TRUE(w.rdbMemo->isReadOnly());
    // Read-only in a Qt text edit stops the person's typing, not text put in by the program. The
    // stamp is therefore tried separately, and it must not even start a row.
    w.InsertStamp(StampDate());
    EXPECT_EQ(w.fqrDailymm->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILYMM")), 0);
}

TEST_F(ScheduleTest, MonthGridShowsTheMonthAndOpensItsItems)
{
    // The '-' marks a lunar birthday. The 15th of the twelfth lunar month falls on 25 January
    // 2024, so it shares its day with the appointment below.
    Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, BIRTHDAY, BIRTHCHK) VALUES ('240101:000000:000001', ?, '1970-12-15', '-')"),
         {U("이음력")});
    Exec(QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) VALUES ('d1', '20240125_10:00', '2024-01-25', '10:00', ?)"),
         {U("회의")});
    TfrmDaily &w = Open({2024, 1, 2});
    const MonthTableModel &m = *w.rmtbMonth;
    // 25 January 2024 is a Thursday in the fourth week.
    int row = -1;
    for (int r = 0; r < m.rowCount(); ++r) {
        // A week can take several table rows, so the row is searched by its week number in tag0
        // and its text. Column 0 is Sunday, which makes Thursday column 4.
        if (m.Rows()[r].tag0 == 4 && m.index(r, 4).data().toString() == U("10:00  회의"))
            row = r;
    }
    // An ASSERT, since the birthday is looked up in the row right under this one and -1 would
    // point elsewhere.
    ASSERT_GE(row, 0);
    EXPECT_EQ(m.index(row + 1, 4).data().toString(), U("이음력 생일"));
    EXPECT_EQ(m.index(row + 1, 4).data(MonthTableModel::kKindRole).toInt(), daily::kBirthday);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), U("일요일"));

    // A click selects the day in the calendar; a double-click opens the appointment, whose date
    // cannot be changed from here.
    w.rdgMonthCellClick(m.index(row, 4));
    EXPECT_EQ(w.Shown().day, 25);
    bool dateLocked = false;
    w.runEntryDialog = [&dateLocked](TfrmDailyEdit &d) {
        dateLocked = !d.sbDate->isEnabled();
        d.edTitle->setText(U("회의 변경"));
        d.bcmdSaveClick();
        return d.isOk;
    };
    w.OpenMonthItem(m.index(row, 4));
    EXPECT_TRUE(dateLocked);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DAILY WHERE TITLE = ?"), {U("회의 변경")}), 1);

    // A contact's item opens the contact editor on that contact.
    QStringList opened;
    // The opener is registered outside the window and holds a reference to the local list, so it
    // is taken back right after use, before that list goes out of scope.
    RegisterContactEditorOpener([&opened](QWidget *, const QString &oid, const QString &) {
        opened << oid;
        return false;
    });
    w.OpenMonthItem(m.index(row + 1, 4));
    RegisterContactEditorOpener(nullptr);
    EXPECT_EQ(opened, QStringList{QStringLiteral("240101:000000:000001")});

    // A contact that no longer exists.
    Exec(QStringLiteral("DELETE FROM ADDR"));
    // The table still shows the deleted contact's item. Opening it has to notice that the contact
    // is gone and say so.
    w.OpenMonthItem(m.index(row + 1, 4));
    EXPECT_EQ(messages.value(0), U("연결된 자료가 없습니다."));
}

TEST_F(ScheduleTest, ViewOptionsAreTwinsAndStored)
{
    TfrmDaily &w = Open({2024, 1, 2});
    EXPECT_EQ(w.cbUserday0->text(), U("입사일"));
    EXPECT_EQ(w.cbSeekUserday0->text(), U("입사일"));
    // One box is clicked on each side, so the twins are checked in both directions. Both start
    // ticked, so a click clears them.
    w.cbSeekBirthday->click();
    EXPECT_FALSE(w.cbBirthday->isChecked());
    w.cbMarryday->click();
    EXPECT_FALSE(w.cbSeekMarryday->isChecked());
    w.SaveViewOptions();
    // Loaded into a separate object, so the values come from where they were stored and not from
    // the window's own settings. The untouched box still reads 1.
    UserSettings reloaded;
    LoadUserSettings(reloaded);
    EXPECT_EQ(reloaded.is_daily_show_birthday, 0);
    EXPECT_EQ(reloaded.is_daily_show_marryday, 0);
    EXPECT_EQ(reloaded.is_daily_show_userday0, 1);
    EXPECT_FALSE(w.cbSeekfamily->isEnabled());
}

// ------------------------------------------------------------------ memo window and toolbar

TEST_F(ScheduleTest, MemoWindowToolbarFollowsTheSelectionAndCutsToTheClipboard)
{
    Exec(QStringLiteral("INSERT INTO DAILYMM (OID, SDATE, MEMO) VALUES ('m1', '2024-03-05', ?)"),
         {QStringLiteral("{\\rtf1 plain \\b bold\\b0  end\\par}")});
    SqlDataSet ds(dm->fdbAddr, dm->fdbAddr_update, QStringLiteral("DAILYMM"));
    ds.SetSelectSql(QStringLiteral("SELECT OID, USERID, OFFICEID, SDATE, MEMO FROM DAILYMM WHERE OID = 'm1'"));
    ASSERT_TRUE(ds.Open());
    TfrmMemoview_rtf memo;
    memo.Bind(&ds, QStringLiteral("MEMO"));
    memo.show();
    RichTextToolbar &bar = *memo.toolbar;

    QTextCursor c(memo.rdbMemo->document());
    // The text reads "plain bold end": plain takes positions 0 to 4, the blank 5, and bold 6 to 9,
    // so the selection ends at 10.
    c.setPosition(6);
    c.setPosition(10, QTextCursor::KeepAnchor); // "bold"
    memo.rdbMemo->setTextCursor(c);
    EXPECT_TRUE(RichTextToolbar::IsOn(bar.labBold));
    EXPECT_FALSE(RichTextToolbar::IsOn(bar.labItalic));
    bar.labBoldClick();
    EXPECT_FALSE(RichTextToolbar::IsOn(bar.labBold));
    EXPECT_FALSE(memo.rdbMemo->textCursor().charFormat().fontWeight() >= QFont::Bold);
    // Taking the bold away changes the format and no letter, and still has to count as a change to
    // be saved.
    EXPECT_EQ(ds.GetState(), SqlDataSet::State::Edit);
    EXPECT_TRUE(bar.sbSavemm->isEnabled());

    // A cancelled font dialog changes nothing.
    bar.chooseFont = [](QFont &) { return false; };
    const QString before = DocumentToRtf(*memo.rdbMemo->document());
    bar.labFontClick();
    EXPECT_EQ(DocumentToRtf(*memo.rdbMemo->document()), before);

    // 자르기 cuts to the clipboard.
    c = memo.rdbMemo->textCursor();
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);
    memo.rdbMemo->setTextCursor(c);
    bar.sbCut->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("plain"));

    // Closing by the frame with a pending change asks; yes saves.
    answer = true;
    memo.reject();
    EXPECT_EQ(questions.size(), 1);
    const QString stored = Scalar(QStringLiteral("SELECT MEMO FROM DAILYMM WHERE OID = 'm1'")).toString();
    // The cut took five letters and left the blank after them, so the stored text begins with a
    // blank.
    EXPECT_EQ(RtfToPlainText(stored), QStringLiteral(" bold end"));
    EXPECT_FALSE(stored.contains(QStringLiteral("\\b ")));
}

// ------------------------------------------------------------------ holidays

TEST(SpecdayText, MonthAndDayAreNormalisedAndChecked)
{
    // Five characters are needed, so "8-5" gives no text at all, while " 8- 5" has its blanks
    // turned into zeros and a slash becomes a dash. An impossible date of five characters keeps
    // its text but is not valid. Without a year 02-29 is allowed; a lunar month goes up to 30, so
    // 02-30 is valid there and 12-31 is not.
    const struct
    {
        const char *typed;
        bool lunar;
        const char *text;
        bool valid;
    } cases[] = {
        {"08/05", false, "08-05", true}, {" 8- 5", false, "08-05", true}, {"8-5", false, "", false},
        {"13-45", false, "13-45", false}, {"02-29", false, "02-29", true}, {"02-30", false, "02-30", false},
        {"02-30", true, "02-30", true},   {"12-31", true, "12-31", false}, {"00-10", false, "00-10", false},
        {"01-00", false, "01-00", false}, {"ab-cd", false, "ab-cd", false}, {"", false, "", false},
        {"04-31", false, "04-31", false}, {"12-31", false, "12-31", true},
    };
    for (const auto &c : cases) {
        const SpecdateText t = NormalizeSpecdate(QString::fromLatin1(c.typed), c.lunar);
        EXPECT_EQ(t.text, QString::fromLatin1(c.text)) << c.typed;
        EXPECT_EQ(t.valid, c.valid) << c.typed;
    }
}

TEST_F(ScheduleTest, HolidayListSavesCheckedDatesAndAsksBeforeDelete)
{
    TfrmSpecdays d;
    d.show();
    d.sbAppendClick();
    // While a new row is being entered the close button turns into cancel; after a successful save
    // it reads 닫기 again.
    EXPECT_EQ(d.bcmdClose->text(), U("취소"));
    d.dbeSpecdate->setText(QStringLiteral("13-45"));
    d.dbeTitle->setText(U("이상한 날"));
    EXPECT_FALSE(d.sbSaveClick());
    EXPECT_EQ(messages.size(), 1);
    // Typed without leaving the field: saved normalised all the same.
    d.dbeSpecdate->setText(QStringLiteral("8/15"));
    EXPECT_FALSE(d.sbSaveClick()); // four characters: no date
    d.dbeSpecdate->setText(QStringLiteral("08/15"));
    d.cbIsmoon->click();
    EXPECT_TRUE(d.sbSaveClick());
    // ISMOON follows the box clicked above. ISOFF is T although the test never touched it, so a
    // new holiday starts as a day off.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SPECDAY WHERE SPECDATE = '08-15' AND ISMOON = 'T' AND ISOFF = 'T'")),
              1);
    EXPECT_EQ(d.bcmdClose->text(), U("닫기"));

    answer = false;
    d.sbDeleteClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SPECDAY")), 1);
    answer = true;
    d.sbDeleteClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SPECDAY")), 0);
    EXPECT_EQ(questions.size(), 2);

    // 취소 during an insert stores nothing.
    d.sbAppendClick();
    d.dbeSpecdate->setText(QStringLiteral("01-01"));
    // In this state the button drops the new row although its date is a valid one.
    d.bcmdCloseClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SPECDAY")), 0);
}

// ------------------------------------------------------------------ pictures

class DailyScreen : public ScheduleTest
{
};

// DailyScreen adds nothing to its base; the class name just gives the picture tests a suite of
// their own that can be run by name.
TEST_F(DailyScreen, MonthViewWithLunarDatesAndAnniversaries)
{
    // One contact has both calendars: '-' makes the birthday lunar and '+' the wedding day solar,
    // so the two marks must be read separately.
    Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, BIRTHDAY, BIRTHCHK, MARRYDAY, MARRDCHK) VALUES "
                        "('240101:000000:000001', ?, '1970-01-15', '-', '1998-02-14', '+')"),
         {U("이음력")});
    Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, BIRTHDAY, BIRTHCHK) VALUES ('240101:000000:000002', ?, '1985-02-11', '+')"),
         {U("김양력")});
    Exec(QStringLiteral("INSERT INTO SPECDAY (OID, SPECDATE, TITLE, ISMOON, ISOFF) VALUES ('s1', '01-01', ?, 'F', 'T')"),
         {U("신정")});
    // In 2024 the lunar 12-30 falls on 9 February and the lunar 01-01 on the 10th, so this
    // February shows the end of one lunar year and the start of the next.
    Exec(QStringLiteral("INSERT INTO SPECDAY (OID, SPECDATE, TITLE, ISMOON, ISOFF) VALUES ('s2', '12-30', ?, 'T', 'T')"),
         {U("섣달그믐")});
    Exec(QStringLiteral("INSERT INTO SPECDAY (OID, SPECDATE, TITLE, ISMOON, ISOFF) VALUES ('s3', '01-01', ?, 'T', 'T')"),
         {U("설날")});
    Exec(QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) VALUES ('d1', '20240209_10:00', '2024-02-09', '10:00', ?)"),
         {U("귀성 준비")});
    TfrmDaily &w = Open({2024, 2, 9});
    w.pcDaily->setCurrentWidget(w.tsMonth);
    w.FitMonthColumns();
    // Gathers every cell of the table, because how many rows a week takes depends on its items;
    // the checks ask whether a text is there, not where.
    QStringList texts;
    for (int r = 0; r < w.rmtbMonth->rowCount(); ++r)
        for (int k = 0; k < 7; ++k)
            texts << w.rmtbMonth->index(r, k).data().toString();
    EXPECT_TRUE(texts.contains(U("섣달그믐")));
    EXPECT_TRUE(texts.contains(U("설날")));
    EXPECT_TRUE(texts.contains(U("10:00  귀성 준비")));
    EXPECT_TRUE(texts.contains(U("이음력 생일")));      // lunar 01-15: 24 February 2024
    EXPECT_TRUE(texts.contains(U("이음력 결혼기념일")));
    EXPECT_TRUE(texts.contains(U("김양력 생일")));
    // The picture is meant for looking at; the test itself just makes sure that one was made.
    const QImage shot = SaveScreenshot(&w, QStringLiteral("schedule-month.png"));
    EXPECT_FALSE(shot.isNull());
}

TEST_F(DailyScreen, DayPageWithAFormattedMemo)
{
    Exec(QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) VALUES ('d1', '20240125_09:30', '2024-01-25', '09:30', ?)"),
         {U("주간 회의")});
    Exec(QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) VALUES ('d2', '20240125_14:00', '2024-01-25', '14:00', ?)"),
         {U("거래처 방문")});
    // The two list lines carry their bullet twice, as \pntext for readers without lists and as \pn
    // for those with them.
    const QString memo = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}{\\colortbl ;\\red255\\green0\\blue0;}"
        "\\pard\\f0\\fs20\\b \\'c8\\'b8\\'c0\\'c7 \\'b8\\'de\\'b8\\'f0\\b0\\par"
        "{\\pntext\\bullet\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\bullet}}\\cf1 \\'c1\\'df\\'bf\\'e4\\cf0\\par"
        "{\\pntext\\bullet\\tab}\\i \\'b0\\'a1\\'b0\\'dd \\'c8\\'ae\\'c0\\'ce\\i0\\par\\pard\\ul end\\ulnone\\par}");
    Exec(QStringLiteral("INSERT INTO DAILYMM (OID, SDATE, MEMO) VALUES ('m1', '2024-01-25', ?)"), {memo});
    TfrmDaily &w = Open({2024, 1, 25});
    w.pcDaily->setCurrentWidget(w.tsDay);
    EXPECT_EQ(w.fqrDaily->RecordCount(), 2);
    // Neither form of the bullet may end up in the text, and the \par after the last line must not
    // add an empty one.
    EXPECT_EQ(w.rdbMemo->toPlainText(), U("회의 메모\n중요\n가격 확인\nend"));
    const QImage shot = SaveScreenshot(&w, QStringLiteral("schedule-day.png"));
    EXPECT_FALSE(shot.isNull());
}

} // namespace

// A day memo written by LibreOffice (the checked-in file was saved by LibreOffice Writer):
// the Korean text's bold comes as \ab after \dbch, its italic as \i, its underline as \ul;
// a bold of the complex-script text (\rtlch\ab) is not the Korean text's.
TEST_F(ScheduleTest, AMemoFromLibreOfficeKeepsTheKoreanBoldItalicAndUnderline)
{
    // The path is built from the source directory given at compile time, so the test can run from
    // any working directory.
    QFile fixture(QStringLiteral(TARNWICK_SOURCE_DIR "/tests/fixtures/korean-formatting-libreoffice.rtf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // Latin-1 turns each byte of the file into one character, so the RTF reaches the database
    // unchanged.
    Exec(QStringLiteral("INSERT INTO DAILYMM (OID, SDATE, MEMO) VALUES ('m1', '2024-01-25', ?)"),
         {QString::fromLatin1(fixture.readAll())});
    TfrmDaily &w = Open({2024, 1, 25});
    w.pcDaily->setCurrentWidget(w.tsDay);
    const QTextDocument *doc = w.rdbMemo->document();
    ASSERT_TRUE(doc->toPlainText().contains(U("굵은회의"))) << doc->toPlainText().toStdString();
    struct Case
    {
        const char *text;
        bool bold, italic, underline;
    } cases[] = {
        {"보통", false, false, false},   {"굵은회의", true, false, false}, {"기울인메모", false, true, false},
        {"밑줄약속", false, false, true}, {"아랍굵게", false, false, false}, {"모두", true, true, false},
        {"Both", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Finds the first place where the words stand and gives a null cursor if they are missing.
        const QTextCursor found = doc->find(U(c.text));
        ASSERT_FALSE(found.isNull());
        // A cursor needs a document it may change, though here it only reads the format.
        QTextCursor at(const_cast<QTextDocument *>(doc));
        at.setPosition(found.selectionStart() + 1); // the format of the text's first character
        const QTextCharFormat f = at.charFormat();
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.bold);
        EXPECT_EQ(f.fontItalic(), c.italic);
        EXPECT_EQ(f.fontUnderline(), c.underline);
    }
}

// The print buttons preview the day list with its memo and the month table as shown.
TEST_F(ScheduleTest, PrintsCarryTheDayListMemoAndMonthTable)
{
    Exec(QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) VALUES ('d1', '20240125_10:00', '2024-01-25', '10:00', ?)"),
         {U("거래처 방문")});
    Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, BIRTHDAY, BIRTHCHK) VALUES ('240101:000000:000002', ?, '1980-01-25', '+')"),
         {U("김양력")});
    TfrmDaily &w = Open({2024, 1, 25});
    // The memo is typed and not saved by the test, so the report has to carry what stands in the
    // editor now.
    Type(w.rdbMemo, U("오후 회의록"));

    // The directory and both PDFs in it are removed when the test ends.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("day.pdf"));
    ASSERT_TRUE(w.DayReport()->Report().WritePdf(pdf));
    const QString dayText = PdfText(pdf);
    EXPECT_TRUE(PdfHas(dayText, U("일자: 2024년 01월 25일"))) << dayText.toStdString();
    EXPECT_TRUE(PdfHas(dayText, U("거래처 방문")));
    EXPECT_TRUE(PdfHas(dayText, U("오후 회의록")));

    // The month is first checked as a laid-out document, before any PDF: the heading has to be the
    // first text of the first page, and the items may stand anywhere after it.
    const report::ReportDocument month = w.MonthReport()->Report().Run();
    const QStringList monthTexts = month.Texts(0);
    EXPECT_EQ(monthTexts.value(0), U("2024年 1月"));
    EXPECT_TRUE(monthTexts.contains(U("김양력 생일"))) << monthTexts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(monthTexts.contains(U("10:00  거래처 방문")));

    // The month table's PDF reads back as printed: 年 and 月 as the hanja, blanks as blanks.
    const QString monthPdf = dir.filePath(QStringLiteral("month.pdf"));
    ASSERT_TRUE(w.MonthReport()->Report().WritePdf(monthPdf));
    const QString monthText = PdfText(monthPdf);
    EXPECT_TRUE(PdfHasPhrase(monthText, U("2024年 1月"))) << monthText.toStdString();
    EXPECT_TRUE(PdfHasPhrase(monthText, U("김양력 생일"))) << monthText.toStdString();
    EXPECT_TRUE(PdfHasPhrase(dayText, U("거래처 방문"))) << dayText.toStdString();
}
