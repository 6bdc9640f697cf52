// Tests of the contact list's actions on a real copy of the empty database: the delete
// scopes with the counts they ask about, marking every row of a search, the mark toggle,
// the block selection by Shift, the recipients of a text message, the payment and call
// grids of the lower pane, the fixed columns, the actions each user's rights show, the
// e-mail button, and a picture of the delete-scope dialog.
#include "contacts/Unlistactions.h"
#include "contacts/Unlistdata.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/shell/Unhandoff.h"
#include "core/ui/Undatadelete_mode.h"
#include "core/ui/Undialogrun.h"

#include "ContactFixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace {

// Drives the contact list window by clicks, keys and direct calls on a small table, then compares
// the stored rows, the questions asked and the messages shown with what each action should leave.
// AddRows fills the table, and the tests set the user's rights before Open builds the window.
// SearchGa then narrows that open window, and ChooseTarget installs the answer to the delete
// dialog before the delete click brings it up. Questions are answered from the shared field answer
// and collected in questions, so a test can refuse one and accept the next on the same window.
class ListActionsTest : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        // With a start limit of 2, an unsearched list holds fewer rows than the table, so a test
        // can tell an action on the shown rows from one on the whole table.
        WriteUserInfo("list_starting_maxlist", "2");
        WriteUserInfo("list_sort_mode", "1");
        // The lambda reads answer at the moment a question is asked, so a test may change it
        // between two clicks. It captures this and is therefore taken away again in TearDown.
        SetQuestionAnswerer([this](const QString &text) {
            questions << text;
            return answer;
        });
    }
    void TearDown() override
    {
        // Handlers set by the tests capture their local variables by reference, so the hook is
        // emptied before another test can open the dialog.
        DialogTestHook<TfrmDatadelete_mode>::Set({});
        SetQuestionAnswerer({});
        // The window goes before the base fixture is torn down, so it is never left open over what
        // that teardown takes away.
        list.reset();
        ContactDatabaseTest::TearDown();
    }

    // Six contacts 가1..가6 (OIDs ...1 to ...6) and two others; 가2 and 가4 are marked.
    void AddRows()
    {
        for (int i = 1; i <= 6; ++i)
            AddContact(Oid(i), U("가%1").arg(i), QString(), QStringLiteral("010-1234-000%1").arg(i));
        // These two names do not begin with 가: a search for 가% must leave them alone, while an
        // action on the whole table could reach them.
        AddContact(Oid(7), U("나7"));
        AddContact(Oid(8), U("다8"));
        // A mark is the character ☞ stored in SELEC. With the start limit of 2 only one of the two
        // marked contacts, 가2, is in the first list; 가4 lies beyond it.
        Exec("UPDATE ADDR SET SELEC = ? WHERE OID IN (?, ?)", {U("☞"), Oid(2), Oid(4)});
    }
    // Pads the number to six digits, so Oid(3) is 240101:000000:000003 and the keys sort in the
    // order of their numbers.
    static QString Oid(int i) { return QStringLiteral("240101:000000:%1").arg(i, 6, 10, QChar('0')); }

    TfrmListdata &Open()
    {
        // The reference returned stays valid until list is reset or Open runs again.
        list = std::make_unique<TfrmListdata>();
        list->resize(1280, 760);
        list->show();
        return *list;
    }
    // The list narrowed to the contacts named 가..., read whole (no start limit on a search).
    void SearchGa()
    {
        list->LoadList(SqlCondition(QStringLiteral(" NAME LIKE ? "), {U("가%")}), std::nullopt);
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_EQ(list->fqrData->RecordCount(), 6);
    }
    // Reads the names from the table rather than from the list, so a check sees what was really
    // deleted and not just what the window stopped showing.
    std::set<QString> Remaining()
    {
        QSqlQuery q(db);
        q.exec("SELECT NAME FROM ADDR");
        std::set<QString> names;
        while (q.next())
            names.insert(q.value(0).toString().trimmed());
        return names;
    }
    // The names AddRows stored, less the given numbers from 1 to 6: All({2, 4}) gives 가1, 가3, 가5,
    // 가6, 나7 and 다8. The last two cannot be excepted.
    static std::set<QString> All(std::initializer_list<int> except)
    {
        std::set<QString> s;
        for (int i = 1; i <= 6; ++i)
            if (std::find(except.begin(), except.end(), i) == except.end())
                s.insert(U("가%1").arg(i));
        s.insert(U("나7"));
        s.insert(U("다8"));
        return s;
    }
    // Answers the next delete dialogs in the user's place: 0 to 3 pick the radio button at that
    // index of the array below, and a negative target cancels. Call it before the click on delete,
    // which brings the dialog up.
    void ChooseTarget(int target)
    {
        DialogTestHook<TfrmDatadelete_mode>::Set([target](TfrmDatadelete_mode &d) {
            if (target < 0) {
                d.bcmdCancelClick();
                return;
            }
            QRadioButton *b[] = {d.rbAlone, d.rbMask, d.rbBlock, d.rbSelect};
            b[target]->setChecked(true);
            d.bcmdDeleteClick();
        });
    }

    // Null until Open is called.
    std::unique_ptr<TfrmListdata> list;
    QStringList questions;
    bool answer = true;
};

