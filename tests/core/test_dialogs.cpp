// The small shared dialogs: the choices they hand back (fixed columns, delete scope,
// attachment delete, text input), the memo window posting or not on a real database, the
// contact look-up's searches and wildcards on a real database, the picture view's zoom, the
// folder chooser, the document dialog with the rules for opening attached files, and the
// document passwords kept as hashes.
#include "TestSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unrecords.h"
#include "core/text/Uncodec.h"
#include "core/ui/Uncheck_delete.h"
#include "core/ui/Undatadelete_mode.h"
#include "core/ui/Undialogrun.h"
#include "core/ui/Ungetdirectorypath.h"
#include "core/ui/Ungetdoc.h"
#include "core/ui/Ungetofficeinfo.h"
#include "core/ui/Unlistfixedcol.h"
#include "core/ui/Unmemoview.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unopen_document.h"
#include "core/ui/Unphotoview.h"
#include "core/ui/Unsubgrid.h"
#include "core/ui/Unviewmaninfo.h"
#include "core/users/Unpassword.h"

#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Wraps a UTF-8 literal as a QString so Korean texts can be compared with widget texts and stored
// values. The literals reach this function as raw bytes, so the source has to stay encoded as
// UTF-8.
QString K(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Korean text arrives through the input method, as the commit of a composed syllable.
void TypeKorean(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the caller can check the widget's text straight after this returns.
    QApplication::sendEvent(widget, &event);
}

// Sets a test hook for the dialog type for the life of the guard.
template <class Dialog>
struct HookGuard
{
    // The hook belongs to the dialog type, not to one dialog, so setting it replaces the one
    // before. The hooks here often capture locals by reference; the destructor puts an empty
    // function back so that none is called after those locals are gone. Declare the guard after
    // whatever its hook captures.
    explicit HookGuard(std::function<void(Dialog &)> hook) { DialogTestHook<Dialog>::Set(std::move(hook)); }
    ~HookGuard() { DialogTestHook<Dialog>::Set({}); }
};

// ---------------------------------------------------------------------------------------
// Fixed columns

TEST(FixedColumnsDialog, ShowsTheGivenCountAndChangesItOnlyWhenTheUserTicks)
{
    struct Case
    {
        int given;
        int ticked; // index of the button FormShow ticks
    };
    // Values 0 to 3 tick the button with the same index. Anything outside that range, such as -1,
    // 4 or 7, ticks button 0 on screen while FixedCols itself keeps its value.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 0}, {4, 0}, {7, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        TfrmListFixedcol dialog;
        dialog.FixedCols = c.given;
        dialog.FormShow();
        QRadioButton *buttons[] = {dialog.rbFixed0, dialog.rbFixed1, dialog.rbFixed2, dialog.rbFixed3};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(buttons[i]->isChecked(), i == c.ticked);
        // Closed at once: the value it was given comes back, even one out of range.
        dialog.bcmdSaveClick();
        EXPECT_EQ(dialog.FixedCols, c.given);
    }
    EXPECT_EQ(TfrmListFixedcol().rbFixed0->text(), K("고정컬럼 없음 (기본값)"));
}

// The caller passes 9, which matches no button, so the answer 2 can only come from the clicks.
// Three buttons are clicked in turn, and the last one ticked before the save button decides.
TEST(FixedColumnsDialog, TheTickedButtonIsTheAnswer)
{
    HookGuard<TfrmListFixedcol> hook([](TfrmListFixedcol &d) {
        d.rbFixed3->click();
        d.rbFixed0->click();
        d.rbFixed2->click();
        d.bcmdSave->click();
    });
    EXPECT_EQ(ChooseFixedColumns(nullptr, 9), 2);
}

// ---------------------------------------------------------------------------------------
// Delete scope

TEST(DeleteScopeDialog, EachChoiceGivesItsTarget)
{
    struct Case
    {
        // A pointer to member lets the table name a button before any dialog exists. It is applied
        // to the dialog that the hook receives, a different one for each case.
        QRadioButton *TfrmDatadelete_mode::*button;
        int target;
    };
    const Case cases[] = {{&TfrmDatadelete_mode::rbAlone, TfrmDatadelete_mode::Current},
                          {&TfrmDatadelete_mode::rbMask, TfrmDatadelete_mode::Marked},
                          {&TfrmDatadelete_mode::rbBlock, TfrmDatadelete_mode::Block},
                          {&TfrmDatadelete_mode::rbSelect, TfrmDatadelete_mode::AllFound}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        HookGuard<TfrmDatadelete_mode> hook([&](TfrmDatadelete_mode &d) {
            // The target is still Cancelled while the dialog is open, even with a button ticked by
            // default. The value returned below therefore comes from the click on the delete
            // button and not from the starting state.
            EXPECT_EQ(d.DeleteTarget, TfrmDatadelete_mode::Cancelled);
            (d.*c.button)->setChecked(true);
            d.bcmdDelete->click();
        });
        // The second argument is the administrator flag. It has to be true here because the table
        // includes rbSelect, which gives no target without it.
        EXPECT_EQ(ChooseDeleteTarget(nullptr, true), c.target);
    }
}

