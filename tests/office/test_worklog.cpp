// The work log on a real database: who may write, comment on and delete an entry (kept by
// the dataset whatever the widgets allow), whose entries a user sees, the day list and the
// calendar marks, new entries and closing, and the picture of a formatted entry.
#include "office/worklog/Undailydoc.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/settings/Unsettings.h"
#include "core/text/Unrtf.h"
#include "core/ui/Undbedit.h"
#include "office/schedule/Undaycalendar.h"
#include "office/richtext/Unrichedit.h"

#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Turns UTF-8 bytes into a QString. Korean literals need it, because QLatin1String would make one
// character of each byte.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Korean text arrives through the input method, as the commit of composed syllables.
void TypeKorean(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    // sendEvent() delivers before it returns and straight to the given widget, so the text is in
    // place for the next check and the widget needs no keyboard focus.
    QApplication::sendEvent(widget, &event);
}

// Passes the text through a QTextDocument and DocumentToRtf(), so the seeded documents are RTF, as
// the tests later expect to read them back with RtfToPlainText().
QString Rtf(const QString &text, bool bold = false)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    if (bold)
        f.setFontWeight(QFont::Bold);
    c.insertText(text, f);
    return DocumentToRtf(doc);
}

// The visibility cases below show that the 18th character decides whether a user sees everyone's
// entries. Tests about other things pass this string, so that E1, E2 and E3 are all listed on 15
// March.
const QString kAll = QStringLiteral("1111111111111111111111111");
const QString kOwn = QStringLiteral("1111111111111111101111111");