// ---------------------------------------------------------------- delete scopes

struct DeleteCase
{
    const char *what;
    // Index as ChooseTarget takes it; -1 cancels the dialog.
    int target;
    bool search;      // the list narrowed to 가1..가6
    // Rows count from 0, so in the searched list the block is 가2, 가3 and 가4.
    bool block;       // rows 1 to 3 of the list block-selected
    bool yes;         // the answer to the count question
    int deleteRight;  // DELETEOK
    std::set<int> gone; // numbers of the 가 contacts deleted
    // A fragment that must occur in the question, whereas message below is compared in full.
    const char *question; // what the question names ("" when none is asked)
    const char *message;  // the last message ("" when none)
};

// GoogleTest finds this by argument-dependent lookup and prints the case's text in a failure
// instead of the bytes of the struct.
void PrintTo(const DeleteCase &c, std::ostream *os)
{
    *os << c.what;
}

// ListActionsTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class DeleteScopes : public ListActionsTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeleteScopes, DeleteWhatTheScopeNamesAfterCountingIt)
{
    const DeleteCase &c = GetParam();
    AddRows();
    // Set before Open, so the window is built under this right.
    Dm->UserSettings.DELETEOK = c.deleteRight;
    TfrmListdata &w = Open();
    if (c.search)
        SearchGa();
    // Makes 가1 the current row, which is the one the scope "current row only" must delete.
    w.fqrData->First();
    if (c.block) {
        w.rdgData->selectionModel()->clearSelection();
        // The call with false sets the anchor on row 1, and the call with true adds the rows from
        // there to row 3.
        w.ExtendShiftSelection(1, false);
        w.ExtendShiftSelection(3, true);
    } else {
        // Leaves no row selected, so the block scope really meets an empty block.
        w.rdgData->selectionModel()->clearSelection();
    }
    answer = c.yes;
    // Drops whatever was said while the window was opened and searched; the checks below concern
    // the deletion alone.
    messages.clear();
    ChooseTarget(c.target);
    w.sbDeleteClick();

    std::set<QString> expected = All({});
    for (int i : c.gone)
        expected.erase(U("가%1").arg(i));
    EXPECT_EQ(Remaining(), expected);
    // An empty text in the case means that no question may be asked at all, not that any question
    // will do.
    if (QByteArray(c.question).isEmpty()) {
        EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
    } else {
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains(U(c.question))) << questions[0].toStdString();
    }
    // value() gives an empty string for index -1, so a missing message fails the comparison
    // instead of reading outside the list.
    if (QByteArray(c.message).isEmpty())
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    else
        EXPECT_EQ(messages.value(messages.size() - 1), U(c.message));
}