TEST(DeleteScopeDialog, CancelAndTheTitleBarGiveNoTarget)
{
    TfrmDatadelete_mode dialog;
    EXPECT_TRUE(dialog.rbAlone->isChecked());
    // A scope is ticked before the cancel click, which shows that ticking alone sets no target:
    // only the delete button turns the tick into an answer.
    dialog.FormShow();
    dialog.rbMask->setChecked(true);
    dialog.bcmdCancel->click();
    EXPECT_EQ(dialog.DeleteTarget, TfrmDatadelete_mode::Cancelled);

    dialog.DeleteTarget = TfrmDatadelete_mode::Marked; // left over from an earlier use
    dialog.show();                                      // showing starts again from none
    dialog.close();
    EXPECT_EQ(dialog.DeleteTarget, TfrmDatadelete_mode::Cancelled);
}

TEST(DeleteScopeDialog, AUserWithoutTheAdministratorFlagCannotDeleteAllFound)
{
    HookGuard<TfrmDatadelete_mode> hook([](TfrmDatadelete_mode &d) {
        EXPECT_TRUE(d.rbSelect->isHidden());
        EXPECT_TRUE(d.labSelect->isHidden());
        d.rbSelect->setChecked(true); // even ticked by other means it does not count
        d.bcmdDelete->click();
    });
    // The delete button was clicked with rbSelect ticked, yet the answer equals that of a
    // cancelled dialog. A caller without the flag thus gets nothing to delete, not a fallback to
    // some smaller scope.
    EXPECT_EQ(ChooseDeleteTarget(nullptr, false), TfrmDatadelete_mode::Cancelled);
}

TEST(DeleteScopeScreen, TheScopeChoices)
{
    // The administrator's picture comes from the contact list's test; this one is a clerk's,
    // who is not offered "all found".
    TfrmDatadelete_mode dialog;
    // The flag is set before the picture is taken so that the hidden choice is already gone from
    // it. Nothing else here shows the dialog, and isVisible is true only for widgets on screen, so
    // the visibility checks below have to follow SaveScreenshot.
    dialog.SetAdministrator(false);
    const QImage picture = SaveScreenshot(&dialog, "delete_scope_clerk.png");
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(dialog.windowTitle(), K("자료 삭제 대상 선택"));
    EXPECT_TRUE(dialog.rbAlone->isChecked());
    const QStringList shown = {dialog.rbAlone->text(), dialog.rbMask->text(), dialog.rbBlock->text(),
                               dialog.bcmdDelete->text(), dialog.bcmdCancel->text()};
    EXPECT_EQ(shown, QStringList({K("현재 자료(막대가 올려진 자료) 만 삭제"), K("☞ 표시된 모든 자료 삭제"),
                                  K("블럭 지정된 모든 자료 삭제"), K("삭제"), K("취소")}));
    for (QWidget *w : std::initializer_list<QWidget *>{dialog.rbAlone, dialog.rbMask, dialog.rbBlock, dialog.bcmdDelete})
        EXPECT_TRUE(w->isVisible());
    for (QWidget *w : std::initializer_list<QWidget *>{dialog.rbSelect, dialog.labSelect})
        EXPECT_FALSE(w->isVisible());
}

// ---------------------------------------------------------------------------------------
// Duplicate entry

TEST(DuplicateEntry, OneMatchOrSeveralAndEnterKeeps)
{
    TfrmViewManinfo one;
    one.SetFieldWord(K("이름과"));
    // exec blocks in its own event loop, so the key press is queued first and runs once that loop
    // starts. It goes to the dialog itself rather than to a button, which shows that Enter alone
    // means keeping the entry.
    QTimer::singleShot(0, [&one] { QTest::keyClick(&one, Qt::Key_Return); });
    EXPECT_EQ(one.exec(), 1);
    EXPECT_EQ(one.ResultValue, TfrmViewManinfo::KeepEntry);
    EXPECT_EQ(one.height(), 310);
    EXPECT_FALSE(one.labEtc->isVisible());
    EXPECT_EQ(one.labMsg->text(), K("입력하신 이름과 동일한 자료가 이미 입력 되어 있습니다."));

    TfrmViewManinfo three;
    // lbList holds the matches beyond the first. With two items the label counts 2 others and the
    // window is 360 high; with an empty list, as in the first dialog, it stays at 310.
    three.lbList->addItems({QStringLiteral("a"), QStringLiteral("b")});
    QTimer::singleShot(0, [&three] {
        EXPECT_EQ(three.labEtc->text(), K("( 외 2 명 )"));
        EXPECT_EQ(three.height(), 360);
        three.bcmdMovetoClick();
    });
    EXPECT_EQ(three.exec(), 2);
    TfrmViewManinfo closed;
    // reject stands for closing without a button, and it has to leave the same ResultValue as a
    // cancel.
    QTimer::singleShot(0, [&closed] { closed.reject(); });
    closed.exec();
    EXPECT_EQ(closed.ResultValue, TfrmViewManinfo::CancelEntry);
}