// Seeds three users and five entries before each test, opens the window on request and reads
// results back both from the window's dataset and from the table. Comparing the two tells a change
// that is only displayed from one that was stored.
class WorkLogTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        LoadUserSettings(dm->UserSettings);
        // Two users share the name 이영희 on purpose: code that told authors apart by NAME instead of
        // USERID would mix up the entries of lee and lee2.
        for (const auto &[id, name] : {std::pair{"kim", "김철수"}, std::pair{"lee", "이영희"}, std::pair{"lee2", "이영희"}})
            Exec(QStringLiteral("INSERT INTO USERINFO (OID, USERID, NAME) VALUES (?, ?, ?)"),
                 {QStringLiteral("u_") + QLatin1String(id), QLatin1String(id), U(name)});
        // Three entries fall on 15 March. E2 at 08:30 is inserted after E1 at 09:00 but must be
        // listed first, so insertion order alone does not give the expected "E2 E1 E3".
        AddEntry("E1", "kim", "김철수", "2024-03-15", "09:00", U("주간 보고"), Rtf(U("견적 작성")));
        AddEntry("E2", "lee", "이영희", "2024-03-15", "08:30", U("현장 방문"), Rtf(U("설치")));
        AddEntry("E3", "lee2", "이영희", "2024-03-15", "09:00", U("회의"), Rtf(U("회의록")));
        // E4 and E5 sit on both sides of a month's end: E4 must be counted under day 31 of March,
        // and E5 must not appear under March's day 1.
        AddEntry("E4", "kim", "김철수", "2024-03-31", "18:00", U("월말 정리"), Rtf(U("마감")));
        AddEntry("E5", "lee", "이영희", "2024-04-01", "10:00", U("다음 달"), Rtf(U("계획")));
    }
    void TearDown() override
    {
        // The window is destroyed before the base class tears down. Left to the member's own
        // destructor, it would live on until after TearDown().
        window.reset();
        DataModuleTest::TearDown();
    }
    void AddEntry(const char *oid, const char *user, const char *name, const char *day, const char *time,
                  const QString &title, const QString &work)
    {
        // Writes with plain SQL, past the dataset and its rules, so a test can hold entries of any
        // author whoever the current user is. CHKDOC and NEXTDOC are not set here.
        Exec(QStringLiteral("INSERT INTO DAILYDOC (OID, USERID, USERNAME, WDATE, WTIME, TITLE, WORKDOC) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {QLatin1String(oid), QLatin1String(user), U(name), QLatin1String(day), QLatin1String(time), title, work});
    }
    TfrmDailyDoc &Open(const WorkLogRights &rights, daily::ShownDate date = {2024, 3, 15})
    {
        // The new window is built before the assignment destroys the previous one, so both exist
        // for a moment. The reference returned below is valid only until the next Open() or
        // window.reset().
        window = std::make_unique<TfrmDailyDoc>(nullptr, &rights);
        window->resize(1100, 700);
        window->show();
        window->ShowMonth(date);
        return *window;
    }
    // Gives the OIDs in the dataset's row order, so the tests check sorting as well as content.
    // With no rows the list is empty.
    QStringList Listed()
    {
        QStringList oids;
        SqlDataSet *ds = window->fqrList;
        for (int r = 0; r < ds->RecordCount(); ++r)
            oids << ds->ValueAt(r, ds->FieldIndex(QStringLiteral("OID"))).toString();
        return oids;
    }
    QString Stored(const char *column, const char *oid)
    {
        // A column name cannot be a bound parameter, so it is put into the statement's text, while
        // the OID is bound.
        const QVariant v = Scalar(QStringLiteral("SELECT %1 FROM DAILYDOC WHERE OID = ?").arg(QLatin1String(column)),
                                  {QLatin1String(oid)});
        // A column may arrive as raw bytes or as text. Bytes are decoded as UTF-8, so callers can
        // compare both kinds as strings.
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }

    std::unique_ptr<TfrmDailyDoc> window;
};

// ---------------------------------------------------------------------------------------
// The rules of the dataset, whatever the widgets do.

struct RightsCase
{
    // Serves twice: NameFromWhat() takes the test's name from it and PrintTo() shows it on
    // failure. Keep it distinct within the matrix, since test names in a suite must be unique.
    const char *what;
    // The USERID that acts. E1 belongs to kim, so kim is the author and anyone else is another
    // user; an empty string stands for no user.
    const char *user;
    int deleteOk;
    enum { ChangeWork, ChangeTitle, ChangeComment, Delete, InsertAsOther } action;
    // Expected both as the result of Post() or Delete() and as the state of the table afterwards.
    bool allowed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RightsCase; without it a failure would print the struct's raw bytes.
void PrintTo(const RightsCase &c, std::ostream *os)
{
    *os << c.what;
}

class WorkLogRightsTest : public WorkLogTest, public ::testing::WithParamInterface<RightsCase>
{
};

// Runs one action on E1 through a bare dataset with the work log rules installed and no window at
// all, so a refusal can only come from the rules or the database, not from a read-only widget.
TEST_P(WorkLogRightsTest, DataSetKeepsTheRights)
{
    const RightsCase &c = GetParam();
    const WorkLogRights rights = WorkLogRightsOf(QLatin1String(c.user), QString(), c.deleteOk, kAll);
    SqlDataSet ds(dm->fdbAddr, dm->fdbAddr_update, QStringLiteral("DAILYDOC"));
    InstallWorkLogRules(ds, rights);
    ds.SetSelectSql(QStringLiteral("SELECT * FROM DAILYDOC WHERE OID = 'E1'"));
    ASSERT_TRUE(ds.Open());
    bool ok = false;
    switch (c.action) {
    case RightsCase::ChangeWork:
    case RightsCase::ChangeTitle:
    case RightsCase::ChangeComment: {
        // Edit() must succeed even for a user who may not change the field; the refusal is looked
        // for in the result of Post().
        ASSERT_TRUE(ds.Edit());
        const char *field = c.action == RightsCase::ChangeWork ? "WORKDOC" : c.action == RightsCase::ChangeTitle ? "TITLE" : "CHKDOC";
        ds.SetValue(QLatin1String(field), QStringLiteral("changed"));
        ok = ds.Post();
        // Works in both directions. For "other may not write the work" the column still holds the
        // old RTF, so the comparison is false and equals allowed; a refusal that had written
        // anyway would fail here.
        EXPECT_EQ(Stored(field, "E1") == QStringLiteral("changed"), c.allowed);
        break;
    }
    case RightsCase::Delete:
        ok = ds.Delete();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE OID = 'E1'")).toInt(), c.allowed ? 0 : 1);
        break;
    case RightsCase::InsertAsOther:
        ASSERT_TRUE(ds.Append());
        ds.SetValue(QStringLiteral("OID"), QStringLiteral("NEW"));
        // The new entry is always put in kim's name: for lee that is another's name and must be
        // refused, for kim it is the user's own.
        ds.SetValue(QStringLiteral("USERID"), QStringLiteral("kim"));
        ok = ds.Post();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE OID = 'NEW'")).toInt(), c.allowed ? 1 : 0);
        break;
    }
    EXPECT_EQ(ok, c.allowed);
}

// Being admin replaces authorship for deleting, but not the delete right: with deleteOk 0 admin is
// refused as kim is. It gives no right to write the work either. The last case shows that
// commenting, open to lee and admin on kim's entry, still needs a user.
INSTANTIATE_TEST_SUITE_P(
    Matrix, WorkLogRightsTest,
    ::testing::Values(RightsCase{"author writes the work", "kim", 1, RightsCase::ChangeWork, true},
                      RightsCase{"author changes the title", "kim", 1, RightsCase::ChangeTitle, true},
                      RightsCase{"author may not comment", "kim", 1, RightsCase::ChangeComment, false},
                      RightsCase{"other may not write the work", "lee", 1, RightsCase::ChangeWork, false},
                      RightsCase{"other may not change the title", "lee", 1, RightsCase::ChangeTitle, false},
                      RightsCase{"other comments", "lee", 1, RightsCase::ChangeComment, true},
                      RightsCase{"admin may not write the work", "admin", 1, RightsCase::ChangeWork, false},
                      RightsCase{"admin comments", "admin", 1, RightsCase::ChangeComment, true},
                      RightsCase{"author deletes", "kim", 1, RightsCase::Delete, true},
                      RightsCase{"author without delete right", "kim", 0, RightsCase::Delete, false},
                      RightsCase{"other may not delete", "lee", 1, RightsCase::Delete, false},
                      RightsCase{"admin deletes", "admin", 1, RightsCase::Delete, true},
                      RightsCase{"admin without delete right", "admin", 0, RightsCase::Delete, false},
                      RightsCase{"no entry in another's name", "lee", 1, RightsCase::InsertAsOther, false},
                      RightsCase{"own new entry", "kim", 1, RightsCase::InsertAsOther, true},
                      RightsCase{"no user, no change", "", 1, RightsCase::ChangeComment, false}),
    NameFromWhat());

// ---------------------------------------------------------------------------------------
// Whose entries are seen.

struct VisibilityCase
{
    const char *what;
    const char *share;
    const char *chosen; // USERID chosen in the author box; "" for "전체"
    // OIDs in the expected row order, separated by single spaces.
    const char *listed;
    // Expected count behind the calendar mark of the 15th, which must follow the same right and
    // filter as the list.
    int marks15;
    bool panelShown;
};

void PrintTo(const VisibilityCase &c, std::ostream *os)
{
    *os << c.what;
}

class WorkLogVisibilityTest : public WorkLogTest, public ::testing::WithParamInterface<VisibilityCase>
{
};

TEST_P(WorkLogVisibilityTest, ListAndMarksFollowTheRightAndTheFilter)
{
    const VisibilityCase &c = GetParam();
    TfrmDailyDoc &w = Open(WorkLogRightsOf(QStringLiteral("kim"), U("김철수"), 1, QLatin1String(c.share)));
    // Searches the item data, which holds the USERID, because the shown name is the same for lee
    // and lee2. A missing user gives -1, caught by the next line.
    const int index = w.cblUser->findData(QLatin1String(c.chosen));
    ASSERT_GE(index, 0);
    w.cblUser->setCurrentIndex(index);
    w.btnSeekrunClick();
    EXPECT_EQ(Listed().join(QLatin1Char(' ')), QLatin1String(c.listed));
    EXPECT_EQ(w.entryCount[15], c.marks15);
    EXPECT_EQ(w.pnSeekname->isVisible(), c.panelShown);
}

// Only a '1' in the 18th place opens everyone's entries. A '0', a blank and a string of just 10
// characters all come down to the user's own, with the author panel hidden.
INSTANTIATE_TEST_SUITE_P(
    Rights, WorkLogVisibilityTest,
    ::testing::Values(VisibilityCase{"all users, every author", "1111111111111111111111111", "", "E2 E1 E3", 3, true},
                      VisibilityCase{"all users, one of two same names", "1111111111111111111111111", "lee2", "E3", 1, true},
                      VisibilityCase{"own only", "1111111111111111101111111", "kim", "E1", 1, false},
                      VisibilityCase{"blank right", "11111111111111111 1111111", "kim", "E1", 1, false},
                      VisibilityCase{"missing right", "1111111111", "kim", "E1", 1, false}),
    NameFromWhat());

// ---------------------------------------------------------------------------------------
// The window.

TEST_F(WorkLogTest, DayListOrderThe31stAndWidgetRights)
{
    TfrmDailyDoc &w = Open(WorkLogRightsOf(QStringLiteral("kim"), U("김철수"), 1, kAll));
    ASSERT_EQ(Listed().join(QLatin1Char(' ')), QStringLiteral("E2 E1 E3"));
    EXPECT_EQ(w.entryCount[31], 1);
    EXPECT_EQ(w.entryCount[1], 0); // April's entry is not March's

    // Another's entry: the comment is open, the work is not; the own entry: the reverse.
    ASSERT_TRUE(w.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("E2")));
    EXPECT_TRUE(w.rdbMemo->isReadOnly());
    EXPECT_TRUE(w.dbeTitle->isReadOnly());
    EXPECT_FALSE(w.rdMemo_master->isReadOnly());
    ASSERT_TRUE(w.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("E1")));
    EXPECT_FALSE(w.rdbMemo->isReadOnly());
    EXPECT_FALSE(w.rdbMemo_nextday->isReadOnly());
    EXPECT_TRUE(w.rdMemo_master->isReadOnly());
    EXPECT_EQ(w.DBText1->text(), U("김철수"));
    // The documents follow the row; a new entry starts empty, and cancelling it brings the
    // entry back.
    EXPECT_EQ(w.rdbMemo->toPlainText().trimmed(), U("견적 작성"));
    w.sbAppendClick();
    EXPECT_TRUE(w.rdbMemo->toPlainText().isEmpty());
    EXPECT_EQ(w.dbeTitle->text(), U("업무일지"));
    // The same slot starts an entry when none is being typed and cancels the one that is, so this
    // second call is the cancel.
    w.sbAppendClick();
    EXPECT_EQ(w.fqrList->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(w.rdbMemo->toPlainText().trimmed(), U("견적 작성"));

    // A comment on another's entry is saved; its work stays as it was.
    ASSERT_TRUE(w.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("E2")));
    TypeKorean(w.rdMemo_master, U("확인함"));
    ASSERT_TRUE(w.sbSaveClick());
    EXPECT_EQ(RtfToPlainText(Stored("CHKDOC", "E2")).trimmed(), U("확인함"));
    EXPECT_EQ(RtfToPlainText(Stored("WORKDOC", "E2")).trimmed(), U("설치"));

    w.ShowMonth({2024, 3, 31});
    EXPECT_EQ(Listed().join(QLatin1Char(' ')), QStringLiteral("E4"));
}