// The space at the end belongs to the message, since the texts are compared whole.
const char kDone[] = "자료 삭제를 완료 했습니다. ";

// The marked-rows case runs on the unsearched list of two rows and still loses both 가2 and 가4, so
// that scope works on the table and not on the rows shown. An empty block deletes nothing, asks
// nothing and still reports the work as finished, while all found without a search is refused with
// a message.
INSTANTIATE_TEST_SUITE_P(
    Scopes, DeleteScopes,
    ::testing::Values(
        DeleteCase{"current row only", 0, true, false, true, 1, {1}, "", ""},
        DeleteCase{"marked rows of the whole table", 1, false, false, true, 1, {2, 4}, "자료 2 건을", kDone},
        DeleteCase{"marked rows, the count refused", 1, false, false, false, 1, {}, "자료 2 건을", ""},
        DeleteCase{"block of three rows in the list", 2, true, true, true, 1, {2, 3, 4}, "자료 3 건을", kDone},
        DeleteCase{"block scope without a block", 2, true, false, true, 1, {}, "", "작업이 완료 되었습니다."},
        DeleteCase{"every row of the search", 3, true, false, true, 1, {1, 2, 3, 4, 5, 6}, "자료 6 건을", kDone},
        DeleteCase{"every row of the search, refused", 3, true, false, false, 1, {}, "자료 6 건을", ""},
        DeleteCase{"all found without a search refuses", 3, false, false, true, 1, {},
                   "", "검색된 자료에만 사용할 수 있습니다. 먼저 자료를 검색해 주세요."},
        DeleteCase{"cancelled", -1, true, true, true, 1, {}, "", ""},
        DeleteCase{"without the delete right", 1, false, false, true, 0, {}, "", ""}),
    NameFromWhat());

TEST_F(ListActionsTest, AllFoundReachesRowsBeyondTheStartLimit)
{
    // The start list shows 2 rows; a search that the limit does not cut is what mode 3
    // deletes, counted by the server.
    AddRows();
    TfrmListdata &w = Open();
    // Shows that the limit is in force before the search, so the six rows deleted below cannot
    // come from the start list.
    EXPECT_EQ(w.fqrData->RecordCount(), 2);
    w.LoadList(SqlCondition(QStringLiteral(" NAME LIKE ? "), {U("가%")}), std::nullopt);
    ChooseTarget(3);
    w.sbDeleteClick();
    EXPECT_EQ(Remaining(), (std::set<QString>{U("나7"), U("다8")}));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(U("자료 6 건을")));
    EXPECT_EQ(w.fqrData->RecordCount(), 0); // reloaded
}

TEST_F(ListActionsTest, AllFoundIsOfferedOnlyToAnAdministrator)
{
    AddRows();
    Dm->UserSettings.DUTY = 0;
    TfrmListdata &w = Open();
    SearchGa();
    // Starts as true so that the test fails if the dialog never opens.
    bool offered = true;
    DialogTestHook<TfrmDatadelete_mode>::Set([&](TfrmDatadelete_mode &d) {
        // isHidden() tells whether the button itself was hidden; isVisible() would also be false
        // while the dialog is not yet on screen.
        offered = !d.rbSelect->isHidden();
        d.rbSelect->setChecked(true); // a hidden choice never counts
        d.bcmdDeleteClick();
    });
    w.sbDeleteClick();
    EXPECT_FALSE(offered);
    EXPECT_EQ(Remaining(), All({}));
}

// ---------------------------------------------------------------- marks