// Each CustomerSummary field gets a different value so that a mix-up between labels shows: HPHONE
// goes to labPhone, TEL1 to labHTel, TEL2 to labOTel1 and TEL3 to labOTel2. The e-mail holds an
// apostrophe to see that it is displayed unchanged.
TEST(DuplicateEntry, TheOpenerFillsTheFirstMatchAndGetsTheButtonsAnswer)
{
    CustomerSummary first;
    first.NAME = K("홍길동");
    first.OFFICE = K("가나상사");
    first.HPHONE = QStringLiteral("010)1234-5678");
    first.TEL1 = QStringLiteral("02)111-2222");
    first.TEL2 = QStringLiteral("02)333-4444");
    first.TEL3 = QStringLiteral("02)555-6666");
    first.EMAIL = QStringLiteral("o'b@ex.kr");
    const QStringList others = {K("홍길동 둘"), K("홍길동 셋")};
    const struct
    {
        QPushButton *TfrmViewManinfo::*button;
        int answer;
    } cases[] = {{&TfrmViewManinfo::bcmdOk, 1}, {&TfrmViewManinfo::bcmdMoveto, 2}, {&TfrmViewManinfo::bcmdCancel, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // The texts are copied out while the dialog is open, since the opener hands back only the
        // number of the answer. The list is empty again for each case, so a hook that never ran
        // would fail the comparison.
        QStringList shown;
        HookGuard<TfrmViewManinfo> hook([&](TfrmViewManinfo &d) {
            shown = {d.labMsg->text(), d.labName->text(),  d.labOffice->text(), d.labPhone->text(),
                     d.labHTel->text(), d.labOTel1->text(), d.labOTel2->text(),  d.labEmail->text(),
                     d.labEtc->text()};
            EXPECT_EQ(d.lbList->count(), 2);
            EXPECT_EQ(d.height(), 360);
            (d.*c.button)->click();
        });
        EXPECT_EQ(AskDuplicateEntry(nullptr, K("전화번호와"), first, others), c.answer);
        EXPECT_EQ(shown, QStringList({K("입력하신 전화번호와 동일한 자료가 이미 입력 되어 있습니다."), K("홍길동"),
                                      K("가나상사"), QStringLiteral("010)1234-5678"), QStringLiteral("02)111-2222"),
                                      QStringLiteral("02)333-4444"), QStringLiteral("02)555-6666"),
                                      QStringLiteral("o'b@ex.kr"), K("( 외 2 명 )")}));
    }
}

// ---------------------------------------------------------------------------------------
// Attachment delete confirmation

TEST(AttachmentDeleteDialog, TheAnswerAndTheFileTick)
{
    struct Case
    {
        bool tick;
        bool ok;
        bool confirmed;
        bool deleteFile;
    };
    // The third case is the one to keep: with the box ticked but the dialog cancelled, deleteFile
    // is false too. A caller can therefore read deleteFile without first looking at confirmed.
    const Case cases[] = {{false, true, true, false}, {true, true, true, true}, {true, false, false, false},
                          {false, false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tick << c.ok);
        HookGuard<TfrmCheck_delete> hook([&](TfrmCheck_delete &d) {
            // Each question starts with the box clear, so a tick from the previous case does not
            // carry over to the next attachment.
            EXPECT_FALSE(d.cbFile_delete->isChecked());
            d.cbFile_delete->setChecked(c.tick);
            (c.ok ? d.bcmdOk : d.bcmdCancel)->click();
        });
        const DeleteAttachmentAnswer answer = AskDeleteAttachment(nullptr);
        EXPECT_EQ(answer.confirmed, c.confirmed);
        EXPECT_EQ(answer.deleteFile, c.deleteFile);
    }
}

// ---------------------------------------------------------------------------------------
// Text input

TEST(TextInputDialog, EnterMovesOnAndOnlyTheOkButtonAccepts)
{
    TfrmGetdoc dialog;
    dialog.show();
    dialog.activateWindow();
    dialog.edDoc->setFocus();
    QTest::keyClicks(dialog.edDoc, "abc");
    // Enter in the line edit must not act as a default button. The dialog stays open and
    // TextAccepted stays 0 until the OK button is clicked.
    QTest::keyClick(dialog.edDoc, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.TextAccepted, 0);
    dialog.bcmdCancel->click();
    EXPECT_EQ(dialog.TextAccepted, 0);

    TfrmGetdoc second;
    EXPECT_TRUE(second.edDoc->text().isEmpty());
    // 80 characters is the limit of a dialog nobody has configured. AskText replaces it with the
    // length its caller passes, 40 or 17 in the test below.
    EXPECT_EQ(second.edDoc->maxLength(), 80);
    second.bcmdOk->click();
    EXPECT_EQ(second.TextAccepted, 1); // an empty text is accepted too
}

TEST(TextInputDialog, CallersSetPromptLengthAndText)
{
    struct Case
    {
        QString prompt;
        int maxLength;
        QString initial;
        QString typed;
        bool ok;
        // The optional keeps a cancelled dialog (nullopt) apart from an accepted empty text, which
        // is a valid answer.
        std::optional<QString> result;
    };
    // In the second case the starting text has 7 characters and the limit is 17, so only 10 of the
    // 30 typed letters fit; the rest are dropped. In the third case something is typed and then
    // cancelled, so neither the typed nor the starting text comes back.
    const Case cases[] = {
        {GetdocTitlePrompt(), 40, K("거래처 목록"), K("!"), true, K("거래처 목록!")},
        {GetdocCaptionPrompt(), 17, K("O'Brien"), QString(30, u'x'), true, K("O'Brien") + QString(10, u'x')},
        {GetdocCaptionPrompt(), 17, K("제목"), K("x"), false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prompt.toStdString());
        HookGuard<TfrmGetdoc> hook([&](TfrmGetdoc &d) {
            EXPECT_EQ(d.labHelp->text(), c.prompt);
            EXPECT_EQ(d.edDoc->maxLength(), c.maxLength);
            EXPECT_EQ(d.edDoc->text(), c.initial);
            // Moves the cursor to the end without selecting. If the starting text were selected,
            // the first typed character would replace it and the expected results would lose their
            // first part.
            d.edDoc->end(false);
            QTest::keyClicks(d.edDoc, c.typed);
            (c.ok ? d.bcmdOk : d.bcmdCancel)->click();
        });
        EXPECT_EQ(AskText(nullptr, c.prompt, c.maxLength, c.initial), c.result);
    }
}

TEST(TextInputDialog, ThePasswordFormTakesTwentyCharactersAndNeverEchoes)
{
    HookGuard<TfrmGetdoc> hook([](TfrmGetdoc &d) {
        EXPECT_EQ(d.labHelp->text(), K("문서 열람을 위한 비밀번호를 입력해주세요."));
        EXPECT_EQ(d.edDoc->echoMode(), QLineEdit::Password);
        // 25 digits are typed and 20 come back, so the length limit is met by ignoring further
        // keys, not by refusing the whole entry. The displayed text has to differ from the real
        // one because the echo mode masks it.
        QTest::keyClicks(d.edDoc, QString(25, u'7'));
        EXPECT_NE(d.edDoc->displayText(), d.edDoc->text());
        d.bcmdOk->click();
    });
    EXPECT_EQ(AskDocumentPassword(nullptr), QString(20, u'7'));
}

// ---------------------------------------------------------------------------------------
// Memo window on a real contact

class MemoViewTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because Exec and the data set below need its database
        // connections. The data set is opened on the single row m1, so that row is the current one
        // in every test of this class.
        DataModuleTest::SetUp();
        Exec("INSERT INTO ADDR (OID, NAME, OFFICE, MEMO) VALUES (?, ?, ?, ?)",
             {"m1", K("홍길동"), K("하늘상사"), K("첫 메모")});
        dataSet = std::make_unique<SqlDataSet>(db, updateDb, "ADDR");
        dataSet->SetSelectSql("SELECT * FROM ADDR WHERE OID = ?", {"m1"});
        ASSERT_TRUE(dataSet->Open());
        // A fixed clock makes the inserted stamps predictable, so the tests can compare whole memo
        // texts.
        SetMemoStampClock([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 25, 7)); });
    }
    void TearDown() override
    {
        // The clock and the hook are shared beyond this object and would otherwise reach later
        // tests. The data set was built on the base class's connections, so it is released before
        // the base class tears down.
        SetMemoStampClock({});
        DialogTestHook<TfrmMemoview>::Set({});
        dataSet.reset();
        DataModuleTest::TearDown();
    }
    // Reads the column from the database itself. dataSet->AsString shows the row being edited,
    // including changes not yet posted, so comparing the two tells whether a post took place.
    QString StoredMemo() { return Scalar("SELECT MEMO FROM ADDR WHERE OID = ?", {"m1"}).toString(); }

    std::unique_ptr<SqlDataSet> dataSet;
};