TEST_F(WorkLogTest, DeleteAsksAndRefusesAnothersEntry)
{
    TfrmDailyDoc &w = Open(WorkLogRightsOf(QStringLiteral("kim"), U("김철수"), 1, kAll));
    ASSERT_TRUE(w.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("E2")));
    w.sbDeleteClick();
    // The delete right is 1 here, so the refusal is due to authorship alone. It must come before
    // the question, hence the empty list below.
    EXPECT_EQ(messages.value(0), U("업무일지는 작성자 본인외에는 삭제 할 수 없습니다."));
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_TRUE(w.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("E1")));
    // Sets the reply that the next question box gets: false is no, true is yes.
    answer = false;
    w.sbDeleteClick();
    EXPECT_EQ(questions.value(0), U("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구 할 수 없습니다."));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE OID = 'E1'")).toInt(), 1);
    answer = true;
    w.sbDeleteClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE OID = 'E1'")).toInt(), 0);
    // Three entries less the deleted one. ShowMonth() is not called again, so the deletion itself
    // must bring the marks up to date.
    EXPECT_EQ(w.entryCount[15], 2);
}

// The delete button follows the user's delete right: without it the button is off on the
// user's own entry, after a new entry is started and cancelled, and a click deletes nothing;
// with it the button is on whenever no entry is being typed.
TEST_F(WorkLogTest, DeleteIsOffWithoutTheDeleteRight)
{
    for (const int deleteOk : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "DELETEOK " << deleteOk);
        TfrmDailyDoc &w = Open(WorkLogRightsOf(QStringLiteral("kim"), U("김철수"), deleteOk, kAll));
        ASSERT_TRUE(w.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("E1")));
        // Lets waiting events run first, in case the button is updated through the event loop
        // after the row changes.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.sbDelete->isEnabled(), deleteOk == 1);
        // Real mouse clicks matter here: a disabled button ignores them, whereas calling the slot
        // directly would go past the button's state.
        QTest::mouseClick(w.sbAppend, Qt::LeftButton);
        EXPECT_FALSE(w.sbDelete->isEnabled());
        QTest::mouseClick(w.sbAppend, Qt::LeftButton); // "취소"
        EXPECT_EQ(w.sbDelete->isEnabled(), deleteOk == 1);
        if (deleteOk == 0) {
            ASSERT_TRUE(w.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("E1")));
            QTest::mouseClick(w.sbDelete, Qt::LeftButton);
            EXPECT_TRUE(questions.isEmpty());
            EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE OID = 'E1'")).toInt(), 1);
        }
        window.reset();
    }
}

