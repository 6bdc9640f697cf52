// Tests of the relation categories: the level-2 selection and the group filter texts, the
// editor "관계" over CONCERN1 and CONCERN2 of a real copy of the delivered database (adding,
// renaming, deleting with the level-2 rows, the clean-up, the one-unsaved-change rule, length
// limits and quotes), and the group chooser with PickGroups over a real contact row.
#include "core/picklists/Unconcern.h"
#include "core/picklists/Unconcerns.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/ui/Undbedit.h"
#include "core/data/Undm.h"
#include "core/ui/Unmessage.h"

#include "TestSupport.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

// The unnamed namespace keeps this helper local, so it does not clash with one of the same name in
// another test file.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(Concern2Selection, ConditionByLevel1Row)
{
    // With true as the first argument the text is ignored and the condition matches no row. The
    // editor test without level-1 rows shows the effect: both lists stay empty.
    const Concern2Selection none = Concern2SelectionFor(true, U("가족"));
    EXPECT_EQ(none.where, "1 = 0");
    EXPECT_TRUE(none.values.isEmpty());
    // A null text and one made of blanks give the same condition. It has to name both NULL and the
    // empty string, since the two are different values in SQL and both count as "no level-1 text".
    for (const QString &blank : {QString(), QStringLiteral("   ")}) {
        const Concern2Selection s = Concern2SelectionFor(false, blank);
        EXPECT_EQ(s.where, "CONCERN1 IS NULL OR CONCERN1 = ''");
        EXPECT_TRUE(s.values.isEmpty());
    }
    // The value goes as stored (blanks kept), as a bound value.
    const Concern2Selection value = Concern2SelectionFor(false, QStringLiteral(" O'Neil "));
    EXPECT_EQ(value.where, "CONCERN1 = ?");
    // The apostrophe needs no doubling because the value is bound and never becomes part of the
    // SQL text.
    EXPECT_EQ(value.values, QVariantList{QStringLiteral(" O'Neil ")});
}

TEST(GroupFilter, TextsForTickedGroups)
{
    // The result has several forms of one choice: a filter as SQL text, a list for display, and a
    // condition with bound values that GroupFilterRows runs against a table.
    const GroupFilterTexts ab = BuildGroupFilter({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("CONCERNS"));
    EXPECT_EQ(ab.filter, " (  CONCERNS LIKE '%A%'  OR  CONCERNS LIKE '%B%'  ) ");
    EXPECT_EQ(ab.list, "A, B");

    const GroupFilterTexts none = BuildGroupFilter({}, QStringLiteral("CONCERNS"));
    EXPECT_TRUE(none.filter.isEmpty());
    EXPECT_TRUE(none.list.isEmpty());
    EXPECT_TRUE(none.condition.IsEmpty());

    // An apostrophe is doubled in the text and kept as it is in the bound value.
    const GroupFilterTexts quoted = BuildGroupFilter({QStringLiteral("O'Neil %1")}, QStringLiteral("CONCERNS"));
    // The "%1" in the name is there because text built with successive QString::arg calls would
    // replace it with the next argument. It has to come through as typed.
    EXPECT_EQ(quoted.filter, " (  CONCERNS LIKE '%O''Neil %1%'  ) ");
    EXPECT_EQ(quoted.list, "O'Neil %1");
}

// The condition picks the contacts of the ticked groups from a real table: a contact in any of
// them, wherever the group stands among its lines, and no other; a group's own quote, '%' or
// '_' is that character, not a wildcard.
class GroupFilterRows : public DatabaseTest
{
};

TEST_F(GroupFilterRows, ConditionFindsTheContactsOfTheTickedGroups)
{
    // Some rows are near misses on purpose. "O'Neil X1" would match the group "O'Neil %1" if its
    // percent sign acted as a wildcard, and "aXb" would match "a_b" through the underscore. One
    // contact has no groups at all, and two have the wanted group on their second line or share
    // one of several lines.
    const struct
    {
        const char *oid;
        const char *concerns;
    } contacts[] = {
        {"g-a", "A"}, {"g-bc", "C\r\nB"}, {"g-c", "C"}, {"g-none", nullptr},
        {"g-oneil", "O'Neil %1"}, {"g-oneilx", "O'Neil X1"}, {"g-under", "a_b"}, {"g-aXb", "aXb"},
        {"g-ko", "동창회\r\n거래처"},
    };
    // A null pointer becomes a null QString variant, so the contact without groups is stored with
    // NULL and not with an empty text.
    for (const auto &c : contacts)
        Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, CONCERNS) VALUES (?, ?, ?)"),
             {QString::fromLatin1(c.oid), QString::fromLatin1(c.oid),
              c.concerns ? QVariant(U(c.concerns)) : QVariant(QMetaType(QMetaType::QString))});
    const struct
    {
        QStringList groups;
        QStringList oids;
    } cases[] = {
        {{QStringLiteral("A"), QStringLiteral("B")}, {"g-a", "g-bc"}},
        {{QStringLiteral("C")}, {"g-bc", "g-c"}},
        {{QStringLiteral("O'Neil %1")}, {"g-oneil"}},
        {{QStringLiteral("a_b")}, {"g-under"}},
        {{U("거래처")}, {"g-ko"}},
        {{QStringLiteral("Z")}, {}},
    };
    for (const auto &c : cases) {
        const GroupFilterTexts t = BuildGroupFilter(c.groups, QStringLiteral("CONCERNS"));
        QSqlQuery q(db);
        // The condition is put into the SELECT as text with placeholders, and its values are bound
        // below in the same order. Both parts have to come from the same BuildGroupFilter call.
        ASSERT_TRUE(q.prepare(QStringLiteral("SELECT OID FROM ADDR WHERE %1 ORDER BY OID").arg(t.condition.where)))
            << q.lastError().text().toStdString();
        for (const QVariant &v : t.condition.values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList got;
        while (q.next())
            got << q.value(0).toString();
        // The query sorts by OID, so the expected list is sorted too and the comparison does not
        // depend on how the table above is written.
        QStringList wanted = c.oids;
        wanted.sort();
        EXPECT_EQ(got, wanted) << c.groups.join(QLatin1Char(',')).toStdString();
    }
}

