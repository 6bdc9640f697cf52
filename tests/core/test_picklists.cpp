// Tests of the pick lists: the catalogue of the data module, the editor "구분 항목 관리" over a
// real copy of the delivered database (order numbers, adding, renaming, deleting, moving,
// length limits, rights) and EditItemList.
#include "core/picklists/Ungetgubun.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/ui/Undbedit.h"
#include "core/data/Undm.h"
#include "core/data/Unitemlist.h"
#include "core/ui/Unmessage.h"
#include "core/data/Unsubdatabase.h"

#include "TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

#include <memory>
#include <optional>
#include <vector>

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(ItemListCatalog, EntriesOfEveryListId)
{
    struct Case
    {
        int id;
        const char *title;
        const char *second;
        // Counted in CP949 bytes, so a limit of 10 holds five Korean syllables.
        int maxLength;
    };
    const std::vector<Case> cases = {
        {1, "메모구분", "메모 구분", 20},
        {2, "진행상태", "진행 상태", 20},
        {3, "직책", "직책 구분", 20},
        {4, "부서", "부서 구분", 20},
        {5, "업태", "업태 구분", 20},
        {6, "업종", "업종 구분", 20},
        {7, "업체 주종목", "업체 주종목", 40},
        {8, "업체 구분", "업체 구분", 20},
        {9, "담당자 구분", "담당자", 20},
        {10, "상담내용(상품) 구분", "상담(상품) 구분", 16},
        {11, "통화내용 구분", "통화내용 구분", 10},
        {12, "소속 그룹", "소속 그룹명", 16},
        {13, "통화 상태 구분", "통화 상태 구분", 10},
        {0, "구분", "구분 항목", 40},
        {14, "구분", "구분 항목", 40},
        {-3, "구분", "구분 항목", 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        ItemListRequest r;
        // Values left over from an earlier use of the request must not shine through, so two
        // fields are spoiled before the call and have to be overwritten.
        r.title = QStringLiteral("stale");
        r.width = 999;
        InitItemListRequest(r, c.id);
        // An id outside the catalogue (0, 14, -3) is kept as it was asked for; just the titles and
        // the length fall back to the general entry with 40 bytes.
        EXPECT_EQ(r.listId, c.id);
        EXPECT_EQ(r.title, U(c.title));
        EXPECT_EQ(r.secondTitle, U(c.second));
        EXPECT_EQ(r.maxLength, c.maxLength);
        EXPECT_EQ(r.left, -1);
        EXPECT_EQ(r.top, -1);
        EXPECT_EQ(r.reserved, -1);
        // Zero stands for no width of its own; the editor then works one out from maxLength.
        EXPECT_EQ(r.width, 0);
        EXPECT_EQ(r.inUse, 1);
    }
}

TEST(ItemListCatalog, DataModuleFillsItOnce)
{
    TempProgramFolder folder;
    TDm dm;
    // The catalogue is indexed by list id, so slot 0 is never a list and stays blank, and the
    // array needs kItemListCount + 1 slots.
    EXPECT_EQ(dm.ItemListCatalog[0].listId, 0);
    EXPECT_TRUE(dm.ItemListCatalog[0].title.isEmpty());
    for (int id = 1; id <= kItemListCount; ++id) {
        ItemListRequest expected;
        InitItemListRequest(expected, id);
        EXPECT_EQ(dm.ItemListCatalog[id].listId, id);
        EXPECT_EQ(dm.ItemListCatalog[id].title, expected.title);
        EXPECT_EQ(dm.ItemListCatalog[id].maxLength, expected.maxLength);
    }
}

TEST(ItemListEditor, WidthFromRequest)
{
    struct Case
    {
        int maxLength;
        int width;
        int expected;
    };
    // Without a width the editor takes 7 pixels per byte plus 40; with one it takes that width
    // plus 40; the result is never below 250. The last row shows that just a width of 0 falls back
    // to the length: -1 with 40 bytes gives 250, not 320.
    const std::vector<Case> cases = {
        {10, 0, 250},  // 70 + 40 is below the least width
        {40, 0, 320},  // 280 + 40
        {30, 0, 250},  // 210 + 40 exactly
        {10, 300, 340}, // a given width wins over the length
        {40, -1, 250},  // a negative width gives nothing of its own
    };
    for (const Case &c : cases) {
        ItemListRequest r;
        InitItemListRequest(r, 1);
        r.maxLength = c.maxLength;
        r.width = c.width;
        EXPECT_EQ(GetgubunEditorWidth(r), c.expected) << c.maxLength << " " << c.width;
    }
}

// Each test works on the database and data module that the base fixture sets up. Rows are put in
// by plain SQL, the editor is driven through its click handlers, and the outcome is read back by a
// separate query.
class PickListTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // DUTY 1 gives the right to add, rename and delete; the reorder test sets it to 0. The
        // user and office ids below are what added rows must carry.
        dm->UserSettings.DUTY = 1;
        dm->UserSettings.user_id = QStringLiteral("kim");
        dm->UserSettings.officeid = QStringLiteral("office-7");
    }

    void TearDown() override
    {
        // The editor's dataset uses the database of the data module, so the editor has to go
        // before the base class takes that down.
        editor.reset();
        // A runner set by a test captures local variables of that test by reference. They are gone
        // by now, so the runner must not stay installed.
        SetItemListEditorRunner({});
        EXPECT_EQ(notices, 0);
        DataModuleTest::TearDown();
    }

    // Writes past the editor, as another PC would. The row's office and user differ from the ones
    // in SetUp and it still shows up in the editor, so lists are not split by office or user. An
    // empty QVariant stores a NULL order number.
    void AddItem(const QString &oid, int listId, const QString &doc, const QVariant &sortNo)
    {
        Exec(QStringLiteral("INSERT INTO ITEMS (OID, OFFICEID, USERID, ITEMOID, DOC, SORTNO) VALUES (?, 'o', 'u', ?, ?, ?)"),
             {oid, listId, doc, sortNo});
    }

    TfrmGetgubun &Open(int listId)
    {
        ItemListRequest r;
        InitItemListRequest(r, listId);
        // The new editor is built before the old one is destroyed, and a reference returned by an
        // earlier call is dead afterwards.
        editor = std::make_unique<TfrmGetgubun>(r);
        // The window has to be shown because child widgets report isVisible() as false under a
        // hidden one, whatever their own state.
        editor->show();
        return *editor;
    }

    // "DOC:SORTNO" of the list's rows in their order.
    QStringList Stored(int listId)
    {
        // Asks the table and not the editor's dataset, so an entry that is typed but not yet
        // posted does not appear. DOC as second key gives rows with equal numbers a fixed order.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT DOC, SORTNO FROM ITEMS WHERE ITEMOID = ? ORDER BY SORTNO, DOC"));
        q.addBindValue(listId);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + ':' + (q.value(1).isNull() ? QStringLiteral("null") : q.value(1).toString());
        return rows;
    }

    // The texts the grid shows, top to bottom.
    QStringList Shown()
    {
        QStringList rows;
        auto *model = editor->rxdbgItems->model();
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->data(model->index(r, 0)).toString();
        return rows;
    }

    // Reads the dataset's current row, which may hold a text being typed; Stored() tells what was
    // really saved.
    QString Current() { return editor->fqrItems->AsString(QStringLiteral("DOC")); }

    // A failed ASSERT leaves just this helper, not the calling test, which would go on with the
    // row that was current before.
    void Select(const QString &doc) { ASSERT_TRUE(editor->fqrItems->Locate(QStringLiteral("DOC"), doc)); }

    std::unique_ptr<TfrmGetgubun> editor;
};