TEST_F(WorkLogTest, NewEntryIsDatedTodayAndClosingSavesOrDropsIt)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC")).toInt();
    {
        TfrmDailyDoc &w = Open(WorkLogRightsOf(QStringLiteral("kim"), U("김철수"), 1, kAll));
        w.sbAppendClick();
        EXPECT_EQ(w.sbAppend->text(), U("취소(&C)"));
        EXPECT_EQ(w.fqrList->AsString(QStringLiteral("WDATE")), today);
        EXPECT_EQ(w.fqrList->AsString(QStringLiteral("TITLE")), U("업무일지"));
        EXPECT_FALSE(w.rdbMemo->isReadOnly());
        EXPECT_TRUE(w.rdMemo_master->isReadOnly());
        // No text in any document: closing drops it.
        w.close();
        // The title was filled in by the program, as checked above, and does not count as typed
        // text; otherwise every opened and abandoned entry would be stored.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC")).toInt(), before);
    }
    {
        TfrmDailyDoc &w = Open(WorkLogRightsOf(QStringLiteral("kim"), U("김철수"), 1, kAll));
        w.sbAppendClick();
        // Text in the next-day document alone is enough for closing to save the entry.
        TypeKorean(w.rdbMemo_nextday, U("내일 할 일"));
        w.close();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE WDATE = ? AND USERID = 'kim'"), {today}).toInt(), 1);
    }
    {
        // Saved while the calendar shows another day: the list stays on that day and the
        // entry is counted under today's mark.
        const QDate now = QDate::currentDate();
        // Picks a neighbouring day in the same month, so today's mark is among the loaded counts:
        // on the 15th it is the 14th, on the 1st it is the 2nd.
        const QDate shown = now.day() > 1 ? now.addDays(-1) : now.addDays(1);
        TfrmDailyDoc &w = Open(WorkLogRightsOf(QStringLiteral("kim"), U("김철수"), 1, kAll),
                               {shown.year(), shown.month(), shown.day()});
        w.sbAppendClick();
        TypeKorean(w.rdbMemo, U("오늘 한 일"));
        ASSERT_TRUE(w.sbSaveClick());
        EXPECT_EQ(w.Shown().day, shown.day());
        EXPECT_TRUE(Listed().isEmpty());
        if (shown.month() == now.month()) {
            // One entry was saved by closing the window in the block before, the other just now,
            // so this count depends on that block having run.
            EXPECT_EQ(w.entryCount[size_t(now.day())], 2);
        }
    }
}