TEST(GroupFilter, StopsGrowingAtSixHundredBytes)
{
    QStringList groups;
    // Four bytes for the two Korean syllables plus a number padded with zeros to 16 digits give 20
    // bytes. Equal lengths make the growth of the filter predictable.
    for (int i = 0; i < 30; ++i)
        groups << U("그룹") + QStringLiteral("%1").arg(i, 16, 10, QLatin1Char('0')); // 20 bytes each
    ASSERT_EQ(Cp949Length(groups[0]), 20);
    const GroupFilterTexts t = BuildGroupFilter(groups, QStringLiteral("CONCERNS"));
    // With 20-byte names each further group adds 44 bytes. Without the closing part, 13 groups
    // come to 571 bytes, so another is taken; 14 come to 615, so the growth ends there and the
    // other 16 are left out.
    const int taken = int(t.condition.values.size());
    ASSERT_GT(taken, 1);
    ASSERT_LT(taken, 30);
    // Every group was taken while the filter was short of 600 bytes, and no further one.
    const GroupFilterTexts oneLess = BuildGroupFilter(groups.mid(0, taken - 1), QStringLiteral("CONCERNS"));
    // The closing three characters are cut off because the limit is compared with the filter
    // before it is closed.
    const QString open = oneLess.filter.left(oneLess.filter.size() - 3); // without " ) "
    EXPECT_LT(Cp949Length(open), 600);
    EXPECT_GE(Cp949Length(t.filter) - 3, 600);
    EXPECT_EQ(t.list, groups.mid(0, taken).join(QStringLiteral(", ")));
    EXPECT_EQ(t.filter.count(QStringLiteral("LIKE")), taken);
    // The last group is added whole and may carry the text beyond 600 bytes, so the finished
    // filter is checked against the size set aside for it.
    EXPECT_LE(Cp949Length(t.filter), kGroupTextBytes);
}