TEST_F(ListActionsTest, MarkAllChangesEveryRowOfTheSearchAfterNamingTheCount)
{
    AddRows();
    TfrmListdata &w = Open();
    // Counts over the whole table, so a mark set outside the search would show up in the number.
    auto marked = [&] {
        return Scalar("SELECT COUNT(*) FROM ADDR WHERE SELEC = ?", {U("☞")}).toInt();
    };

    // No search: the whole table would change, so nothing does.
    w.N6Click(5);
    EXPECT_EQ(marked(), 2);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(messages.value(0), NoSearchRefusal());

    // A search of six rows, more than the start list showed.
    w.LoadList(SqlCondition(QStringLiteral(" NAME LIKE ? "), {U("가%")}), std::nullopt);
    // Refuses the first question: the two marks from AddRows must stay as they are.
    answer = false;
    w.N6Click(5);
    EXPECT_EQ(marked(), 2);
    answer = true;
    w.N6Click(5);
    EXPECT_EQ(marked(), 6);
    // Together with the total of 6 just above, this proves that 나7 and 다8 were not marked.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR WHERE SELEC = ? AND NAME LIKE ?", {U("☞"), U("가%")}).toInt(), 6);
    // Both clicks asked, the refused one and the accepted one, so index 1 is the question that was
    // answered yes.
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[1], MarkAllQuestion(6, true));
    EXPECT_EQ(messages.last(), U("작업을 완료 했습니다. "));
    // The list shows the new marks.
    EXPECT_EQ(w.fqrData->AsString("SELEC"), U("☞"));

    // 5 marks the rows and 6 clears them. The total falls to 0 because all the marks were on rows
    // of the search.
    w.N6Click(6);
    EXPECT_EQ(marked(), 0);
    EXPECT_EQ(questions.last(), MarkAllQuestion(6, false));
}

TEST_F(ListActionsTest, SpaceTogglesTheMarkAndSavesEachTime)
{
    AddContact(Oid(1), U("홍길동"));
    TfrmListdata &w = Open();
    auto stored = [&] { return Scalar("SELECT SELEC FROM ADDR WHERE OID = ?", {Oid(1)}).toString(); };
    QTest::keyClick(w.rdgData, Qt::Key_Space);
    EXPECT_EQ(stored(), U("☞"));
    QTest::keyClick(w.rdgData, Qt::Key_Space);
    // A cleared mark is stored as two spaces, neither empty nor NULL, so code that looks for
    // unmarked rows must allow for that.
    EXPECT_EQ(stored(), QStringLiteral("  "));
    // Toggling the mark also leaves a value in EDATE.
    EXPECT_FALSE(Scalar("SELECT EDATE FROM ADDR WHERE OID = ?", {Oid(1)}).toString().trimmed().isEmpty());
    // No edit is left pending after the key, so each toggle was posted by itself.
    EXPECT_EQ(w.fqrData->GetState(), SqlDataSet::State::Browse);
}

// ---------------------------------------------------------------- block selection

TEST_F(ListActionsTest, ShiftAddsTheRowsFromTheAnchorInWalkingOrder)
{
    AddRows();
    TfrmListdata &w = Open();
    SearchGa();
    // Turns rows of the searched list into keys: the names sort in the order of their numbers, so
    // row 0 holds Oid(1).
    auto oids = [](std::initializer_list<int> rows) {
        QStringList l;
        for (int r : rows)
            l << Oid(r + 1);
        return l;
    };
    w.rdgData->selectionModel()->clearSelection();
    // Backwards from the anchor: the rows join from the anchor towards the clicked row.
    w.ExtendShiftSelection(4, false);
    w.ExtendShiftSelection(1, true);
    EXPECT_EQ(w.BlockSelection(), oids({4, 3, 2, 1}));
    // A second Shift block keeps the first one; the clicked row was the new anchor.
    w.ExtendShiftSelection(0, true);
    // The new range runs from row 1 to row 0. Row 1 is selected already and keeps its place, so
    // only row 0 is added at the end.
    EXPECT_EQ(w.BlockSelection(), oids({4, 3, 2, 1, 0}));

    // With the mouse: a click sets the anchor, Shift-click adds the range to what was
    // selected with Ctrl before.
    w.rdgData->selectionModel()->clearSelection();
    EXPECT_TRUE(w.BlockSelection().isEmpty());
    // visualRect() gives viewport coordinates, which is why the clicks below go to the viewport
    // and not to the table view.
    auto at = [&](int row) { return w.rdgData->visualRect(w.dsData->index(row, 1)).center(); };
    QTest::mouseClick(w.rdgData->viewport(), Qt::LeftButton, Qt::NoModifier, at(5));
    QTest::mouseClick(w.rdgData->viewport(), Qt::LeftButton, Qt::ControlModifier, at(0));
    // The Ctrl-click on row 0 moved the anchor there, so Shift adds rows 0 to 2 after row 5, and
    // row 0 is not listed twice.
    QTest::mouseClick(w.rdgData->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(2));
    EXPECT_EQ(w.BlockSelection(), oids({5, 0, 1, 2}));
}