TEST_F(MemoViewTest, ClosingPostsFromTheListAndLeavesTheChangeToTheEditor)
{
    struct Case
    {
        int callerPosts;
        int width;
        bool stored;
    };
    // With callerPosts 0 the window posts the change as it closes and the data set returns to
    // Browse. With 1 the edit stays pending in the data set, and storing or cancelling it is left
    // to the caller.
    const Case cases[] = {{0, 700, true}, {1, 800, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.callerPosts);
        // Drops whatever edit is pending and reads the row again, so each case starts from the
        // stored text. The first case does store its addition, so the second starts from a memo
        // that already ends with it; this is why before is read anew each time.
        dataSet->Cancel();
        ASSERT_TRUE(dataSet->Refresh());
        const QString before = StoredMemo();
        const QString edited = before + K(" 추가");
        DialogTestHook<TfrmMemoview>::Set([&](TfrmMemoview &d) {
            // The global pointer refers to the window only while it is open; after ShowMemoView
            // returns it must be null again.
            EXPECT_EQ(frmMemoview, &d);
            EXPECT_EQ(d.width(), c.width);
            EXPECT_EQ(d.dbMemo->toPlainText(), before);
            EXPECT_FALSE(d.bcmdSave->isEnabled());
            EXPECT_FALSE(d.bcmdPrint->isEnabled());
            d.dbMemo->moveCursor(QTextCursor::End);
            TypeKorean(d.dbMemo, K(" 추가"));
            EXPECT_TRUE(d.bcmdSave->isEnabled());
            d.bcmdClose->click();
        });
        ShowMemoView(nullptr, dataSet.get(), c.width, c.callerPosts);
        EXPECT_EQ(frmMemoview, nullptr);
        EXPECT_EQ(StoredMemo(), c.stored ? edited : before);
        // The edited text is in the data set in both cases, even when nothing was stored. Only the
        // database value and the state differ between them.
        EXPECT_EQ(dataSet->AsString("MEMO"), edited);
        EXPECT_EQ(dataSet->GetState(), c.stored ? SqlDataSet::State::Browse : SqlDataSet::State::Edit);
    }
}