TEST_F(PickListTest, OpeningNumbersListsWithoutOrder)
{
    struct Case
    {
        std::vector<QVariant> sortNos;
        bool renumbered;
    };
    // The last row decides. A last number that is missing, 0 or 1 has the list renumbered, so {0,
    // 1} is; from 2 up it is left alone, even with zeros before it as in {0, 0, 5}.
    const std::vector<Case> cases = {
        {{0, 0, 0}, true},
        {{QVariant(), QVariant()}, true}, // rows without any number
        {{1}, true},
        {{0, 1}, true},
        {{0, 0, 5}, false}, // the last row has a number: nothing is touched
        {{3, 7}, false},
        {{2}, false},
    };
    // Each case gets a list id of its own, so the rows of the earlier cases stay in the table
    // without disturbing it.
    int list = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(list);
        for (size_t i = 0; i < c.sortNos.size(); ++i)
            AddItem(QStringLiteral("L%1-%2").arg(list).arg(i), list, QStringLiteral("e%1").arg(i), c.sortNos[i]);
        const QStringList before = Stored(list);
        TfrmGetgubun &e = Open(list);
        const QStringList after = Stored(list);
        if (c.renumbered) {
            // 2, 3, 4, ... in the order the list showed them.
            QStringList expected;
            // Rows with equal numbers have no order the test could foresee, so the expected order
            // is taken from the grid.
            const QStringList shown = Shown();
            for (int i = 0; i < shown.size(); ++i)
                expected << shown[i] + ':' + QString::number(i + 2);
            EXPECT_EQ(after, expected);
            // The counter holds the last number given out: three rows get 2, 3 and 4, so it stands
            // at 4, the number of rows plus one.
            EXPECT_EQ(e.OrderCounter, int(c.sortNos.size()) + 1);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(e.OrderCounter, c.sortNos.back().toInt());
        }
        ++list;
    }
}