// ---------------------------------------------------------------- text messages

struct SmsCase
{
    const char *what;
    // 0 takes every row of the list, 1 the marked rows and 2 the block whose keys are passed in.
    int scope;
    bool fromCurrent;
    // Adds TEL1 as a further recipient, after the same contact's HPHONE.
    bool withHome;
    QStringList expected; // "name:number"
};

void PrintTo(const SmsCase &c, std::ostream *os)
{
    *os << c.what;
}

class SmsRecipients : public ListActionsTest, public ::testing::WithParamInterface<SmsCase>
{
};

// The limit lies between 9 and 10 characters: B has two numbers of 9 and is never a recipient,
// while the numbers of 10 and 13 pass.
TEST_P(SmsRecipients, RowsOfTheScopeWithLongEnoughNumbers)
{
    const SmsCase &c = GetParam();
    // HPHONE of 10, 9 and 13 characters; TEL1 of 10 and 9.
    AddContact(Oid(1), "A", QString(), "0101234567", "0212345678");
    AddContact(Oid(2), "B", QString(), "010123456", "021234567");
    AddContact(Oid(3), "C", QString(), "010-1234-5678", "");
    Exec("UPDATE ADDR SET SELEC = ? WHERE OID IN (?, ?)", {U("☞"), Oid(1), Oid(3)});
    TfrmListdata &w = Open();
    // Ordered by name, so A, B and C are rows 0, 1 and 2.
    w.LoadList(SqlCondition(QStringLiteral(" NAME < ? "), {"Z"}), QStringLiteral("ORDER BY NAME"));
    // Makes B the current row. Starting from it gives C alone, because B's own number is too
    // short.
    w.fqrData->MoveTo(1);
    // The block names C, then a key that no contact has, then A. Its order differs from the
    // list's, so the result shows which of the two a scope follows.
    const QList<SmsRecipient> got =
        SmsRecipientsOf(*w.fqrData, c.scope, c.fromCurrent, c.withHome, {Oid(3), Oid(9), Oid(1)});
    QStringList shown;
    for (const SmsRecipient &r : got)
        shown << r.name + ':' + r.number;
    EXPECT_EQ(shown, c.expected);
    EXPECT_EQ(w.fqrData->RecNo(), 1); // the current row is kept
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, SmsRecipients,
    ::testing::Values(SmsCase{"every row", 0, false, false, {"A:0101234567", "C:010-1234-5678"}},
                      SmsCase{"with the home phone", 0, false, true,
                              {"A:0101234567", "A:0212345678", "C:010-1234-5678"}},
                      SmsCase{"from the current row", 0, true, false, {"C:010-1234-5678"}},
                      SmsCase{"marked rows", 1, false, true, {"A:0101234567", "A:0212345678", "C:010-1234-5678"}},
                      SmsCase{"block in selection order, a gone row skipped", 2, false, false,
                              {"C:010-1234-5678", "A:0101234567"}}),
    NameFromWhat());