TEST(GroupFilter, StoredLines)
{
    // Both CRLF and a bare LF end a line, and empty lines disappear, including the one after the
    // final CRLF. Joining uses CRLF between the lines and puts none at the end.
    EXPECT_EQ(GroupLines(QStringLiteral("A\r\nB\n\r\nC\r\n")), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(GroupLines(QString()), QStringList());
    EXPECT_EQ(JoinGroupLines({"A", "B"}), "A\r\nB");
}

// Base of the editor and chooser tests. Rows are put into the tables directly, the editor works on
// them through its own handlers, and the results are read back with separate queries, so a change
// that stays inside the editor cannot pass as a stored one.
class ConcernTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first because it provides the data module that the next lines
        // fill in.
        DataModuleTest::SetUp();
        // The user and office ids are stamped on rows added in the editor, and the adding test
        // checks them there. DELETEOK is the delete right, which the clean-up test switches off
        // for one case.
        dm->UserSettings.user_id = QStringLiteral("lee");
        dm->UserSettings.officeid = QStringLiteral("office-3");
        dm->UserSettings.DELETEOK = 1;
    }

    void TearDown() override
    {
        // The editor works on datasets of the data module, so it is destroyed before the base
        // class takes that module down.
        editor.reset();
        // Both runners are shared by the whole program. Their lambdas capture locals of the
        // finished test, so they must not stay registered.
        SetConcernEditorRunner({});
        SetGroupChooserRunner({});
        EXPECT_EQ(notices, 0);
        DataModuleTest::TearDown();
    }

    // The text is a variant so that a test can store NULL as well as a string. The insert goes
    // past the editor and sets neither user nor office.
    void AddLevel1(const QString &oid, const QVariant &text)
    {
        Exec(QStringLiteral("INSERT INTO CONCERN1 (OID, CONCERN1) VALUES (?, ?)"), {oid, text});
    }
    void AddLevel2(const QString &oid, const QVariant &level1, const QString &text)
    {
        Exec(QStringLiteral("INSERT INTO CONCERN2 (OID, CONCERN1, CONCERN2) VALUES (?, ?, ?)"), {oid, level1, text});
    }

    // The usual rows: two categories with their sub-groups, rows without a level-1 text
    // (NULL and empty) and an orphan of a category that no longer exists.
    void AddSample()
    {
        AddLevel1(QStringLiteral("g1"), U("가족"));
        AddLevel1(QStringLiteral("g2"), U("친구"));
        AddLevel2(QStringLiteral("s1"), U("가족"), U("부모"));
        AddLevel2(QStringLiteral("s2"), U("가족"), U("형제"));
        AddLevel2(QStringLiteral("s3"), U("친구"), U("학교"));
        // A typed null variant stores NULL, while the next row uses an empty but non-null string
        // and stores an empty text. Both forms are needed, as the level-2 condition and the
        // clean-up have to treat them alike.
        AddLevel2(QStringLiteral("s4"), QVariant(QMetaType(QMetaType::QString)), U("미분류"));
        AddLevel2(QStringLiteral("s5"), QString(""), U("빈값"));
        AddLevel2(QStringLiteral("s6"), U("없어진분류"), U("고아"));
    }

    // Call this after the rows are in place. A second call builds the new editor before the old
    // one is destroyed and makes references from the earlier call invalid.
    TfrmConcern &Open()
    {
        editor = std::make_unique<TfrmConcern>();
        editor->show();
        return *editor;
    }

    // Reads the first column of the grid's model, so the tests compare what the user would see in
    // the list.
    static QStringList Column(QTableView *grid)
    {
        QStringList rows;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            rows << grid->model()->data(grid->model()->index(r, 0)).toString();
        return rows;
    }
    QStringList Level1() { return Column(editor->dgConcern1); }
    QStringList Level2() { return Column(editor->dgConcern2); }

    // "level1/level2" of every CONCERN2 row, "-" for NULL.
    QStringList StoredLevel2()
    {
        // Sorted by the level-2 text alone, so expected lists follow that order whatever the
        // category. NULL becomes "-", while an empty level-1 text leaves nothing before the slash,
        // as in "/빈값".
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT CONCERN1, CONCERN2 FROM CONCERN2 ORDER BY CONCERN2")));
        QStringList rows;
        while (q.next())
            rows << (q.value(0).isNull() ? QStringLiteral("-") : q.value(0).toString()) + '/' + q.value(1).toString();
        return rows;
    }
    QStringList StoredLevel1()
    {
        // Sorted by text, not by the order of adding, and NULL again reads as "-".
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT CONCERN1 FROM CONCERN1 ORDER BY CONCERN1")));
        QStringList rows;
        while (q.next())
            rows << (q.value(0).isNull() ? QStringLiteral("-") : q.value(0).toString());
        return rows;
    }

    void SelectLevel1(const QString &text)
    {
        // Moving the dataset to the row is what makes the level-2 list follow. The assertion ends
        // this helper, not the calling test, which goes on with the old row after a failure.
        ASSERT_TRUE(editor->fqrConcern1->Locate(QStringLiteral("CONCERN1"), text));
    }

    std::unique_ptr<TfrmConcern> editor;
};