TEST_F(PickListTest, AddedEntriesComeLastWithTheirKeys)
{
    TfrmGetgubun &e = Open(kItemListCallStates);
    e.sbAppendClick();
    EXPECT_EQ(e.fqrItems->GetState(), SqlDataSet::State::Insert);
    e.dbeDoc->setText(U("부재중"));
    e.sbSaveClick();
    EXPECT_EQ(e.fqrItems->GetState(), SqlDataSet::State::Browse);
    // The counter starts at 2 and is raised before the first post.
    EXPECT_EQ(Stored(kItemListCallStates), QStringList{U("부재중:3")});

    e.sbAppendClick();
    e.dbeDoc->setText(U("통화중"));
    // Emits the edit's signal directly, so the test needs neither keyboard focus nor a key event.
    e.dbeDoc->returnPressed(); // Enter saves
    EXPECT_EQ(Stored(kItemListCallStates), (QStringList{U("부재중:3"), U("통화중:4")}));

    QSqlQuery q(db);
    // Reads the whole table without a filter; the count of 2 below also proves that nothing but
    // the two new entries is in it.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT OID, OFFICEID, USERID, ITEMOID FROM ITEMS")));
    int rows = 0;
    QStringList oids;
    while (q.next()) {
        ++rows;
        oids << q.value(0).toString();
        EXPECT_EQ(q.value(1).toString(), "office-7");
        EXPECT_EQ(q.value(2).toString(), "kim");
        EXPECT_EQ(q.value(3).toInt(), kItemListCallStates);
    }
    EXPECT_EQ(rows, 2);
    EXPECT_NE(oids.value(0), oids.value(1));
    EXPECT_EQ(e.OidCounter, 2);

    // Another PC adds an entry while the editor is open: the next one still comes last.
    AddItem(QStringLiteral("other-pc"), kItemListCallStates, U("회의중"), 10);
    e.sbAppendClick();
    e.dbeDoc->setText(U("외근"));
    e.sbSaveClick();
    EXPECT_EQ(Stored(kItemListCallStates).last(), U("외근:11"));
}

TEST_F(PickListTest, TextsAreStoredAsTyped)
{
    // An apostrophe, a piece of SQL, double quotes and an extension syllable: each would break or
    // change a statement or an encoding if the text were pasted into SQL or converted carelessly.
    const QStringList texts = {U("고객's"), QStringLiteral("a'); DELETE"), U("\"인용\" 홍"), U("똠방각하")};
    TfrmGetgubun &e = Open(kItemListMainLines);
    for (const QString &t : texts) {
        e.sbAppendClick();
        e.dbeDoc->setText(t);
        e.sbSaveClick();
    }
    QStringList filled;
    // Without a third argument the list gets no extra first entry, and it comes in order number
    // order, here the order of adding.
    ASSERT_TRUE(FillItemsList(filled, kItemListMainLines));
    EXPECT_EQ(filled, texts);
}