// Stands in for the messaging service: it always chooses the block scope and records what would
// have been sent instead of opening a window.
class CountingMessaging : public MessagingService
{
public:
    bool ChooseSmsScope(QWidget *, int &scope, bool &, bool &) override
    {
        scope = 2;
        return true;
    }
    void OpenSmsWindow(QWidget *, const QList<SmsRecipient> &recipients) override
    {
        ++opened;
        last = recipients;
    }
    int opened = 0;
    QList<SmsRecipient> last;
};

TEST_F(ListActionsTest, MessageToAnEmptyBlockOpensNoWindow)
{
    AddRows();
    auto service = std::make_unique<CountingMessaging>();
    // Registering moves the unique_ptr away, so this plain pointer is kept to read the counters;
    // it does not own the service.
    CountingMessaging *messaging = service.get();
    RegisterMessaging(std::move(service));
    TfrmListdata &w = Open();
    SearchGa();
    w.rdgData->selectionModel()->clearSelection();
    w.tbSms->click();
    // The scope was chosen, but with no row selected there is nobody to send to, so the window
    // must not open.
    EXPECT_EQ(messaging->opened, 0);
    w.ExtendShiftSelection(0, false);
    w.ExtendShiftSelection(1, true);
    w.tbSms->click();
    EXPECT_EQ(messaging->opened, 1);
    ASSERT_EQ(messaging->last.size(), 2);
    EXPECT_EQ(messaging->last[0].number, "010-1234-0001");
    // Takes the fake out again so that it does not stay registered for later tests.
    RegisterMessaging(nullptr);
}

// ---------------------------------------------------------------- lower pane

TEST_F(ListActionsTest, CallGridShowsTheCurrentContactsCallsNewestLast)
{
    AddContact(Oid(1), U("가1"));
    AddContact(Oid(2), U("가2"));
    // Two calls belong to the first contact and one to the second, so the row count alone tells
    // whose calls the grid shows.
    Exec("INSERT INTO CTI (OID, ADDROID, TELNO, SUBAL, CSTIME) VALUES ('c1', ?, '0211', ?, '2024-01-02 10:00:00')",
         {Oid(1), U("수신")});
    Exec("INSERT INTO CTI (OID, ADDROID, TELNO, SUBAL, CSTIME) VALUES ('c2', ?, '0212', ?, '2024-01-03 10:00:00')",
         {Oid(1), U("걸기")});
    Exec("INSERT INTO CTI (OID, ADDROID, TELNO, SUBAL, CSTIME) VALUES ('c3', ?, '0213', ?, '2024-01-04 10:00:00')",
         {Oid(2), U("수신")});
    TfrmListdata &w = Open();
    w.pcMemo->setCurrentWidget(w.tsCti);
    ASSERT_EQ(w.fqrData->AsString("OID"), Oid(1));
    ASSERT_TRUE(w.fqrCti->IsActive());
    EXPECT_EQ(w.fqrCti->RecordCount(), 2);
    // The later of the contact's two calls, of 3 January, is the current row of the grid.
    EXPECT_EQ(w.fqrCti->AsString("TELNO"), "0212");
    EXPECT_EQ(w.dsCti->headerData(0, Qt::Horizontal).toString(), U("통화시작"));
    // The payments are not loaded while the call page is the one in front.
    EXPECT_FALSE(w.fqrCash->IsActive());
    // Moving to the next contact must reload the call grid by itself.
    w.fqrData->Next();
    EXPECT_EQ(w.fqrCti->RecordCount(), 1);
    EXPECT_EQ(w.fqrCti->AsString("TELNO"), "0213");
    EXPECT_EQ(CallCellColours("SUBAL", U("걸기"), false), (GridCellColours{Qt::white, QColor(0, 217, 0)}));
    // Both colours are white, so an amount of 0 cannot be seen in its cell.
    EXPECT_EQ(CashCellColours("INMONEY", "0", false), (GridCellColours{Qt::white, Qt::white}));
}