// Each stamp is inserted at the start, so the stored memo must equal the stamp followed by the old
// text. The memo grows from case to case, and every stamp brings its own space on both sides,
// which is part of the expected text.
TEST_F(MemoViewTest, StampsGoInAtTheCursorAndSaveStoresThem)
{
    struct Case
    {
        QAction *TfrmMemoview::*item;
        QString stamp;
    };
    // Hours, minutes and seconds: the clock stamp never repeats the minutes.
    const Case cases[] = {{&TfrmMemoview::nnDate, K(" 2026-03-04 ")},
                          {&TfrmMemoview::nnTime, K(" 10:25:07 ")},
                          {&TfrmMemoview::nnDatetime, K(" 2026-03-04 10:25:07 ")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stamp.toStdString());
        ASSERT_TRUE(dataSet->Refresh());
        const QString before = StoredMemo();
        TfrmMemoview dialog;
        dialog.SetDataSet(dataSet.get());
        dialog.FormShow();
        dialog.dbMemo->moveCursor(QTextCursor::Start);
        (dialog.*c.item)->trigger();
        EXPECT_TRUE(dialog.bcmdSave->isEnabled());
        dialog.bcmdSave->click();
        // The save button doubles as a sign of unsaved changes: the insertion enables it and a
        // save turns it off again.
        EXPECT_FALSE(dialog.bcmdSave->isEnabled());
        EXPECT_EQ(StoredMemo(), c.stamp + before);
    }
}

TEST_F(MemoViewTest, TheClipboardCommandsWorkOnTheSelection)
{
    TfrmMemoview dialog;
    dialog.SetDataSet(dataSet.get());
    dialog.dbMemo->selectAll();
    dialog.N1->trigger(); // cut
    EXPECT_TRUE(dialog.dbMemo->toPlainText().isEmpty());
    dialog.N7->trigger(); // paste
    // A second paste shows that pasting leaves the clipboard filled. The first paste goes into an
    // empty memo and the second behind it, which gives the original text twice.
    dialog.N7->trigger();
    EXPECT_EQ(dialog.dbMemo->toPlainText(), K("첫 메모첫 메모"));
    dialog.dbMemo->selectAll();
    dialog.N8->trigger(); // delete
    EXPECT_TRUE(dialog.dbMemo->toPlainText().isEmpty());
    // The data set follows the editor without a save: clearing the memo has already emptied the
    // field. The Cancel below drops that edit so that no change is left pending when the test
    // ends.
    EXPECT_EQ(dataSet->AsString("MEMO"), QString());
    dataSet->Cancel();
}

// ---------------------------------------------------------------------------------------
// Contact look-up on a real database

class CustomerLookupTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // The rows are chosen for the searches below: 하늘 is in the company of a1 but in the name
        // of a4, a2 has a percent sign in its company and a3 an underscore in its name. Changing a
        // row also changes the expected orders.
        const QVariantList rows[] = {
            {"a1", K("홍길동"), K("하늘상사")},
            {"a2", K("김철수"), K("바다100%상회")},
            {"a3", K("이_영희"), K("산업")},
            {"a4", K("박하늘"), K("가나다")},
            {"a5", K("최장문"), LongOffice()},
        };
        for (const QVariantList &row : rows)
            Exec("INSERT INTO ADDR (OID, NAME, OFFICE, TEL1) VALUES (?, ?, ?, '02-123')", row);
    }
    static QString LongOffice() { return K("가나다라마바사아자차카타파하거너더러머버서"); } // 40 bytes

    // Reads the ids in display order from column 6, the one titled OID, so a comparison checks
    // both which rows were found and how they are sorted. Moving the grid's columns means changing
    // this index.
    static QStringList ShownOids(TfrmGetOfficename &d)
    {
        QStringList oids;
        const QAbstractItemModel *model = d.rdgSeek->model();
        for (int row = 0; row < model->rowCount(); ++row)
            oids << model->index(row, 6).data().toString();
        return oids;
    }
};