TEST_F(ConcernTest, Level2ListFollowsTheLevel1Row)
{
    AddSample();
    TfrmConcern &e = Open();
    EXPECT_EQ(Level1(), (QStringList{U("가족"), U("친구")}));
    // Nothing was selected yet, so these are the sub-groups of the first category.
    EXPECT_EQ(Level2(), (QStringList{U("부모"), U("형제")}));
    SelectLevel1(U("친구"));
    EXPECT_EQ(Level2(), QStringList{U("학교")});

    // A new level-1 row shows the rows without a level-1 text until it is saved.
    e.sbAppend1Click();
    // The new row has no text yet, and so the list falls under the condition for a missing level-1
    // text. That brings up the NULL row and the empty one, but not the orphan, whose text names a
    // category that is gone.
    EXPECT_EQ(Level2(), (QStringList{U("미분류"), U("빈값")}));
    e.dbeConcern1->setText(U("동창"));
    e.sbSave1Click();
    EXPECT_EQ(e.fqrConcern1->GetState(), SqlDataSet::State::Browse);
    // After saving, the condition uses the new text, which no level-2 row carries.
    EXPECT_TRUE(Level2().isEmpty());
    e.sbCancel1Click(); // nothing to cancel
    EXPECT_EQ(StoredLevel1(), (QStringList{U("가족"), U("동창"), U("친구")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(ConcernTest, WithoutLevel1RowsNothingIsListedOrAdded)
{
    // The first row carries a text that looks like a placeholder. An editor that searched for such
    // a text when there is no category would list this row, while a condition that is false for
    // all rows cannot.
    AddLevel2(QStringLiteral("s1"), QStringLiteral("NO-DATA"), QStringLiteral("sentinel"));
    AddLevel2(QStringLiteral("s2"), QVariant(QMetaType(QMetaType::QString)), QStringLiteral("loose"));
    TfrmConcern &e = Open();
    EXPECT_TRUE(Level1().isEmpty());
    EXPECT_TRUE(Level2().isEmpty());
    // A level-2 row needs a category to belong to, so without one neither the button nor typing
    // into the field may start an insert.
    e.sbAppend2Click();
    EXPECT_EQ(e.fqrConcern2->GetState(), SqlDataSet::State::Browse);
    e.dbeConcern2->setText(QStringLiteral("typed"));
    EXPECT_EQ(e.fqrConcern2->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(StoredLevel2().size(), 2);
}

TEST_F(ConcernTest, AddingStoresTextsAsTypedWithTheirLevel1)
{
    TfrmConcern &e = Open();
    const QString group = U("O'Brien 가족");
    e.sbAppend1Click();
    e.dbeConcern1->setText(group);
    // Emits the signal of the Enter key, which has to save just like the button.
    e.dbeConcern1->returnPressed();
    ASSERT_EQ(StoredLevel1(), QStringList{group});

    e.sbAppend2Click();
    ASSERT_EQ(e.fqrConcern2->GetState(), SqlDataSet::State::Insert);
    // Contains an apostrophe and double quotes, so an insert that pasted the text into the SQL
    // would break here.
    e.dbeConcern2->setText(U("사촌's \"큰집\""));
    e.dbeConcern2->returnPressed();
    e.sbAppend2Click();
    e.dbeConcern2->setText(U("외가"));
    e.sbSave2Click();
    // The category text, apostrophe included, is copied into each level-2 row. That text is the
    // link between the two tables; there is no reference by OID.
    EXPECT_EQ(StoredLevel2(), (QStringList{group + U("/사촌's \"큰집\""), group + U("/외가")}));
    EXPECT_EQ(Level2(), (QStringList{U("사촌's \"큰집\""), U("외가")}));

    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT OID, USERID, OFFICEID FROM CONCERN2")));
    QStringList oids;
    while (q.next()) {
        oids << q.value(0).toString();
        EXPECT_EQ(q.value(1).toString(), "lee");
        EXPECT_EQ(q.value(2).toString(), "office-3");
    }
    EXPECT_EQ(oids.size(), 2);
    EXPECT_NE(oids[0], oids[1]);
    // One category and two sub-groups were added, so the counter serves both lists. It went up
    // between the two level-2 rows, whose OIDs have to differ.
    EXPECT_EQ(e.OidCounter, 3);
}

TEST_F(ConcernTest, TextsAreHeldToTheColumnWidths)
{
    struct Case
    {
        bool level1;
        QString typed;
        QString kept;
    };
    // Level 1 holds 20 bytes and level 2 holds 40, with two bytes for a Korean character. 19
    // letters and one syllable need 21 bytes, so the syllable goes as a whole and 19 remain. A
    // two-byte letter and 39 others need 41, so one is dropped and 38 follow it.
    const std::vector<Case> cases = {
        {true, U("가나다라마바사아자차카"), U("가나다라마바사아자차")}, // 20 bytes
        {true, U("abcdefghijklmnopqrs가"), U("abcdefghijklmnopqrs")},      // no half character
        {false, QString(45, 'z'), QString(40, 'z')},
        {false, U("ㄱ") + QString(39, 'y'), U("ㄱ") + QString(38, 'y')},
    };
    AddLevel1(QStringLiteral("g1"), QStringLiteral("G"));
    TfrmConcern &e = Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        if (c.level1) {
            e.sbAppend1Click();
            e.dbeConcern1->setText(c.typed);
            // The text is already cut in the field, before saving, so the user sees what will be
            // stored.
            EXPECT_EQ(e.dbeConcern1->text(), c.kept);
            e.sbSave1Click();
            EXPECT_TRUE(StoredLevel1().contains(c.kept));
        } else {
            // The level-1 cases leave their newly added category as the current row. The level-2
            // rows are expected under "G", so it has to be selected again.
            SelectLevel1(QStringLiteral("G"));
            e.sbAppend2Click();
            e.dbeConcern2->setText(c.typed);
            EXPECT_EQ(e.dbeConcern2->text(), c.kept);
            e.sbSave2Click();
            EXPECT_TRUE(StoredLevel2().contains(QStringLiteral("G/") + c.kept));
        }
    }
}

TEST_F(ConcernTest, BlankTextsAreStoredAsNull)
{
    TfrmConcern &e = Open();
    e.sbAppend1Click();
    e.dbeConcern1->setText(QStringLiteral("  "));
    e.sbSave1Click();
    EXPECT_EQ(StoredLevel1(), QStringList{"-"});
    // The row without a text still gets its user id, so it is an ordinary added row with NULL in
    // the text column.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CONCERN1 WHERE USERID IS NOT NULL")).toInt(), 1);
    // A level-2 row under the blank category carries no level-1 text either.
    e.sbAppend2Click();
    e.dbeConcern2->setText(QStringLiteral("under blank"));
    e.sbSave2Click();
    EXPECT_EQ(StoredLevel2(), QStringList{"-/under blank"});
}

TEST_F(ConcernTest, DeletingACategoryTakesExactlyItsLevel2Rows)
{
    AddSample();
    // This text starts with the name of the category to be deleted. A delete by prefix or by LIKE
    // would take the row along; an exact comparison leaves it.
    AddLevel2(QStringLiteral("s7"), U("가족들"), U("비슷한이름")); // another category's text
    TfrmConcern &e = Open();
    SelectLevel1(U("가족"));
    // With the question answered by no, neither table may change: two categories and seven
    // sub-groups, the six of the sample and the one added here.
    answer = false;
    e.sbDlete1Click();
    EXPECT_EQ(questions, QStringList{U("[관계1] 부분을 삭제할 경우 [관계1]의 [관계2]부분도 모두 삭제됩니다.\n"
                                       "[관계1]을 삭제하시겠습니까 ? ")});
    EXPECT_EQ(StoredLevel1().size(), 2);
    EXPECT_EQ(StoredLevel2().size(), 7);

    answer = true;
    e.sbDlete1Click();
    EXPECT_EQ(StoredLevel1(), QStringList{U("친구")});
    // Two of the seven rows carried the deleted text and are gone. The orphan, the rows with NULL
    // and empty text and the similar name all stay.
    EXPECT_EQ(StoredLevel2(), (QStringList{U("없어진분류/고아"), U("-/미분류"), U("가족들/비슷한이름"), U("/빈값"),
                                           U("친구/학교")}));
    // The remaining category becomes the current row and the level-2 list follows it.
    EXPECT_EQ(Level1(), QStringList{U("친구")});
    EXPECT_EQ(Level2(), QStringList{U("학교")});
}

TEST_F(ConcernTest, DuplicateCategoryKeepsTheSharedLevel2Rows)
{
    // Two categories with the same text share their level-2 rows, since the rows are linked by
    // text. Deleting one of the two may not take rows that the other still lists.
    AddLevel1(QStringLiteral("g1"), U("가족"));
    AddLevel1(QStringLiteral("g2"), U("가족"));
    AddLevel2(QStringLiteral("s1"), U("가족"), U("부모"));
    TfrmConcern &e = Open();
    answer = true;
    e.sbDlete1Click();
    EXPECT_EQ(StoredLevel1(), QStringList{U("가족")});
    EXPECT_EQ(StoredLevel2(), QStringList{U("가족/부모")});
    // The last one of the text takes them.
    e.sbDlete1Click();
    EXPECT_TRUE(StoredLevel1().isEmpty());
    EXPECT_TRUE(StoredLevel2().isEmpty());
}

TEST_F(ConcernTest, RenamingACategoryTakesItsLevel2RowsAlong)
{
    AddSample();
    // Two categories with one text prepare the second half of the test, where renaming one of them
    // must leave the shared rows alone.
    AddLevel1(QStringLiteral("g3"), U("동호회"));
    AddLevel1(QStringLiteral("g4"), U("동호회"));
    AddLevel2(QStringLiteral("s8"), U("동호회"), U("등산"));
    TfrmConcern &e = Open();
    SelectLevel1(U("가족"));
    e.dbeConcern1->setText(U("식구"));
    // Typing into the field is enough to start the edit; there is no separate button for it.
    EXPECT_EQ(e.fqrConcern1->GetState(), SqlDataSet::State::Edit);
    e.sbSave1Click();
    EXPECT_EQ(StoredLevel1(), (QStringList{U("동호회"), U("동호회"), U("식구"), U("친구")}));
    // Level-2 rows hold a copy of the category text. If saving did not rewrite it, they would turn
    // into orphans and vanish from the list of the renamed category.
    EXPECT_TRUE(StoredLevel2().contains(U("식구/부모")));
    EXPECT_TRUE(StoredLevel2().contains(U("식구/형제")));
    SelectLevel1(U("식구"));
    EXPECT_EQ(Level2(), (QStringList{U("부모"), U("형제")}));

    // While another category keeps the old text, its rows stay with that one.
    SelectLevel1(U("동호회"));
    e.dbeConcern1->setText(U("산악회"));
    e.sbSave1Click();
    EXPECT_TRUE(StoredLevel2().contains(U("동호회/등산")));

    // A rename given up with "취소" changes nothing.
    SelectLevel1(U("친구"));
    e.dbeConcern1->setText(U("지인"));
    // Cancelling restores the field as well as the dataset, and the level-2 rows were not touched
    // before the save.
    e.sbCancel1Click();
    EXPECT_EQ(e.dbeConcern1->text(), U("친구"));
    EXPECT_TRUE(StoredLevel2().contains(U("친구/학교")));
    EXPECT_TRUE(StoredLevel1().contains(U("친구")));
}

TEST_F(ConcernTest, CleanUpRemovesRowsWithoutLevel1TextOnlyWithTheDeleteRight)
{
    struct Case
    {
        int deleteRight;
        bool yes;
        int left;
    };
    // The sample has six level-2 rows. A "no" or a missing delete right keeps all six; with both
    // in place the NULL row and the empty one go and four are left.
    for (const Case &c : {Case{1, false, 6}, Case{0, true, 6}, Case{1, true, 4}}) {
        // The trace number joins both inputs: 10 is the right without a yes, 1 a yes without the
        // right, 11 both.
        SCOPED_TRACE(c.deleteRight * 10 + c.yes);
        // The rounds share one database, and the sample uses fixed OIDs, so both tables are
        // emptied before it is added again.
        Exec(QStringLiteral("DELETE FROM CONCERN1"));
        Exec(QStringLiteral("DELETE FROM CONCERN2"));
        AddSample();
        dm->UserSettings.DELETEOK = c.deleteRight;
        questions.clear();
        answer = c.yes;
        TfrmConcern &e = Open();
        e.N11->trigger();
        // The question appears in all three rounds, also when the delete right is missing. In that
        // case the yes has no effect and, as the last check shows, no message is given either.
        EXPECT_EQ(questions, QStringList{U("관계(1)에는 내용이 없고 \n관계(2)에는 내용이 있을 경우 관계(2)의 내용을 삭제합니다.")});
        EXPECT_EQ(StoredLevel2().size(), c.left);
        if (c.left == 4) {
            // The orphan of a deleted category stays.
            EXPECT_TRUE(StoredLevel2().contains(U("없어진분류/고아")));
            EXPECT_FALSE(StoredLevel2().contains(U("-/미분류")));
        }
    }
    EXPECT_EQ(editor->N11->text(), U("관계(1) 없는 관계(2)의 모든 삭제하기"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ConcernTest, OnlyOneListHasAnUnsavedChange)
{
    AddSample();
    TfrmConcern &e = Open();
    // Level 1 is being typed: the first attempt at level 2 only discards that change.
    e.dbeConcern1->setText(U("가족들"));
    ASSERT_EQ(e.fqrConcern1->GetState(), SqlDataSet::State::Edit);
    // The level-1 change is dropped without saving, and this click starts no insert. A second
    // click is needed, so the user notices the lost change before a new one begins.
    e.sbAppend2Click();
    EXPECT_EQ(e.fqrConcern1->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(e.fqrConcern2->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(e.dbeConcern1->text(), U("가족"));
    e.sbAppend2Click();
    EXPECT_EQ(e.fqrConcern2->GetState(), SqlDataSet::State::Insert);
    // While a row is being added, the add button is off and save and cancel are on, which keeps a
    // second insert from starting on top of the first.
    EXPECT_FALSE(e.sbAppend2->isEnabled());
    EXPECT_TRUE(e.sbSave2->isEnabled());
    EXPECT_TRUE(e.sbCancel2->isEnabled());

    // Typing into level 2 while level 1 has a change: the same.
    e.sbCancel2Click();
    e.sbAppend1Click();
    // The field loses its keystroke too: the level-1 insert is cancelled, and level 2 stays in
    // Browse instead of entering an edit.
    e.dbeConcern2->setText(QStringLiteral("x"));
    EXPECT_EQ(e.fqrConcern1->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(e.fqrConcern2->GetState(), SqlDataSet::State::Browse);

    // Level 2 is being typed: starting a level-1 change cancels it.
    e.sbAppend2Click();
    e.dbeConcern2->setText(U("조부모"));
    // This direction is different: one click both cancels the level-2 row and starts the level-1
    // insert. The text typed for level 2 must not be stored on the way.
    e.sbAppend1Click();
    EXPECT_EQ(e.fqrConcern1->GetState(), SqlDataSet::State::Insert);
    EXPECT_EQ(e.fqrConcern2->GetState(), SqlDataSet::State::Browse);
    EXPECT_FALSE(StoredLevel2().contains(U("가족/조부모")));
    EXPECT_TRUE(e.sbSave1->isEnabled());
    EXPECT_FALSE(e.sbDelete1->isEnabled());
}

TEST_F(ConcernTest, DeletingALevel2RowAsksFirst)
{
    AddSample();
    TfrmConcern &e = Open();
    ASSERT_TRUE(e.fqrConcern2->Locate(QStringLiteral("CONCERN2"), U("형제")));
    answer = false;
    e.sbDelete2Click();
    EXPECT_EQ(questions, QStringList{U("한번 삭제한 자료는 복구 되지 않습니다.\n현재 선택한 자료를 삭제하시겠습니까 ? ")});
    // The six rows of the sample are still there after a no; the yes below removes one and leaves
    // five.
    EXPECT_EQ(StoredLevel2().size(), 6);
    answer = true;
    e.sbDelete2Click();
    EXPECT_EQ(StoredLevel2().size(), 5);
    EXPECT_FALSE(StoredLevel2().contains(U("가족/형제")));
    EXPECT_EQ(Level2(), QStringList{U("부모")});

    // Saving an empty edit does nothing.
    e.sbAppend2Click();
    // Nothing was typed into the new row, so the dataset stays in Insert and the table keeps its
    // five rows. Blanks typed on purpose are another case, tested above, and are saved as NULL.
    e.sbSave2Click();
    EXPECT_EQ(e.fqrConcern2->GetState(), SqlDataSet::State::Insert);
    EXPECT_EQ(StoredLevel2().size(), 5);
}

TEST_F(ConcernTest, OnlyTheCloseButtonClosesTheEditor)
{
    // Pairs a column name with the caption the user gave it. There is no entry for CONCERN2, so
    // its label has to fall back to the built-in name.
    dm->UserSettings.field_titles[0] = {QStringLiteral("CONCERN1"), U("모임")};
    int runs = 0;
    // The runner takes the place of the modal loop and is called inside ShowConcernEditor, which
    // lets the test work on the editor while the global pointer is set.
    SetConcernEditorRunner([&](TfrmConcern &e) {
        ++runs;
        EXPECT_EQ(frmConcern, &e);
        e.show();
        EXPECT_EQ(e.windowTitle(), U("관계"));
        EXPECT_EQ(e.labConcern1->text(), U("모임"));
        EXPECT_EQ(e.labConcern2->text(), U("관계(2)")); // no caption: the list's own name
        EXPECT_FALSE(e.windowFlags() & Qt::WindowCloseButtonHint);
        // Both ways out that bypass the button are tried, closing the window and the reject that
        // Escape triggers. Neither may hide the editor.
        e.close();
        EXPECT_TRUE(e.isVisible());
        e.reject(); // Escape
        EXPECT_TRUE(e.isVisible());
        e.bcmdClose->click();
        EXPECT_FALSE(e.isVisible());
        // The close button also closes the dataset, so no open query is left after the editor is
        // gone.
        EXPECT_FALSE(e.fqrConcern1->IsActive());
    });
    ShowConcernEditor(nullptr);
    EXPECT_EQ(runs, 1);
    // The global pointer is valid during the run and null afterwards, so code that uses it outside
    // has to expect null.
    EXPECT_EQ(frmConcern, nullptr);
}

// Adds categories for the group chooser and contacts whose CONCERNS field holds one group per
// line. A runner plays the user: it ticks boxes and presses a button while PickGroups is waiting
// for the chooser.
class GroupChooserTest : public ConcernTest
{
protected:
    void SetUp() override
    {
        ConcernTest::SetUp();
        // The names mix letter case, scripts and an apostrophe and are added unsorted, so the
        // order in the box has to come from sorting. "a" stands before "B", which a plain
        // comparison of character codes would reverse.
        for (const char *g : {"B", "a", "가", "나", "O'Neil"})
            AddLevel1(QStringLiteral("c-") + QString::fromUtf8(g), U(g));
        // The same text under another OID must give one line in the box, and the row with NULL
        // must give none.
        AddLevel1(QStringLiteral("dup"), U("가"));
        AddLevel1(QStringLiteral("null"), QVariant(QMetaType(QMetaType::QString)));
    }

    void AddContact(const QString &oid, const QString &groups)
    {
        Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, CONCERNS) VALUES (?, ?, ?)"), {oid, oid, groups});
    }
    QString StoredGroups(const QString &oid)
    {
        return Scalar(QStringLiteral("SELECT CONCERNS FROM ADDR WHERE OID = ?"), {oid}).toString();
    }
    // Opens a dataset on a single contact, as the calling window would hold it. PickGroups edits
    // this object, so tests can look at its state and its unsaved values apart from the stored
    // row.
    std::unique_ptr<SqlDataSet> Contact(const QString &oid)
    {
        auto ds = std::make_unique<SqlDataSet>(dm->fdbAddr, dm->fdbAddr_update, QStringLiteral("ADDR"));
        ds->SetSelectSql(QStringLiteral("SELECT OID, NAME, CONCERNS FROM ADDR WHERE OID = ?"), QVariantList{oid});
        EXPECT_TRUE(ds->Open());
        return ds;
    }
    // Returns null when the box has no such line; the exact match keeps "a" from finding a longer
    // name.
    static QListWidgetItem *Item(TfrmConcerns &c, const QString &text)
    {
        const auto found = c.clbConcerns->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    static void Tick(TfrmConcerns &c, const QString &text, bool on)
    {
        QListWidgetItem *item = Item(c, text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        // Changing the check state makes the list report the change just as a click by the user
        // does, so the chooser reacts to it at once.
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    static QStringList Items(TfrmConcerns &c)
    {
        QStringList items;
        for (int i = 0; i < c.clbConcerns->count(); ++i)
            items << c.clbConcerns->item(i)->text();
        return items;
    }
};

TEST_F(GroupChooserTest, FilterAndListForTheContactList)
{
    QStringList shown;
    SetGroupChooserRunner([&](TfrmConcerns &c) {
        c.show();
        EXPECT_EQ(c.windowTitle(), U("소속 단체( 그룹 선택)"));
        shown = Items(c);
        // Ticked in reverse order on purpose. The results below name "a" first, so they follow the
        // order of the box and not the order of ticking.
        Tick(c, QStringLiteral("O'Neil"), true);
        Tick(c, QStringLiteral("a"), true);
        c.bcmdSave->click();
    });
    QString list = QStringLiteral("old list");
    QString filter = QStringLiteral("old filter");
    SqlCondition condition;
    // Without a contact dataset PickGroups edits no record and fills the three outputs instead.
    // The old texts in list and filter have to be replaced, not extended.
    PickGroups(nullptr, QStringLiteral("CONCERNS"), QString(), &list, &filter, &condition);
    // One line per distinct category, sorted, without the blank one.
    EXPECT_EQ(shown, (QStringList{"a", "B", "O'Neil", U("가"), U("나")}));
    EXPECT_EQ(list, "a, O'Neil");
    EXPECT_EQ(filter, " (  CONCERNS LIKE '%a%'  OR  CONCERNS LIKE '%O''Neil%'  ) ");

    // Both forms of the condition run and find the same contacts.
    AddContact(QStringLiteral("c1"), QStringLiteral("O'Neil\r\nB"));
    AddContact(QStringLiteral("c2"), U("가"));
    AddContact(QStringLiteral("c3"), QStringLiteral("a"));
    // The filter begins with a blank, so it can follow WHERE directly. c1 matches through O'Neil
    // and c3 through a, while c2 has neither, which gives 2 for both forms.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE") + filter).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE") + condition.where, condition.values).toInt(), 2);
}

TEST_F(GroupChooserTest, NothingTickedLeavesTheOutputs)
{
    // Pressing save without a tick counts like cancelling: the caller keeps the filter it had, and
    // its list is not cleared.
    for (bool apply : {true, false}) {
        SetGroupChooserRunner([&](TfrmConcerns &c) {
            c.show();
            if (apply)
                c.bcmdSaveClick();
            else
                c.bcmdCancelClick();
        });
        QString list = QStringLiteral("keep list");
        QString filter = QStringLiteral("keep filter");
        PickGroups(nullptr, QStringLiteral("CONCERNS"), QStringLiteral("ignored"), &list, &filter);
        EXPECT_EQ(list, "keep list");
        EXPECT_EQ(filter, "keep filter");
    }
    // Ticks given up with "취소" build nothing either.
    SetGroupChooserRunner([&](TfrmConcerns &c) {
        c.show();
        Tick(c, QStringLiteral("B"), true);
        c.bcmdCancel->click();
    });
    QString list = QStringLiteral("keep");
    // The filter pointer is null here, so a caller may ask for just one of the outputs.
    PickGroups(nullptr, QStringLiteral("CONCERNS"), QString(), &list, nullptr);
    EXPECT_EQ(list, "keep");
}

TEST_F(GroupChooserTest, TicksEditTheContactsGroupLines)
{
    // "Retired" names no category and so has no box to tick. The test follows this line to the
    // end, because rewriting the field from the ticks alone would lose it.
    AddContact(QStringLiteral("c1"), QStringLiteral("B\r\nRetired"));
    const auto contact = Contact(QStringLiteral("c1"));
    SetGroupChooserRunner([&](TfrmConcerns &c) {
        c.show();
        // The groups of the contact are ticked; a line naming no category is not in the box.
        EXPECT_EQ(c.TickedGroups(), QStringList{"B"});
        Tick(c, U("가"), true);
        // The first tick puts the dataset into Edit, without waiting for the save button.
        EXPECT_EQ(contact->GetState(), SqlDataSet::State::Edit);
        Tick(c, QStringLiteral("a"), true);
        // The lines follow the order of the box, so "a" comes before "B" although it was ticked
        // last. Lines without a category come after them.
        EXPECT_EQ(contact->AsString(QStringLiteral("CONCERNS")), U("a\r\nB\r\n가\r\nRetired"));
        Tick(c, QStringLiteral("B"), false);
        EXPECT_EQ(contact->AsString(QStringLiteral("CONCERNS")), U("a\r\n가\r\nRetired"));
        EXPECT_EQ(StoredGroups(QStringLiteral("c1")), QStringLiteral("B\r\nRetired")); // not yet saved
        c.bcmdSave->click();
    });
    QString list = QStringLiteral("keep");
    PickGroups(contact.get(), QStringLiteral("CONCERNS"), QString(), nullptr, nullptr);
    // The dataset was in Browse when PickGroups was called, so the save button also posts the
    // record.
    EXPECT_EQ(contact->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(StoredGroups(QStringLiteral("c1")), U("a\r\n가\r\nRetired"));
}

TEST_F(GroupChooserTest, CancelTakesTheTicksBack)
{
    AddContact(QStringLiteral("c1"), QStringLiteral("a"));
    const auto contact = Contact(QStringLiteral("c1"));
    SetGroupChooserRunner([&](TfrmConcerns &c) {
        c.show();
        Tick(c, QStringLiteral("B"), true);
        c.bcmdCancel->click();
    });
    PickGroups(contact.get(), QStringLiteral("CONCERNS"), QString(), nullptr, nullptr);
    // The edit was started by the tick itself, so cancelling ends it and returns the dataset to
    // Browse.
    EXPECT_EQ(contact->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(contact->AsString(QStringLiteral("CONCERNS")), "a");

    // The caller's own unsaved change stays; only the group field goes back.
    ASSERT_TRUE(contact->Edit());
    contact->SetValue(QStringLiteral("NAME"), U("홍길동"));
    // The runner from above is still registered and ticks B and cancels once more, this time on a
    // record that is already being edited.
    PickGroups(contact.get(), QStringLiteral("CONCERNS"), QString(), nullptr, nullptr);
    // The edit belongs to the caller now. Cancelling the whole record would throw away the new
    // name, so the state stays Edit and the group field alone gets its earlier value back.
    EXPECT_EQ(contact->GetState(), SqlDataSet::State::Edit);
    EXPECT_EQ(contact->AsString(QStringLiteral("NAME")), U("홍길동"));
    EXPECT_EQ(contact->AsString(QStringLiteral("CONCERNS")), "a");
    EXPECT_EQ(StoredGroups(QStringLiteral("c1")), "a");
}

} // namespace