TEST_F(ListActionsTest, FixedColumnsStayOverTheGridInItsOrder)
{
    AddRows();
    TfrmListdata &w = Open();
    w.SetFixedColumns(2);
    ASSERT_NE(w.rdgFixed, nullptr);
    EXPECT_TRUE(w.rdgFixed->isVisible());
    std::vector<QString> shown;
    // Walks the columns in the model's order, which does not change when the user moves a column
    // on screen.
    for (int c = 0; c < w.dsData->columnCount(); ++c)
        if (!w.rdgFixed->isColumnHidden(c))
            shown.push_back(w.dsData->Columns()[c].field);
    EXPECT_EQ(shown, (std::vector<QString>{"SELEC", "NAME"}));
    // A column moved into the fixed part takes its place there.
    QHeaderView *header = w.rdgData->horizontalHeader();
    // moveSection() takes positions on screen, so the model column 6 is first turned into its
    // present position. Put at position 1, OFFICE pushes NAME to position 2 and out of the two
    // fixed columns.
    header->moveSection(header->visualIndex(6), 1); // OFFICE
    shown.clear();
    for (int c = 0; c < w.dsData->columnCount(); ++c)
        if (!w.rdgFixed->isColumnHidden(c))
            shown.push_back(w.dsData->Columns()[c].field);
    // Compared as sets, because the loop collects in the model's order and not in the order on
    // screen.
    EXPECT_EQ(std::set<QString>(shown.begin(), shown.end()), (std::set<QString>{"SELEC", "OFFICE"}));
    w.SetFixedColumns(0);
    EXPECT_FALSE(w.rdgFixed->isVisible());
    EXPECT_EQ(Dm->UserSettings.list_fixed_col, 0);
}

// ---------------------------------------------------------------- rights

struct RightsCase
{
    const char *what;
    int duty;     // 1: the administrator flag of the user's row
    int writeOk;
    int deleteOk;
    bool exportShown;
    bool addShown;
    bool deleteShown;
    // Needs both the administrator flag and the delete right, since without the latter the dialog
    // does not open.
    bool allFoundOffered;
};

void PrintTo(const RightsCase &c, std::ostream *os)
{
    *os << c.what;
}

class ListRights : public ListActionsTest, public ::testing::WithParamInterface<RightsCase>
{
};

TEST_P(ListRights, EachRightShowsItsActions)
{
    const RightsCase &c = GetParam();
    AddRows();
    // The rights are set before Open, so the window shows its buttons and menu items by them.
    Dm->UserSettings.DUTY = c.duty;
    Dm->UserSettings.WRITEOK = c.writeOk;
    Dm->UserSettings.DELETEOK = c.deleteOk;
    TfrmListdata &w = Open();
    // The buttons are asked for their own hidden flag, which does not depend on whether their
    // parent is on screen.
    EXPECT_EQ(!w.tbToExcel->isHidden(), c.exportShown);
    EXPECT_EQ(w.nnToExcel->isVisible(), c.exportShown);
    EXPECT_EQ(!w.sbAppend->isHidden(), c.addShown);
    EXPECT_EQ(!w.sbCopy->isHidden(), c.addShown);
    EXPECT_EQ(w.pmAppend->isVisible(), c.addShown);
    EXPECT_EQ(w.pmCopy->isVisible(), c.addShown);
    EXPECT_EQ(!w.sbDelete->isHidden(), c.deleteShown);
    EXPECT_EQ(w.pmDelete->isVisible(), c.deleteShown);
    // The delete scope dialog opens only for a user who may delete; "all found" only for
    // an administrator among them.
    bool opened = false;
    // Both flags start as false, so a dialog that never opens counts as not offered, which is what
    // the cases without the delete right expect.
    bool offered = false;
    DialogTestHook<TfrmDatadelete_mode>::Set([&](TfrmDatadelete_mode &d) {
        opened = true;
        offered = !d.rbSelect->isHidden();
        // Cancelling leaves the table whole, which the last check relies on.
        d.bcmdCancelClick();
    });
    w.sbDeleteClick();
    EXPECT_EQ(opened, c.deleteShown);
    EXPECT_EQ(offered, c.allFoundOffered);
    EXPECT_EQ(Remaining(), All({}));
}