TEST_F(WorkLogTest, ClosingAfterAFailedSaveKeepsTheTypedTextUnlessTheUserDropsIt)
{
    // The database refuses every write of the work log while the generator says so.
    Exec(QStringLiteral("CREATE GENERATOR G_REFUSE_DOC"));
    Exec(QStringLiteral("CREATE EXCEPTION E_REFUSE_DOC 'work log writes are refused'"));
    // GEN_ID with step 0 reads the generator without moving it. A generator lies outside
    // transaction control, so the switch takes effect at once, with no commit.
    Exec(QStringLiteral("CREATE TRIGGER DAILYDOC_REFUSE FOR DAILYDOC BEFORE INSERT OR UPDATE AS "
                        "BEGIN IF (GEN_ID(G_REFUSE_DOC, 0) = 1) THEN EXCEPTION E_REFUSE_DOC; END"));
    // Steps the value between 0 and 1, so calls must alternate on and off: a second refuse(true)
    // in a row would make it 2, and the trigger, which tests for exactly 1, would let writes
    // through.
    auto refuse = [this](bool on) {
        Scalar(QStringLiteral("SELECT GEN_ID(G_REFUSE_DOC, %1) FROM RDB$DATABASE").arg(on ? 1 : -1));
    };
    const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC")).toInt();

    TfrmDailyDoc &w = Open(WorkLogRightsOf(QStringLiteral("kim"), U("김철수"), 1, kAll));
    QTest::mouseClick(w.sbAppend, Qt::LeftButton);
    TypeKorean(w.rdbMemo, U("오늘 한 일 전부"));
    refuse(true);
    answer = false; // "close without saving?" no
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(messages.isEmpty()); // why the save failed
    // Asserted rather than expected, because the next line indexes the list.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(U("저장하지 않고 닫으시겠습니까?")));
    EXPECT_EQ(w.rdbMemo->toPlainText().trimmed(), U("오늘 한 일 전부"));
    // The dataset must still be inserting, or the save button below would have no new entry to
    // post.
    EXPECT_EQ(w.fqrList->GetState(), SqlDataSet::State::Insert);

    // The database takes writes again: the kept text is saved by the save button.
    refuse(false);
    QTest::mouseClick(w.sbSave, Qt::LeftButton);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC")).toInt(), before + 1);

    // Answered yes, the text goes and the window closes.
    QTest::mouseClick(w.sbAppend, Qt::LeftButton);
    TypeKorean(w.rdbMemo, U("버려도 되는 글"));
    refuse(true);
    answer = true;
    EXPECT_TRUE(w.close());
    // The list is never cleared: one question from the first close and one from this one. The save
    // in between asked nothing.
    EXPECT_EQ(questions.size(), 2);
    refuse(false);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC")).toInt(), before + 1);
}