TEST_F(CustomerLookupTest, OpensEmptyAndSearchesByCompanyAndNameWithLiteralWildcards)
{
    TfrmGetOfficename dialog;
    dialog.FormShow();
    EXPECT_TRUE(ShownOids(dialog).isEmpty()); // the prompt was the first search word
    EXPECT_TRUE(dialog.edSeek->text().isEmpty());
    const QStringList titles = {K("이름"), K("관계(1)"), K("관계(2)"), K("전화(집)"), K("회사"), K("전화(회)"), "OID"};
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(dialog.rdgSeek->model()->headerData(i, Qt::Horizontal).toString(), titles[i]);

    struct Case
    {
        QString word;
        bool office;
        bool name;
        bool byOffice;
        QStringList oids;
    };
    // The percent sign and the underscore each find just the one row containing that character; as
    // wildcards they would find all five. The backslash and the apostrophe find nothing and raise
    // no error. An empty word lists all rows: by company a4 (가나다) comes first and a1 (하늘상사) last,
    // by name a2 (김철수) comes first.
    const Case cases[] = {
        {K("하늘"), true, true, true, {"a4", "a1"}},
        {K("하늘"), false, true, true, {"a4"}},
        {K("하늘"), true, false, true, {"a1"}},
        {K("%"), true, true, true, {"a2"}},
        {K("_"), true, true, true, {"a3"}},
        {K("\\"), true, true, true, {}},
        {K("'"), true, true, true, {}},
        {QString(), true, true, true, {"a4", "a5", "a2", "a3", "a1"}},
        {QString(), true, true, false, {"a2", "a4", "a3", "a5", "a1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word.toStdString() + (c.office ? " office" : "") + (c.name ? " name" : ""));
        dialog.cbOffice->setChecked(c.office);
        dialog.cbName->setChecked(c.name);
        (c.byOffice ? dialog.rbOffice : dialog.rbName)->setChecked(true);
        dialog.edSeek->setText(c.word);
        QTest::keyClick(dialog.edSeek, Qt::Key_Return); // Enter searches
        EXPECT_EQ(ShownOids(dialog), c.oids);
    }
    // No search in the table may bring up a message, not even one that finds nothing.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CustomerLookupTest, NoSearchFieldTickedSearchesByCompanyAfterSaying)
{
    TfrmGetOfficename dialog;
    dialog.cbOffice->setChecked(false);
    dialog.cbName->setChecked(false);
    dialog.edSeek->setText(K("하늘"));
    dialog.sbSeek->click();
    EXPECT_EQ(messages, QStringList({K("검색 항목이 체크되지 않았습니다. \n회사명을 기준으로 검색합니다 !")}));
    EXPECT_TRUE(dialog.cbOffice->isChecked());
    // Only a1 is found although the name of a4 contains the word as well, so the search falls back
    // to the company alone. The company box is ticked as part of this, which keeps the screen in
    // step with what was searched.
    EXPECT_EQ(ShownOids(dialog), QStringList({"a1"}));
}

TEST_F(CustomerLookupTest, ChoosingHandsBackTheRowCutOnAWholeCharacter)
{
    HookGuard<TfrmGetOfficename> hook([](TfrmGetOfficename &d) {
        d.edSeek->setText(K("최장"));
        d.sbSeek->click();
        d.rdgSeek->selectRow(0);
        d.bcmdSelect->click();
    });
    const std::optional<ChosenCustomer> chosen = ChooseCustomer(nullptr);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->oid, "a5");
    EXPECT_EQ(chosen->name, K("최장문"));
    // Each of these syllables takes 2 bytes in code page 949, so 15 of them make 30 bytes. A
    // sixteenth would need bytes 31 and 32, and with room for 31 it is left out whole instead of
    // being split.
    EXPECT_EQ(chosen->office, LongOffice().left(15)); // 30 of the 31 bytes
    EXPECT_EQ(Cp949Length(chosen->office), 30);
}

TEST_F(CustomerLookupTest, ChoosingFromAnEmptyListOrClosingChoosesNothing)
{
    TfrmGetOfficename dialog;
    dialog.FormShow();
    // Calls the double-click handler directly while the list has no rows. It must cope without a
    // current row and leave CustomerChosen at 0.
    dialog.rdgSeekDblClick();
    EXPECT_EQ(dialog.CustomerChosen, 0);

    HookGuard<TfrmGetOfficename> hook([](TfrmGetOfficename &d) {
        // Here the search does find rows, yet closing still returns an empty optional: finding
        // rows does not count as choosing one.
        d.edSeek->setText(K("하늘"));
        d.sbSeek->click();
        d.bcmdClose->click();
    });
    EXPECT_FALSE(ChooseCustomer(nullptr));
}

// ---------------------------------------------------------------------------------------
// Picture view

class PhotoViewTest : public ::testing::Test
{
protected:
    // Writes a plain picture of the given size and returns its full path. QImage takes the file
    // format from the ending of the name, so the name has to end in a format Qt can write.
    QString Picture(const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = photos.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QTemporaryDir photos;
    QTemporaryDir elsewhere;
};

TEST_F(PhotoViewTest, OpensFittedAndZoomsByTheTable)
{
    TfrmPhotoView view;
    view.PicturePath = Picture("small.jpg", {40, 20});
    // Both the path and the folders are set before show, because showing the window loads the
    // picture. The test with the large picture leaves AllowedFolders unset and still gets its
    // picture, so an empty list sets no limit.
    view.AllowedFolders = {photos.path()};
    view.show(); // laid out, so the view has its real size
    EXPECT_EQ(view.windowTitle(), view.PicturePath);
    EXPECT_TRUE(view.RadioButton[TfrmPhotoView::kFitTag]->isChecked());
    EXPECT_EQ(view.ShownSize(), QSize(40, 20)); // smaller than the view: its own size

    // Indexed by the button's tag. For a picture of 40 by 20 the tags 0 to 6 give 25, 50, 75, 100,
    // 150, 200 and 400 percent. Tag 3 is clicked last, so it has to bring the size back down from
    // 160 by 80.
    const QSize sizes[] = {{10, 5}, {20, 10}, {30, 15}, {40, 20}, {60, 30}, {80, 40}, {160, 80}};
    for (int tag : {0, 1, 2, 4, 5, 6, 3}) {
        SCOPED_TRACE(tag);
        view.RadioButton[tag]->click();
        EXPECT_EQ(view.ShownSize(), sizes[tag]);
        EXPECT_EQ(view.imgPhoto->size(), sizes[tag]);
    }
}

TEST_F(PhotoViewTest, ALargePictureIsShrunkIntoTheViewKeepingItsShape)
{
    TfrmPhotoView view;
    view.PicturePath = Picture("large.png", {4000, 2000});
    view.show();
    // maximumViewportSize is the room the view has without scroll bars, which is what a fitted
    // picture may fill. At least one side must reach that room exactly, or the picture was shrunk
    // more than needed; the small tolerance on the ratio allows for rounding to whole pixels.
    const QSize room = view.ivPhoto->maximumViewportSize();
    const QSize shown = view.ShownSize();
    EXPECT_TRUE(shown.width() <= room.width() && shown.height() <= room.height());
    EXPECT_TRUE(shown.width() == room.width() || shown.height() == room.height());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 2.0, 0.02);
}

TEST_F(PhotoViewTest, AMissingFileOrOneOutsideThePhotoFoldersShowsNothing)
{
    QTemporaryDir outside;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString foreign = outside.filePath("x.png");
    ASSERT_TRUE(image.save(foreign));
    // The third path begins with the allowed folder but climbs out of it with "..", so a check on
    // the start of the text alone would accept it. It leads to the same existing file as the
    // second path because both temporary folders lie side by side.
    const QString paths[] = {photos.filePath("missing.jpg"), foreign, photos.path() + "/../" + QFileInfo(outside.path()).fileName() + "/x.png"};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        TfrmPhotoView view;
        view.PicturePath = path;
        view.AllowedFolders = {photos.path()};
        view.FormShow();
        EXPECT_TRUE(view.Picture().isNull());
        EXPECT_FALSE(view.bcmdPrint->isEnabled());
    }
}

// ---------------------------------------------------------------------------------------
// Folder chooser

TEST(FolderChooser, ApplyTakesTheSelectedFolderAndCancelTakesNothing)
{
    QTemporaryDir base;
    ASSERT_TRUE(QDir(base.path()).mkpath(K("내 문서/보관")));
    const QString target = base.filePath(K("내 문서/보관"));

    TfrmGetDirectoryPath dialog;
    dialog.SetRootFolder(base.path());
    dialog.FormShow();
    dialog.SelectFolder(target);
    EXPECT_EQ(dialog.labPath->text(), QDir::toNativeSeparators(target));
    dialog.bcmdCancel->click();
    EXPECT_EQ(dialog.FolderChosen, 0);
    EXPECT_TRUE(dialog.AcceptedFolder.isEmpty());

    // Nothing is selected again, so the apply button must return the folder chosen before the
    // cancel: the selection survives both the cancel and the second FormShow. AcceptedFolder keeps
    // Qt's forward slashes, while the label shows the platform's separators.
    dialog.FormShow();
    dialog.bcmdApply->click();
    EXPECT_EQ(dialog.FolderChosen, 1);
    EXPECT_EQ(dialog.AcceptedFolder, target);
}

TEST(FolderChooser, TheSharedChooserGoesAfterUse)
{
    QTemporaryDir base;
    struct Case
    {
        bool apply;
        QString result;
    };
    const Case cases[] = {{true, base.path()}, {false, QString()}};
    for (const Case &c : cases) {
        HookGuard<TfrmGetDirectoryPath> hook([&](TfrmGetDirectoryPath &d) {
            // The global pointer is set while the chooser is open and must be null afterwards,
            // whichever button closed it. The folder passed in is already selected on opening, so
            // applying at once returns it unchanged.
            EXPECT_EQ(frmGetDirectoryPath, &d);
            EXPECT_EQ(d.SelectedPath(), base.path());
            (c.apply ? d.bcmdApply : d.bcmdCancel)->click();
        });
        EXPECT_EQ(ChooseFolderPath(nullptr, base.path()), c.result);
        EXPECT_EQ(frmGetDirectoryPath, nullptr);
    }
}

// ---------------------------------------------------------------------------------------
// Document dialog and the opening of attached files

TEST(DocumentDialog, TheTitleIsTheNameCutAtItsExtension)
{
    // The title ends where the extension text first occurs in the file name, not at the last dot.
    // For my.docs.doc the extension .doc already occurs inside ".docs", which leaves "my"; for
    // plan.final.pdf it occurs only at the end, which leaves "plan.final". Dots in folder names,
    // as in v1.2, play no part, and a name without an extension stays whole.
    const std::pair<QString, QString> cases[] = {
        {"/docs/report.doc", "report"},  {"/docs/a.doc.doc", "a"},     {"/docs/my.docs.doc", "my"},
        {"/docs/README", "README"},      {K("/사진/가족.JPG"), K("가족")}, {"/docs/v1.2/plan.final.pdf", "plan.final"},
    };
    for (const auto &[path, title] : cases)
        EXPECT_EQ(DocumentTitleOf(path), title) << path.toStdString();
}

TEST(DocumentDialog, TheChosenFileFillsTheFormAndTheButtonsSetTheAnswer)
{
    QString start;
    // The chooser takes the place of the system's file dialog and notes the folder it is asked to
    // start from, which is the root when no file has been picked yet. It is shared by all document
    // dialogs and captures a local, so it is removed right after the click.
    TfrmOpen_document::SetFileChooser([&](QWidget *, const QString &from) {
        start = from;
        return QStringLiteral("/docs/my.docs.doc");
    });
    TfrmOpen_document dialog;
    EXPECT_TRUE(dialog.labFilename->text().isEmpty());
    EXPECT_EQ(dialog.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.edPassword->maxLength(), 20);
    dialog.sbOpen->click();
    TfrmOpen_document::SetFileChooser({});
    EXPECT_EQ(start, QDir::rootPath());
    EXPECT_EQ(dialog.labFilename->text(), QDir::toNativeSeparators("/docs/my.docs.doc"));
    EXPECT_EQ(dialog.edTitle->text(), "my");
    dialog.bcmdSave->click();
    EXPECT_EQ(dialog.DocumentAccepted, 1);
    // Closing sets the answer back to 0 even after a save had set it to 1, so the last button
    // clicked decides.
    dialog.bcmdClose->click();
    EXPECT_EQ(dialog.DocumentAccepted, 0);
}

TEST(AttachedFiles, OnlyFilesInsideTheirFolderOpenAndNeverAProgram)
{
    QTemporaryDir root;
    QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath("docs/sub") && dir.mkpath("docs2") && dir.mkpath("other"));
    const auto write = [&](const QString &relative) {
        QFile f(dir.filePath(relative));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    for (const char *name : {"docs/plan.pdf", "docs/sub/photo.jpg", "docs/setup.exe", "docs/run.sh",
                             "docs/start.desktop", "docs/tool", "docs2/b.pdf", "other/c.pdf"})
        write(name);
    // This file has no extension, so only the execute permission marks it as a program. It checks
    // that the refusal does not depend on the name alone.
    QFile(dir.filePath("docs/tool")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // The link lies inside docs but points to the folder other. The path docs/link/c.pdf therefore
    // looks inside while the real file is outside, and links have to be resolved before the
    // folders are compared.
    ASSERT_TRUE(QFile::link(dir.filePath("other"), dir.filePath("docs/link")));
    const QString docs = dir.filePath("docs");

    QStringList opened;
    // Takes the place of the desktop's opener so that nothing is really launched, and records each
    // path that gets that far. A refused file must not reach it at all, which is why the count is
    // checked along with the result.
    SetAttachedFileOpener([&](const QString &path) {
        opened << path;
        return true;
    });
    struct Case
    {
        QString relative;
        bool opens;
    };
    // docs2 is there because its name starts with "docs": comparing the paths as plain text
    // without the separator would take it for the allowed folder. The last two cases are a missing
    // file and the allowed folder itself, neither of which opens.
    const Case cases[] = {
        {"docs/plan.pdf", true},     {"docs/sub/photo.jpg", true}, {"docs/../other/c.pdf", false},
        {"docs2/b.pdf", false},      {"other/c.pdf", false},       {"docs/link/c.pdf", false},
        {"docs/setup.exe", false},   {"docs/run.sh", false},       {"docs/start.desktop", false},
        {"docs/tool", false},        {"docs/missing.pdf", false},  {"docs", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.relative.toStdString());
        opened.clear();
        EXPECT_EQ(OpenAttachedFile(dir.filePath(c.relative), {docs}), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    }
    SetAttachedFileOpener({});
    // The ending is compared without regard to case, and the name is enough: the path need not
    // exist on the machine running the test.
    EXPECT_TRUE(IsExecutableFile("C:\\DOCS\\SETUP.EXE"));
    EXPECT_FALSE(IsExecutableFile(dir.filePath("docs/plan.pdf")));
}

// ---------------------------------------------------------------------------------------
// Document passwords

class DocumentPasswordTest : public DatabaseTest
{
};

TEST_F(DocumentPasswordTest, AHashIsStoredAndAnOldClearValueOpensOnceAndIsReplaced)
{
    // An empty password is stored as an empty value, not as the hash of an empty text. The check
    // further down relies on this, since an empty stored value means the document has no password.
    EXPECT_TRUE(StoredDocumentPassword(QString()).isEmpty());
    const QString hash = StoredDocumentPassword(K("비밀12345678901234567"));
    EXPECT_FALSE(hash.contains(K("비밀")));
    // The whole hash fits the document table's column.
    Exec("INSERT INTO PIC (OID, ADDROID, TITLE, PASSWD) VALUES ('p1', 'a1', 'doc', ?)", {hash});
    // The hash is read back from the table and the cases use this copy. A column too short for it
    // would show as a difference here or as a password that no longer opens.
    const QString stored = Scalar("SELECT PASSWD FROM PIC WHERE OID = 'p1'").toString();
    EXPECT_EQ(stored, hash);

    struct Case
    {
        QString typed;
        QString stored;
        bool opens;
        bool replaced;
    };
    // A stored hash opens only with the exact password and needs no replacement. A stored value
    // that is not a hash is compared as it stands, so a trailing space or a different case fails;
    // on a match it opens and asks to be replaced. With nothing stored, any text opens and nothing
    // is replaced.
    const Case cases[] = {
        {K("비밀12345678901234567"), stored, true, false},
        {K("비밀12345678901234568"), stored, false, false},
        {QString(), stored, false, false},
        {"1234", "1234", true, true},
        {"1234 ", "1234", false, false},
        {"abc", "ABC", false, false},
        {"anything", QString(), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " / " + c.stored.left(8).toStdString());
        // Starts with text in it on purpose: the function must clear it whenever there is nothing
        // to replace, including when the password is wrong. Otherwise a caller that saves any
        // non-empty replacement would overwrite the stored password.
        QString replacement = "left over";
        EXPECT_EQ(DocumentPasswordOpens(c.typed, c.stored, &replacement), c.opens);
        EXPECT_EQ(!replacement.isEmpty(), c.replaced);
        if (c.replaced) {
            EXPECT_TRUE(VerifyPassword(c.typed, replacement));
            // The replacement has to work as the new stored value with the same typed password.
            // The last argument may be left out when the caller only wants to know whether the
            // document opens.
            EXPECT_TRUE(DocumentPasswordOpens(c.typed, replacement));
        }
    }
}

} // namespace