// The cases separate the rights: export follows the administrator flag alone, adding and copying
// follow WRITEOK, and deleting follows DELETEOK. A clerk with both of the latter still gets no
// export and no "all found".
INSTANTIATE_TEST_SUITE_P(
    Users, ListRights,
    ::testing::Values(RightsCase{"administrator", 1, 1, 1, true, true, true, true},
                      RightsCase{"administrator without delete", 1, 1, 0, true, true, false, false},
                      RightsCase{"clerk who writes and deletes", 0, 1, 1, false, true, true, false},
                      RightsCase{"clerk who only writes", 0, 1, 0, false, true, false, false},
                      RightsCase{"reader", 0, 0, 0, false, false, false, false}),
    NameFromWhat());

// ---------------------------------------------------------------- e-mail

TEST_F(ListActionsTest, EmailButtonOpensAMailtoAddressOfTheCurrentContact)
{
    // The two refused texts would add a further header or a second recipient to the mail, so they
    // must open nothing and be reported.
    struct
    {
        const char *email;
        const char *opened; // "" when nothing opens
        bool said;          // a message says the address is refused
    } cases[] = {{"kim+sales@hanbit.co.kr", "mailto:kim+sales@hanbit.co.kr", false},
                 {"a@b.c", "", false}, // too short to be an address: the button does nothing
                 {"kim@hanbit.kr&bcc=x@y.kr", "", true},
                 {"kim@hanbit.kr;lee@hanbit.kr", "", true}};
    AddContact(Oid(1), U("가1"));
    TfrmListdata &w = Open();
    EXPECT_TRUE(w.sbEmail->isEnabled());
    EXPECT_FALSE(w.sbEmail->isHidden());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.email);
        Exec("UPDATE ADDR SET EMAIL = ?", {QString::fromUtf8(c.email)});
        // Reads the list again, so the address just written to the table reaches the edit field
        // that the next line checks.
        w.LoadList(std::nullopt, std::nullopt);
        ASSERT_EQ(w.edEmail->text(), QString::fromUtf8(c.email));
        QStringList opened;
        // Replaces the real opening of the address, and returning true reports success. The lambda
        // holds the local list by reference, so it is removed right after the click.
        SetWebPageOpener([&](const QString &a) {
            opened << a;
            return true;
        });
        messages.clear();
        w.sbEmail->click();
        SetWebPageOpener({});
        // Joined with a bar, so an address opened twice would not pass for one.
        EXPECT_EQ(opened.join('|'), QString::fromUtf8(c.opened));
        EXPECT_EQ(messages.size(), c.said ? 1 : 0);
    }
}

// ---------------------------------------------------------------- picture

class DeleteScopeScreenTest : public ListActionsTest
{
};

TEST_F(DeleteScopeScreenTest, DeleteScopeDialogForAnAdministrator)
{
    TfrmDatadelete_mode dialog;
    // Without this the fourth choice is hidden and the visibility check below would fail.
    dialog.SetAdministrator(true);
    dialog.show();
    dialog.adjustSize();
    // Runs the event loop briefly so that the dialog is laid out and painted before the picture is
    // taken.
    QTest::qWait(20);
    const QImage image = SaveScreenshot(&dialog, QStringLiteral("delete_scope.png"));
    ASSERT_FALSE(image.isNull());
    for (QRadioButton *b : {dialog.rbAlone, dialog.rbMask, dialog.rbBlock, dialog.rbSelect})
        EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
    EXPECT_EQ(dialog.rbSelect->text(), U("현재 화면에 검색된 모든 자료"));
    // The narrowest scope, the current row, is the one chosen beforehand.
    EXPECT_TRUE(dialog.rbAlone->isChecked());
    EXPECT_EQ(dialog.windowTitle(), U("자료 삭제 대상 선택"));
}

} // namespace