// Adds nothing to the fixture but a suite name of its own, by which the picture test can be
// selected or left out.
class WorkLogScreenTest : public WorkLogTest
{
};

TEST_F(WorkLogScreenTest, FormattedEntry)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(U("견적서 발송 완료"), bold);
    c.insertBlock();
    QTextCharFormat red;
    red.setForeground(Qt::red);
    c.insertText(U("거래처 3곳 방문"), red);
    // Stored before the window opens, so its first load already shows the formatted text.
    Exec(QStringLiteral("UPDATE DAILYDOC SET WORKDOC = ?, NEXTDOC = ? WHERE OID = 'E1'"),
         {DocumentToRtf(doc), Rtf(U("주간 회의 준비"))});
    TfrmDailyDoc &w = Open(WorkLogRightsOf(QStringLiteral("kim"), U("김철수"), 1, kAll));
    ASSERT_TRUE(w.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("E1")));
    // Row 1 is the second row: E2 at 08:30 stands above E1.
    EXPECT_EQ(w.rdgList->model()->data(w.rdgList->model()->index(1, 1)).toString(), U("주간 보고"));
    EXPECT_TRUE(w.rdbMemo->toPlainText().startsWith(U("견적서 발송 완료")));
    QTextCursor check(w.rdbMemo->document());
    // charFormat() reports the character before the cursor, so one step forward makes it the first
    // letter, which was written in bold.
    check.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(check.charFormat().fontWeight(), QFont::Bold);
    // The picture is only checked for existing, not compared. The red second paragraph has no
    // check of its own and is to be seen there.
    const QImage shot = SaveScreenshot(&w, QStringLiteral("work_log.png"));
    EXPECT_FALSE(shot.isNull());
}

} // namespace