TEST_F(PickListTest, EntriesAreHeldToTheListsLength)
{
    struct Case
    {
        int listId;
        QString typed;
        QString kept;
    };
    const std::vector<Case> cases = {
        {kItemListCallStates, U("가나다라마바"), U("가나다라마")},              // 10 bytes
        {kItemListCallContents, U("abcdefghi가"), U("abcdefghi")},             // no half character
        {kItemListProducts, U("상담상품ABCDEFGHIJ"), U("상담상품ABCDEFGH")},   // 16 bytes
        {kItemListMainLines, QString(41, 'x'), QString(40, 'x')},
        {kItemListCallStates, U("가나다라마"), U("가나다라마")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The first and the last case use the same list, and each case expects its entry to get
        // number 3, which takes an empty table.
        Exec(QStringLiteral("DELETE FROM ITEMS"));
        TfrmGetgubun &e = Open(c.listId);
        e.sbAppendClick();
        e.dbeDoc->setText(c.typed);
        // The edit cuts as soon as the text is set, so the user sees what will be stored before
        // saving.
        EXPECT_EQ(e.dbeDoc->text(), c.kept);
        e.sbSaveClick();
        EXPECT_EQ(Stored(c.listId), QStringList{c.kept + QStringLiteral(":3")});
    }
}

TEST_F(PickListTest, AValueSetWithoutTheEditIsCutToo)
{
    TfrmGetgubun &e = Open(kItemListCallStates);
    ASSERT_TRUE(e.fqrItems->Append());
    // Goes around the edit and its limit: 14 bytes reach the dataset and 10 are stored. The row
    // also gets number 3 without the save button, so cutting and numbering hang on the dataset and
    // not on the window.
    e.fqrItems->SetValue(QStringLiteral("DOC"), U("통화상태가길다"));
    ASSERT_TRUE(e.fqrItems->Post());
    EXPECT_EQ(Stored(kItemListCallStates), QStringList{U("통화상태가:3")});
}

TEST_F(PickListTest, RenameAndDeleteTouchOnlyTheirRow)
{
    AddItem(QStringLiteral("a"), 4, U("영업"), 2);
    // Two rows with one text in the same list and a third in another list: a rename or delete that
    // found its row by DOC would hit more than one of them.
    AddItem(QStringLiteral("b"), 4, U("영업"), 3); // the same text twice
    AddItem(QStringLiteral("c"), 4, U("관리"), 4);
    AddItem(QStringLiteral("x"), 5, U("영업"), 2); // another list
    TfrmGetgubun &e = Open(4);
    EXPECT_EQ(Shown(), (QStringList{U("영업"), U("영업"), U("관리")}));

    e.fqrItems->MoveTo(1);
    // Changing the text is enough to put the dataset into Edit; there is no separate button for
    // renaming.
    e.dbeDoc->setText(U("영업2팀"));
    EXPECT_EQ(e.fqrItems->GetState(), SqlDataSet::State::Edit);
    e.sbSaveClick();
    EXPECT_EQ(Stored(4), (QStringList{U("영업:2"), U("영업2팀:3"), U("관리:4")}));
    EXPECT_EQ(Stored(5), QStringList{U("영업:2")});

    e.fqrItems->MoveTo(0);
    // The confirmation is answered with no first, which must leave all three rows, and then with
    // yes.
    answer = false;
    e.sbDeleteClick();
    EXPECT_EQ(questions, QStringList{U("삭제된 자료는 복구가 불가능합니다. \n삭제 하시겠습니까 ?")});
    EXPECT_EQ(Stored(4).size(), 3);
    answer = true;
    e.sbDeleteClick();
    EXPECT_EQ(Stored(4), (QStringList{U("영업2팀:3"), U("관리:4")}));
    EXPECT_EQ(Stored(5), QStringList{U("영업:2")});

    QStringList filled;
    // An empty text as third argument asks for a blank first entry, which is not the same as
    // leaving the argument out.
    ASSERT_TRUE(FillItemsList(filled, 4, QString()));
    EXPECT_EQ(filled, (QStringList{QString(), U("영업2팀"), U("관리")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(PickListTest, SaveCloseAndButtonStates)
{
    AddItem(QStringLiteral("a"), 13, U("정상"), 2);
    TfrmGetgubun &e = Open(13);
    EXPECT_EQ(e.windowTitle(), U("통화 상태 구분"));
    EXPECT_EQ(e.labTitle->text(), U("통화 상태 구분"));
    // The list allows 10 bytes, so 70 + 40 = 110 is raised to the least width of 250; the column
    // gets that less 78, which is 172.
    EXPECT_EQ(e.width(), 250);
    EXPECT_EQ(e.rxdbgItems->columnWidth(0), 250 - 78);
    EXPECT_EQ(e.rxdbgItems->model()->headerData(0, Qt::Horizontal).toString(), U("계정(분류)"));
    EXPECT_EQ(e.dbeDoc->MaxBytes(), 10);

    // The buttons when nothing is being typed. The close button has two jobs, and its caption
    // tells which one is due: "닫기" closes, "취소" gives up the entry.
    auto browsing = [&] {
        EXPECT_TRUE(e.sbAppend->isEnabled());
        EXPECT_TRUE(e.sbDelete->isEnabled());
        EXPECT_FALSE(e.sbSave->isEnabled());
        EXPECT_EQ(e.bcmdClose->text(), U("닫기"));
    };
    browsing();
    e.sbAppendClick();
    EXPECT_FALSE(e.sbAppend->isEnabled());
    EXPECT_FALSE(e.sbDelete->isEnabled());
    EXPECT_TRUE(e.sbSave->isEnabled());
    EXPECT_EQ(e.bcmdClose->text(), U("취소"));

    // Saving an empty entry does nothing; the close button then cancels instead of closing.
    e.sbSaveClick();
    EXPECT_EQ(e.fqrItems->GetState(), SqlDataSet::State::Insert);
    // The same button is clicked three times in this test: here it drops the new entry, next it
    // drops a rename, and just the third click, with nothing pending, closes the window.
    e.bcmdCloseClick();
    EXPECT_EQ(e.fqrItems->GetState(), SqlDataSet::State::Browse);
    EXPECT_TRUE(e.isVisible());
    browsing();
    EXPECT_EQ(Stored(13), QStringList{U("정상:2")});

    // A rename given up with "취소" leaves the row as it was.
    e.dbeDoc->setText(U("비정상"));
    e.bcmdCloseClick();
    EXPECT_EQ(e.dbeDoc->text(), U("정상"));
    EXPECT_EQ(Stored(13), QStringList{U("정상:2")});

    e.bcmdCloseClick();
    EXPECT_FALSE(e.isVisible());
    // Closing the window closes its dataset as well.
    EXPECT_FALSE(e.fqrItems->IsActive());
    EXPECT_EQ(e.Result, 0);
}

TEST_F(PickListTest, MovingSwapsNeighbours)
{
    // The gaps between 2, 5 and 9 show that a move trades the two numbers: the same three numbers
    // are there after each move, and the rows not involved keep theirs.
    AddItem(QStringLiteral("a"), 2, QStringLiteral("A"), 2);
    AddItem(QStringLiteral("b"), 2, QStringLiteral("B"), 5);
    AddItem(QStringLiteral("c"), 2, QStringLiteral("C"), 9);
    TfrmGetgubun &e = Open(2);

    Select(QStringLiteral("A"));
    e.sbUpClick(); // the first row cannot go up
    Select(QStringLiteral("C"));
    e.sbDownClick(); // the last row cannot go down
    EXPECT_EQ(Stored(2), (QStringList{"A:2", "B:5", "C:9"}));

    Select(QStringLiteral("C"));
    e.sbUpClick();
    EXPECT_EQ(Stored(2), (QStringList{"A:2", "C:5", "B:9"}));
    EXPECT_EQ(Shown(), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(Current(), "C"); // the moved entry stays current
    e.sbUpClick();
    EXPECT_EQ(Stored(2), (QStringList{"C:2", "A:5", "B:9"}));
    EXPECT_EQ(Current(), "C");
    // Two steps down undo the two steps up, which works just because the moved entry stays current
    // after each step.
    e.sbDownClick();
    e.sbDownClick();
    EXPECT_EQ(Stored(2), (QStringList{"A:2", "B:5", "C:9"}));
    EXPECT_EQ(Current(), "C");
    // The grid's own selection has to follow the dataset; rows count from 0, so 2 is the last one.
    EXPECT_EQ(e.rxdbgItems->currentIndex().row(), 2);
}

TEST_F(PickListTest, MovingBetweenEqualNumbersStillMoves)
{
    // Rows that share a number (two PCs appending at once) cannot trade numbers; the list is
    // numbered afresh and the move happens.
    AddItem(QStringLiteral("a"), 3, QStringLiteral("A"), 2);
    AddItem(QStringLiteral("b"), 3, QStringLiteral("B"), 5);
    AddItem(QStringLiteral("c"), 3, QStringLiteral("C"), 5);
    AddItem(QStringLiteral("d"), 3, QStringLiteral("D"), 9);
    TfrmGetgubun &e = Open(3);
    // Which of B and C comes first is not fixed, as both have 5, so the test starts from the order
    // shown and moves whatever stands third.
    const QStringList before = Shown();
    ASSERT_EQ(before.size(), 4);
    const QString third = before[2];
    e.fqrItems->MoveTo(2);
    e.sbUpClick();
    QStringList expected = before;
    expected.swapItemsAt(1, 2);
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(Current(), third);
    // With A, B, C, D shown, the move gives A:2, C:3, B:4, D:5: numbers from 2 on without gaps, in
    // the new order.
    QStringList numbered;
    for (int i = 0; i < expected.size(); ++i)
        numbered << expected[i] + ':' + QString::number(i + 2);
    EXPECT_EQ(Stored(3), numbered);
}

TEST_F(PickListTest, MovingWhileTypingSavesNothing)
{
    AddItem(QStringLiteral("a"), 2, QStringLiteral("A"), 2);
    AddItem(QStringLiteral("b"), 2, QStringLiteral("B"), 3);
    TfrmGetgubun &e = Open(2);
    e.sbAppendClick();
    e.dbeDoc->setText(QStringLiteral("half"));
    e.sbUpClick();
    e.sbDownClick();
    // The entry being typed is neither posted nor dropped by the two clicks, so the user can go on
    // with it.
    EXPECT_EQ(e.fqrItems->GetState(), SqlDataSet::State::Insert);
    EXPECT_EQ(Stored(2), (QStringList{"A:2", "B:3"}));
}

TEST_F(PickListTest, UserWithoutAdministratorFlagOnlyReorders)
{
    // Overrides the right given in SetUp, and does so before the editor is opened.
    dm->UserSettings.DUTY = 0;
    AddItem(QStringLiteral("a"), 11, QStringLiteral("A"), 2);
    AddItem(QStringLiteral("b"), 11, QStringLiteral("B"), 3);
    TfrmGetgubun &e = Open(11);
    EXPECT_FALSE(e.pnMenu->isVisible());
    EXPECT_TRUE(e.dbeDoc->isReadOnly());
    EXPECT_TRUE(e.sbUp->isVisible());
    EXPECT_TRUE(e.sbUp->isEnabled());

    // A read-only line edit still takes a text set by the program. Neither that nor the
    // NextComponent call below may start an edit or store anything.
    e.dbeDoc->setText(QStringLiteral("changed"));
    EXPECT_EQ(e.fqrItems->GetState(), SqlDataSet::State::Browse);
    e.NextComponent();
    EXPECT_EQ(Stored(11), (QStringList{"A:2", "B:3"}));

    Select(QStringLiteral("B"));
    // Moving stays allowed and is written to the table, even though entries cannot be changed.
    e.sbUpClick();
    EXPECT_EQ(Stored(11), (QStringList{"B:2", "A:3"}));
}

TEST_F(PickListTest, EditItemListShowsTheEditorAndReturnsZero)
{
    AddItem(QStringLiteral("a"), kItemListCallContents, U("문의"), 2);
    // Works on a copy, so the wider window asked for below does not change the catalogue.
    ItemListRequest request = dm->ItemListCatalog[kItemListCallContents];
    request.width = 300;
    const ItemListRequest copy = request;
    QString caption;
    int width = 0;
    // Takes the place of the user: it is handed the editor that EditItemList made, adds an entry
    // and closes the window again, so the call can return without anyone at the screen.
    SetItemListEditorRunner([&](TfrmGetgubun &e) {
        e.show();
        caption = e.windowTitle();
        width = e.width();
        e.sbAppendClick();
        e.dbeDoc->setText(U("불만"));
        e.sbSaveClick();
        e.bcmdCloseClick();
    });
    EXPECT_EQ(EditItemList(request, 0), 0);
    EXPECT_EQ(caption, U("통화내용 구분"));
    // The 300 asked for plus 40.
    EXPECT_EQ(width, 340);
    EXPECT_EQ(request.width, copy.width);
    EXPECT_EQ(request.title, copy.title);
    // The change is in the table when the call returns.
    QStringList filled;
    ASSERT_TRUE(FillItemsList(filled, kItemListCallContents, U("전체")));
    // The given first entry leads, then 문의 with 2 and the new 불만, which got 3.
    EXPECT_EQ(filled, (QStringList{U("전체"), U("문의"), U("불만")}));
}

TEST_F(PickListTest, FillItemsListWithFirstEntryOnEmptyList)
{
    // Old contents must be cleared. List 9 has no rows, so just the blank first entry remains: a
    // list of one empty text, not an empty list.
    QStringList filled = {QStringLiteral("stale")};
    ASSERT_TRUE(FillItemsList(filled, 9, QString()));
    EXPECT_EQ(filled, QStringList{QString()});
}

} // namespace
