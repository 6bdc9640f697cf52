// Tests of the record editor on a real copy of the empty database: the road from the contact
// list into the editor and back, save and cancel with the name-or-company rule, copy as new,
// the duplicate checks, the resident number, the user-defined fields, and a picture of the
// data page with a Korean contact.
#include "contacts/Uneditdata.h"
#include "contacts/Ungetzip.h"
#include "contacts/Unlistdata.h"
#include "contacts/Unuserfield.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/picklists/Unconcerns.h"
#include "core/services/OpenWindows.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"
#include "core/shell/Unhandoff.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Undbedit.h"
#include "core/ui/Undialogrun.h"
#include "core/ui/Uneditorpage.h"
#include "core/ui/Unsubgrid.h"
#include "core/ui/Unviewmaninfo.h"
#include "core/users/Unconfig.h"
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unerror_clear.h"
#include "core/shell/Unlistwindow.h"
#include "core/services/Messaging.h"
#include "core/services/Printing.h"

#include "ContactFixture.h"
#include "DesktopFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QScreen>
#include <QRadioButton>

// The editor is placed on a screen of an office's size (1600 x 900), not the 800 x 600 of the
// bare offscreen platform: the test main reads this before it creates the application.
[[maybe_unused]] static const bool kOfficeScreen = qputenv("TARNWICK_TEST_SCREEN", "1600x900");

namespace {

// ---------------------------------------------------------------- rules without a window

struct ResidentCase
{
    // Read as Latin-1, so plain ASCII only. The table varies the separator: none, a dash or a
    // blank.
    const char *typed;
    const char *dashed;  // empty: nothing happens
    // "+" goes with an odd seventh digit and "-" with an even one, the same signs the SEX column
    // holds.
    const char *sex;
    const char *birthday; // empty: the calendar refuses it
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ResidentCase. Without it a failing case is printed as raw bytes instead of the number typed.
void PrintTo(const ResidentCase &c, std::ostream *os)
{
    *os << '"' << c.typed << '"';
}

// Derives from TestWithParam alone, so these cases run without a database or a window.
class ResidentNumbers : public ::testing::TestWithParam<ResidentCase>
{
};

// One case covers the whole result of ParseResidentNumber: accepted or not, the dashed form, the
// sex sign, the birthday text and its validity flag.
TEST_P(ResidentNumbers, DashedFormSexAndBirthday)
{
    const ResidentCase &c = GetParam();
    const auto r = ParseResidentNumber(QLatin1String(c.typed));
    // An empty dashed form marks input that must be refused as a whole. The return keeps the lines
    // below from reading an optional that holds nothing.
    if (QByteArray(c.dashed).isEmpty()) {
        EXPECT_FALSE(r.has_value());
        return;
    }
    // Fatal on purpose: every check after it dereferences r.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->dashed, QLatin1String(c.dashed));
    EXPECT_EQ(r->sex, QLatin1String(c.sex));
    EXPECT_EQ(r->birthday, QLatin1String(c.birthday));
    // A date the calendar refuses does not refuse the number. 751308-1234567 has month 13, so the
    // birthday is empty and the flag false, yet the dashed form and the sex are still delivered.
    EXPECT_EQ(r->birthdayValid, !QByteArray(c.birthday).isEmpty());
}

// The seventh digit selects the century: 1, 2, 5 and 6 give 19xx, 3, 4, 7 and 8 give 20xx, 9 and 0
// give 18xx. So 050308 with 3 becomes 2005-03-08 and 950308 with 9 becomes 1895-03-08. The last
// two cases have 12 and 14 digits, and neither yields a result.
INSTANTIATE_TEST_SUITE_P(Editor, ResidentNumbers,
                         ::testing::Values(ResidentCase{"7503081234567", "750308-1234567", "+", "1975-03-08"},
                                           ResidentCase{"750308-2234567", "750308-2234567", "-", "1975-03-08"},
                                           ResidentCase{"0503083234567", "050308-3234567", "+", "2005-03-08"},
                                           ResidentCase{"050308 4234567", "050308-4234567", "-", "2005-03-08"},
                                           ResidentCase{"8503085234567", "850308-5234567", "+", "1985-03-08"},
                                           ResidentCase{"8503086234567", "850308-6234567", "-", "1985-03-08"},
                                           ResidentCase{"0503087234567", "050308-7234567", "+", "2005-03-08"},
                                           ResidentCase{"0503088234567", "050308-8234567", "-", "2005-03-08"},
                                           ResidentCase{"9503089234567", "950308-9234567", "+", "1895-03-08"},
                                           ResidentCase{"9503080234567", "950308-0234567", "-", "1895-03-08"},
                                           ResidentCase{"751308-1234567", "751308-1234567", "+", ""},
                                           ResidentCase{"750308123456", "", "", ""},
                                           ResidentCase{"75030812345678", "", "", ""}),
                         [](const ::testing::TestParamInfo<ResidentCase> &info) {
                             // gtest demands unique names made of letters, digits and underscores,
                             // while the typed numbers contain dashes and a blank. That is why the
                             // text passes through ParamName together with the case's index.
                             return "Typed_" + ParamName(QString::fromLatin1(info.param.typed), info.index);
                         });

// The relations of a contact are one text with a CR LF after each line. A new relation goes in
// front, and one that is already there leaves the text exactly as it was.
TEST(EditorRules, ConcernLineMergedOnce)
{
    const QString crlf = QStringLiteral("\r\n");
    // The old lines keep their order behind the new one, and the result ends with CR LF so that
    // the next merge can simply add to it.
    EXPECT_EQ(MergeConcernLine(U("친구\r\n동창\r\n"), U("고객")), U("고객") + crlf + U("친구") + crlf + U("동창") + crlf);
    // The comparison ignores case, so GOLF counts as present. The text comes back unchanged, down
    // to the missing line end after its last line.
    EXPECT_EQ(MergeConcernLine(U("Golf\r\n동창"), QStringLiteral("GOLF")), U("Golf\r\n동창"));
    EXPECT_EQ(MergeConcernLine(QString(), U("고객")), U("고객") + crlf);
    // An empty relation must not put a blank line at the top.
    EXPECT_EQ(MergeConcernLine(U("친구\r\n"), QString()), U("친구\r\n"));
}

// The arguments are the main window, the desktop height, the editor width and the position
// setting: 0 left, 1 right, 2 centred.
TEST(EditorRules, WindowPlacement)
{
    const QRect main(100, 50, 1200, 800);
    // Left edge 100 + 4, top 50 + 8, height 800 - 15. The top and the height are the same in all
    // three positions; just the left edge moves.
    EXPECT_EQ(EditorGeometry(main, 1000, 800, 0), QRect(104, 58, 800, 785));
    // Right-aligned with 6 pixels to spare: 100 + 1200 - 800 - 6 = 494.
    EXPECT_EQ(EditorGeometry(main, 1000, 800, 1), QRect(100 + 1200 - 800 - 6, 58, 800, 785));
    // Centred on the main window: its middle is at 100 + 600 = 700, and half the editor's width is
    // taken off, which leaves 300.
    EXPECT_EQ(EditorGeometry(main, 1000, 800, 2), QRect(100 + 600 - 400, 58, 800, 785));
    // A main window lower than 740 pixels: the editor is 740 high, around the desktop's middle.
    EXPECT_EQ(EditorGeometry(QRect(0, 0, 1000, 700), 1000, 800, 2), QRect(100, 500 - 362, 800, 740));
}

// ---------------------------------------------------------------- with the contact list

class EditorTest : public ContactDatabaseTest
{
protected:
    // The base class goes first because the settings are written into the database it prepares.
    // They are in place before a test opens its list.
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        WriteUserInfo("list_starting_maxlist", "2000");
        WriteUserInfo("list_sort_mode", "1");
        // Questions are answered without a person: the text is recorded and the current value of
        // `answer` returned. A test may change `answer` between two steps, since it is read anew
        // at each question.
        SetQuestionAnswerer([this](const QString &q) {
            questions << q;
            return answer;
        });
    }
    // The hooks are global and hold lambdas that refer to this fixture or to a test's locals, so
    // each is emptied here even when a test stopped early at a fatal check.
    void TearDown() override
    {
        SetEditorRunner({});
        SetWebPageOpener({});
        DialogTestHook<TfrmViewManinfo>::Set({});
        DialogTestHook<TfrmUserfield>::Set({});
        SetQuestionAnswerer({});
        // The list works on the database of the base class and therefore has to be gone before
        // that is torn down.
        list.reset();
        ContactDatabaseTest::TearDown();
    }

    // The tests insert their rows before calling this, so that the new list finds them. The
    // fixture owns the list; the reference is good until TearDown or the next OpenList.
    TfrmListdata &OpenList()
    {
        list = std::make_unique<TfrmListdata>();
        list->resize(1280, 760);
        list->show();
        return *list;
    }

    // Runs the list's action with the editor driven by `drive` instead of a person.
    void WithEditor(void (TfrmListdata::*action)(), const std::function<void(TfrmEditdata &)> &drive)
    {
        // Tells whether the action really opened an editor. Without this flag an action that does
        // nothing would skip all checks in `drive` and the test would still pass.
        bool ran = false;
        SetEditorRunner([&](TfrmEditdata &e) {
            ran = true;
            // Shown and active, so that leaving a box is a real change of focus.
            e.show();
            e.activateWindow();
            // Qt delivers focus changes to the active window only. The boxes do their layout and
            // look-ups on leaving, so those checks depend on this wait.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
            drive(e);
        });
        (list.get()->*action)();
        EXPECT_TRUE(ran);
        // The runner refers to `ran` and `drive`, which end with this call, so it must not outlive
        // it.
        SetEditorRunner({});
    }

    // Typing as a user does: the box gets the focus and the text replaces what it held
    // (Korean text arrives through the input method, as committed syllables).
    static void Type(QLineEdit *edit, const QString &text)
    {
        // Taking the focus also makes the box typed into before lose it, which runs that box's
        // exit rules. The box typed into last stays unprocessed until something else gets the
        // focus, so tests often move the focus once more before checking.
        edit->setFocus();
        edit->selectAll();
        // The commit string replaces the selection, hence selectAll before it. For an empty box
        // the two steps amount to plain insertion.
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(edit, &event);
    }

    // Counts stored rows by SQL, past the list and its data set, so a new row still pending in the
    // editor is not included.
    int CountAddr() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDR")).toInt(); }
    QString Column(const QString &oid, const QString &column)
    {
        // A column name cannot be bound as a parameter and is put into the text; the OID is bound.
        // toString turns NULL into an empty string, so callers cannot tell NULL from ''.
        return Scalar(QStringLiteral("SELECT %1 FROM ADDR WHERE OID = ?").arg(column), {oid}).toString();
    }
    QStringList GridNames()
    {
        // Reads through the model of the view and so returns the names in the order of the grid's
        // rows, which may differ from what the table holds.
        QStringList names;
        const QAbstractItemModel *m = list->rdgData->model();
        // The column is looked up by its field name, so the tests do not depend on where the list
        // places it.
        int nameColumn = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (list->dsData->Columns().value(c).field == QLatin1String("NAME"))
                nameColumn = c;
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, nameColumn).data().toString();
        return names;
    }

    // Empty until OpenList. One test works with the main window's own list instead and leaves this
    // unset.
    std::unique_ptr<TfrmListdata> list;
    // The texts of the questions asked so far, in order. Tests compare the size before and after a
    // step to show that nothing was asked.
    QStringList questions;
    // The reply to the next question, yes by default.
    bool answer = true;
};

TEST_F(EditorTest, AddFromTheListSavesTheRowAndTheGridShowsIt)
{
    AddContact("240101:000000:000001", U("김영희"), U("가온무역"));
    OpenList();
    ASSERT_EQ(GridNames(), QStringList{U("김영희")});

    QString oid;
    WithEditor(&TfrmListdata::sbAppendClick, [&](TfrmEditdata &e) {
        // The editor works on the list's own data set, not on a copy, so the states below can be
        // read from either side. A fatal check inside the lambda leaves just the lambda; the test
        // itself goes on after WithEditor.
        ASSERT_EQ(e.ContactDataSet(), list->fqrData);
        EXPECT_EQ(e.SourceList, list.get());
        // The list's action has already begun the new row when the editor appears. While a row is
        // pending, the close button reads "취소" and no further row can be appended.
        EXPECT_EQ(list->fqrData->GetState(), SqlDataSet::State::Insert);
        EXPECT_EQ(e.bcmdClose->text(), U("취소(&X)"));
        EXPECT_FALSE(e.bcmdAppend->isEnabled());
        Type(e.dbeName, U("홍길동"));
        Type(e.dbeOffice, U("한빛상사"));
        Type(e.dbePhone, QStringLiteral("01012345678"));
        e.dbeName->setFocus(); // leaving the mobile box lays the number out
        e.bcmdSave->click();
        // A successful save posts the row. The data set returns to browsing and the button that
        // cancelled a moment ago now closes.
        EXPECT_EQ(list->fqrData->GetState(), SqlDataSet::State::Browse);
        EXPECT_EQ(e.bcmdClose->text(), U("닫기(&X)"));
        EXPECT_EQ(e.windowTitle(), U("홍길동  (한빛상사)"));
        // Taken while the new row is still the current one, because the checks after the editor
        // has closed need its key.
        oid = list->fqrData->AsString("OID");
        EXPECT_EQ(e.RecordTouched, 1);
    });
    ASSERT_FALSE(oid.isEmpty());
    EXPECT_EQ(Column(oid, "NAME"), U("홍길동"));
    EXPECT_EQ(Column(oid, "OFFICE"), U("한빛상사"));
    // The eleven digits typed were laid out when the box lost the focus: 01012345678 became
    // 010)1234-5678, and that form is what gets stored.
    EXPECT_EQ(Column(oid, "HPHONE"), QStringLiteral("010)1234-5678"));
    EXPECT_EQ(Column(oid, "USERID"), QStringLiteral("admin"));
    EXPECT_TRUE(GridNames().contains(U("홍길동")));
    EXPECT_TRUE(GridNames().contains(U("김영희")));
    // Both pointers to the open editor are empty again after it closes. OpenContactEditor allows
    // one editor at a time, so a leftover pointer would matter to the next opening.
    EXPECT_FALSE(frmEditdata);
    EXPECT_FALSE(Forms()->frmEditdata);
}

TEST_F(EditorTest, EditorOpensInsideTheScreenAtEveryPosition)
{
    AddContact("240101:000000:000001", U("김영희"), U("가온무역"));
    OpenList();
    const QRect available = list->screen()->availableGeometry();
    // Fatal because on a small screen the checks below would say nothing about an office PC. The
    // size comes from the environment variable set at the top, which has to be in place before the
    // application object exists.
    ASSERT_GE(available.width(), 1600) << "the test main did not make the office screen";
    // The list fills the screen as the maximised main window does.
    list->setGeometry(available);
    // Lets the new geometry take effect before the editor is placed relative to it.
    QApplication::processEvents();
    // The same three positions as in WindowPlacement, this time with real windows and their
    // frames.
    for (const int position : {0, 1, 2}) {
        Dm->UserSettings.form_edit_position = position;
        bool ran = false;
        // A runner of its own instead of WithEditor: the editor is opened by a real click on the
        // button, and its frame is measured right after it is shown.
        SetEditorRunner([&](TfrmEditdata &e) {
            ran = true;
            e.show();
            QApplication::processEvents();
            // The whole window, close button included, is on the screen.
            EXPECT_TRUE(available.contains(e.frameGeometry()))
                << "position " << position << ": " << e.frameGeometry().x() << "," << e.frameGeometry().y() << " "
                << e.frameGeometry().width() << "x" << e.frameGeometry().height();
            // Fitting on the screen must not be bought by squeezing the window below the width its
            // contents need.
            EXPECT_GE(e.width(), e.minimumSizeHint().width());
        });
        QTest::mouseClick(list->sbEdit, Qt::LeftButton);
        EXPECT_TRUE(ran) << "position " << position;
        SetEditorRunner({});
    }
}

TEST_F(EditorTest, OpenListShowsWhatTheDatabaseHoldsAfterAnEditAndARenamedCaption)
{
    AddContact("240101:000000:000001", U("김영희"), U("가온무역"));
    OpenList();
    ASSERT_EQ(list->edOffice->text(), U("가온무역"));

    // The editor saves a new company: the panel under the list shows it at once.
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        Type(e.dbeOffice, U("한빛상사"));
        e.bcmdSave->click();
    });
    // First the stored value, then the panel: if the second check fails alone, the save worked and
    // the refresh of the list did not.
    ASSERT_EQ(Column(QStringLiteral("240101:000000:000001"), "OFFICE"), U("한빛상사"));
    EXPECT_EQ(list->edOffice->text(), U("한빛상사"));

    // The list's own "환경설정" renames the caption of a column the list shows: the open
    // header follows.
    int column = -1;
    bool ran = false;
    DialogTestHook<TfrmConfig>::Set([&](TfrmConfig &dialog) {
        ran = true;
        dialog.pcPage->setCurrentWidget(dialog.tsField);
        SqlDataSet *titles = dialog.FieldTitles();
        // On failure this returns from the hook only. `column` then stays -1, and the check after
        // the click stops the test.
        ASSERT_TRUE(titles);
        const QList<DataSetModel::Column> &columns = list->dsData->Columns();
        // Searches the first column of the list that has a row among the titles. Locate also moves
        // the titles to that row, and the condition on `column` ends the loop at once, so the
        // cursor is still there when RecNo is read below.
        for (int i = 0; i < columns.size() && column < 0; ++i) {
            if (titles->Locate(QStringLiteral("FNAME"), columns[i].field))
                column = i;
        }
        ASSERT_GE(column, 0) << "no renamable column in the list";
        // Replaces the input box for the caption: the text is handed back through `entered`, and
        // true means that the user confirmed it.
        TfrmConfig::SetCaptionInput([](const QString &, QString &entered) {
            entered = U("거래처명");
            return true;
        });
        dialog.dgFieldDblClick(titles->RecNo());
        TfrmConfig::SetCaptionInput({});
        // The dialog is left by its cancel button, and the new caption still has to reach the
        // header: a renamed caption takes effect when it is entered.
        dialog.bcmdCancel->click();
    });
    QTest::mouseClick(list->sbConfig, Qt::LeftButton);
    DialogTestHook<TfrmConfig>::Set({});
    ASSERT_TRUE(ran);
    ASSERT_GE(column, 0);
    // Compares the beginning only, so text after the caption does not disturb the check.
    EXPECT_TRUE(list->dsData->headerData(column, Qt::Horizontal).toString().startsWith(U("거래처명")))
        << list->dsData->headerData(column, Qt::Horizontal).toString().toStdString();
}

TEST_F(EditorTest, BrokenRecordCleanUpTakesItsRowsOutOfTheOpenList)
{
    // An OID begins with its date: 240101 is 2024-01-01 and 240305 is 2024-03-05. The clean-up
    // below goes by the OID and the day, so it must hit the second contact alone.
    AddContact("240101:000000:000001", U("김영희"), U("가온무역"));
    AddContact("240305:101010:000001", U("홍길동"), U("한빛상사"));
    TfrmAddrmain main;
    // Comes before the main window is asked to open the contact list.
    RegisterContactBook();
    main.resize(1280, 800);
    main.show();
    main.OpenChildForm(listwindow::kContactList);
    // This list belongs to the main window, and the fixture's own `list` stays empty in this test.
    auto *open = dynamic_cast<TfrmListdata *>(main.OpenListWindow());
    ASSERT_TRUE(open);
    // Reads the data set behind the open list each time it is called, so one helper serves before
    // and after the clean-up. The names are sorted because their order in the list is of no
    // interest here.
    auto names = [open] {
        QStringList n;
        for (int r = 0; r < open->dsData->rowCount(); ++r)
            n << open->fqrData->ValueAt(r, open->fqrData->FieldIndex(QStringLiteral("NAME"))).toString();
        n.sort();
        return n;
    };
    ASSERT_EQ(names(), (QStringList{U("김영희"), U("홍길동")}));

    answer = true;
    // The dialog is filled in before its delete button is pressed: the table, the choice to go by
    // OID, and the day. `answer` is true, so a question on the way is confirmed.
    DialogTestHook<TfrmError_clear>::Set([](TfrmError_clear &dialog) {
        dialog.cbTable->setCurrentText(QStringLiteral("ADDR"));
        dialog.rbOid->setChecked(true);
        dialog.edDay->setText(QStringLiteral("2024-03-05"));
        dialog.bcmdDelete->click();
        dialog.bcmdClose->click();
    });
    main.OpenErrorClear();
    DialogTestHook<TfrmError_clear>::Set({});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDR")).toInt(), 1);
    // The same open list, not reopened, must have lost the row. A list still showing it would
    // offer a contact the table no longer has.
    EXPECT_EQ(names(), QStringList{U("김영희")});
    // The child windows are closed while the main window and the database still exist.
    main.CloseChildForms(-1);
}

TEST_F(EditorTest, SecondPcSavingTheSameFieldIsToldAndKeepsWhatItTyped)
{
    AddContact("240101:000000:000001", U("김영희"), U("가온무역"));
    const QString oid = QStringLiteral("240101:000000:000001");
    OpenList();
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        Type(e.dbeOffice, U("둘째 PC의 회사"));
        // Meanwhile the first PC saves the same field over its own connection.
        Exec(QStringLiteral("UPDATE ADDR SET OFFICE = ? WHERE OID = ?"), {U("첫째 PC의 회사"), oid});
        // What was said before does not count; the size checked below then belongs to this save
        // alone.
        messages.clear();
        e.bcmdSave->click();
        // The refused save must not have written anything, not even partly.
        EXPECT_EQ(Column(oid, "OFFICE"), U("첫째 PC의 회사")); // the first save stands
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(U("다른 사용자가 이 자료를 먼저 수정했습니다"))) << messages[0].toStdString();
        // The typed value is still in the box, waiting for the user's decision.
        EXPECT_EQ(e.dbeOffice->text(), U("둘째 PC의 회사"));
        // The edit is still pending after the refusal, which the button shows by offering to
        // cancel rather than to close.
        EXPECT_EQ(e.bcmdClose->text(), U("취소(&X)"));
        // Saving again, knowingly, stores it.
        e.bcmdSave->click();
        EXPECT_EQ(Column(oid, "OFFICE"), U("둘째 PC의 회사"));
        // Still one message: the second save goes through without repeating the warning.
        EXPECT_EQ(messages.size(), 1);
    });
}

TEST_F(EditorTest, EditChangesTheCurrentRowAndCloseCancelsFirst)
{
    AddContact("240101:000000:000001", U("김영희"), U("가온무역"));
    OpenList();
    // A link left by an incoming call. It is planted before the editor opens so that the cancel
    // inside has something to clear.
    Dm->PendingCallerLink = {QStringLiteral("x"), QStringLiteral("0212345678")};
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        EXPECT_EQ(e.dbeName->text(), U("김영희"));
        Type(e.dbeOffice, U("새회사"));
        // Nobody asked for the edit explicitly: typing into a box moves the data set from browsing
        // to editing.
        EXPECT_EQ(list->fqrData->GetState(), SqlDataSet::State::Edit);
        // The close button first only cancels and stays, then closes.
        e.bcmdClose->click();
        EXPECT_EQ(list->fqrData->GetState(), SqlDataSet::State::Browse);
        // Cancelling puts the stored value back into the box, so the later save of another field
        // cannot carry the rejected text along.
        EXPECT_EQ(e.dbeOffice->text(), U("가온무역"));
        EXPECT_EQ(e.bcmdClose->text(), U("닫기(&X)"));
        EXPECT_TRUE(Dm->PendingCallerLink.TELNO.isEmpty()) << "a cancel clears the pending call link";
        Type(e.dbeDuty, U("과장"));
        e.bcmdSave->click();
    });
    // Just the change made after the cancel reached the table.
    EXPECT_EQ(Column("240101:000000:000001", "OFFICE"), U("가온무역"));
    EXPECT_EQ(Column("240101:000000:000001", "DUTY"), U("과장"));
}

TEST_F(EditorTest, DeleteAsksAndANewRowIsOnlyDropped)
{
    AddContact("240101:000000:000001", U("김영희"), U("가온무역"));
    AddContact("240101:000000:000002", U("이순신"), U("나"));
    OpenList();
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        e.bcmdAppendClick();
        Type(e.dbeName, U("새사람"));
        e.bcmdDeleteClick(); // the new row is dropped, nothing deleted
        EXPECT_EQ(e.ContactDataSet()->GetState(), SqlDataSet::State::Browse);
        EXPECT_EQ(CountAddr(), 2);
        // Declined, the question leaves the row alone. The same call is made again further down
        // with the right and a yes, and only then deletes.
        answer = false;
        e.bcmdDeleteClick();
        EXPECT_EQ(CountAddr(), 2);
        // The right is checked inside the handler as well as by the state of the button, since the
        // test calls the handler directly.
        Dm->UserSettings.DELETEOK = 0;
        answer = true;
        const int asked = questions.size();
        e.bcmdDeleteClick(); // without the right: nothing, not even the question
        EXPECT_EQ(questions.size(), asked);
        EXPECT_EQ(CountAddr(), 2);
        Dm->UserSettings.DELETEOK = 1;
        // Remembered first: after the delete the data set stands on another row or on none.
        const QString shown = e.ContactDataSet()->AsString("OID");
        e.bcmdDeleteClick();
        EXPECT_EQ(CountAddr(), 1);
        // One row less is not enough; it has to be the row that was shown.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR WHERE OID = ?", {shown}).toInt(), 0);
    });
    EXPECT_EQ(questions.value(0), U("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구할수 없습니다."));
}

TEST_F(EditorTest, ClosingWithTypedInputAsksWhetherToSave)
{
    AddContact("240101:000000:000001", U("김영희"), U("가온무역"));
    OpenList();
    // The order matters: "no" runs first and expects the column still empty. After the "yes" round
    // the row holds a duty, and that expectation could no longer be met.
    for (const bool keep : {false, true}) {
        answer = keep;
        questions.clear();
        WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
            // The focus is still in the box when the window closes, so the closing must also catch
            // text that no exit rule has seen yet.
            Type(e.dbeDuty, keep ? U("부장") : U("대리"));
            // The runner closes the window like the title bar's button.
        });
        // One question for one closing, whichever answer is given.
        EXPECT_EQ(questions.size(), 1);
        EXPECT_EQ(list->fqrData->GetState(), SqlDataSet::State::Browse);
        EXPECT_EQ(Column("240101:000000:000001", "DUTY"), keep ? U("부장") : QString()) << keep;
    }
}

// The rule has to hold wherever a row can be posted, not just at the save button. Each path is
// tried twice: with a duty alone, which is refused and leaves the row pending, then with a company
// added, which is saved.
TEST_F(EditorTest, NameOrOfficeIsRequiredOnEveryPath)
{
    OpenList();
    const QString rule = U("둘(이름과 회사명)중에 하나는 반드시 입력되어야 합니다.");
    struct Path
    {
        const char *what;
        std::function<void(TfrmEditdata &)> save;
    };
    // The second path posts the data set directly, past the editor's buttons, so the rule cannot
    // live in a button handler alone. The last one relies on `answer` being true: closing then
    // means saving.
    const Path paths[] = {
        {"save button", [](TfrmEditdata &e) { e.bcmdSave->click(); }},
        {"dataset post", [](TfrmEditdata &e) { e.ContactDataSet()->Post(); }},
        {"group picker",
         [](TfrmEditdata &e) {
             // The group picker saves the contact as part of its work. Its runner presses save in
             // the picker and is removed right after.
             SetGroupChooserRunner([](TfrmConcerns &d) { d.bcmdSaveClick(); });
             e.sbConcernsClick();
             SetGroupChooserRunner({});
         }},
        {"closing and saving", [](TfrmEditdata &e) { e.reject(); }},
    };
    for (const Path &p : paths) {
        messages.clear();
        WithEditor(&TfrmListdata::sbAppendClick, [&](TfrmEditdata &e) {
            // Makes the row pending without giving it a name or a company.
            Type(e.dbeDuty, U("과장"));
            p.save(e);
            EXPECT_TRUE(messages.contains(rule)) << p.what;
            EXPECT_EQ(list->fqrData->GetState(), SqlDataSet::State::Insert) << p.what;
            // With a company alone the same path saves.
            Type(e.dbeOffice, U("한빛상사"));
            // Otherwise the message of the refused attempt would still be there and the next check
            // would fail.
            messages.clear();
            p.save(e);
            EXPECT_FALSE(messages.contains(rule)) << p.what;
            EXPECT_EQ(list->fqrData->GetState(), SqlDataSet::State::Browse) << p.what;
        });
        // Each path leaves one row without a name, and `&p - paths` is the index of the path: one
        // row after the first, four after the last.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR WHERE NAME = '' OR NAME IS NULL").toInt(),
                  int(&p - paths) + 1)
            << p.what;
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR WHERE OFFICE = ?", {U("한빛상사")}).toInt(), 4);
    EXPECT_EQ(CountAddr(), 4);
}

TEST_F(EditorTest, CopyAsNewCarriesTheSeventeenCompanyColumns)
{
    const QStringList &columns = ContactCopyColumns();
    // The INSERT below is built with 17 placeholders, so a change to the column list has to be
    // followed there.
    ASSERT_EQ(columns.size(), 17);
    QStringList assignments;
    // The key comes first, so the value of columns[i] is found at values[i + 1] from here on.
    QVariantList values{QStringLiteral("240101:000000:000001")};
    for (const QString &c : columns) {
        assignments << c;
        // Every column gets a value containing its own name. A column copied into the wrong place
        // is therefore noticed, not just a missing one.
        QString v = U("값") + c;
        if (c == QLatin1String("CONCERN2"))
            v = QString(40, QChar(0xAC00)); // 80 CP949 bytes: the whole column
        if (c == QLatin1String("PRN_ADR"))
            v = U("직장");
        // Digits instead of text, because the save rules lay out phone numbers. The running size
        // keeps them distinct: with 7 values so far the number is 0312345007.
        if (c == QLatin1String("TEL2") || c == QLatin1String("TEL3") || c == QLatin1String("FAX2"))
            v = QStringLiteral("0312345%1").arg(values.size(), 3, 10, QLatin1Char('0'));
        values << v;
    }
    // The columns named in the text itself are the person's own and must not be copied. They are
    // filled so that a copy taking too much shows up.
    Exec(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, HPHONE, TEL1, EMAIL, ADD11, %1) VALUES "
                        "(?, 'admin', 'HQ', '원본', '010)1111-2222', '02)333-4444', 'a@b.kr', '서울', %2)")
             .arg(assignments.join(", "), QStringList(17, "?").join(", ")),
         values);
    OpenList();
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        e.bcmdCopyClick();
        EXPECT_EQ(e.ContactDataSet()->GetState(), SqlDataSet::State::Insert);
        // The new row has the company but no name: the copy is meant for a colleague at the same
        // place.
        EXPECT_TRUE(e.dbeName->text().isEmpty());
        EXPECT_EQ(e.dbeOffice->text(), U("값OFFICE"));
        Type(e.dbeName, U("복사본"));
        e.bcmdSave->click();
    });
    const QString copy = Scalar("SELECT OID FROM ADDR WHERE NAME = ?", {U("복사본")}).toString();
    ASSERT_FALSE(copy.isEmpty());
    for (int i = 0; i < columns.size(); ++i) {
        // The expectation is what was stored in the original, except for the three numbers, which
        // go through the same layout function that the save uses.
        QString expected = values[i + 1].toString();
        if (columns[i] == QLatin1String("TEL2") || columns[i] == QLatin1String("TEL3") || columns[i] == QLatin1String("FAX2"))
            expected = FormatPhoneNumber(expected, 1); // the save rules lay numbers out
        EXPECT_EQ(Column(copy, columns[i]), expected) << columns[i].toStdString();
    }
    for (const char *own : {"HPHONE", "TEL1", "EMAIL", "ADD11", "JUMINNO"})
        EXPECT_TRUE(Column(copy, QLatin1String(own)).isEmpty()) << own;

    // The list's own copy action does the same.
    WithEditor(&TfrmListdata::sbCopyClick, [&](TfrmEditdata &e) {
        // A relation filling the column to its last byte must arrive uncut on this second way too.
        EXPECT_EQ(e.dbcConcern2->currentText(), QString(40, QChar(0xAC00)));
        Type(e.dbeName, U("두번째"));
        e.bcmdSave->click();
    });
    const QString second = Scalar("SELECT OID FROM ADDR WHERE NAME = ?", {U("두번째")}).toString();
    EXPECT_EQ(Column(second, "CONCERN2"), QString(40, QChar(0xAC00)));
    EXPECT_EQ(Column(second, "SEEKSTR"), U("값SEEKSTR"));
}

// ---------------------------------------------------------------- duplicate checks

struct DuplicateCase
{
    const char *name;
    // Goes into the SQL text as it stands, so it must be a real column of ADDR.
    const char *column;   // stored column
    const char *stored;   // its value in the existing row
    const char *control;  // object name of the editor's box
    const char *typed;
    // Holds the noun with its particle, 과 or 와, because the particle depends on the last syllable
    // and the message only inserts the word.
    const char *word;     // empty: no dialog
};

// Failures then name the case instead of dumping its pointers.
void PrintTo(const DuplicateCase &c, std::ostream *os)
{
    *os << c.name;
}

// EditorTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in Test a second time.
class DuplicateChecks : public EditorTest, public ::testing::WithParamInterface<DuplicateCase>
{
};

// The existing row gets one value, the same or a similar one is typed for a new contact, and the
// summary dialog must appear once or not at all. Several values contain an apostrophe, which would
// break SQL put together from text.
TEST_P(DuplicateChecks, NewContactRepeatingAStoredValue)
{
    const DuplicateCase &c = GetParam();
    AddContact("240101:000000:000001", U("O'Brien 기존"), U("기존회사"));
    // No WHERE is needed, as the table has this one row. The case for NAME replaces the name given
    // above.
    Exec(QStringLiteral("UPDATE ADDR SET %1 = ?").arg(QLatin1String(c.column)), {U(c.stored)});
    OpenList();
    QStringList shown;
    QString summaryName;
    // Records what the dialog says and answers with the choice that keeps the input. The list of
    // further matches is hidden because there is just one match.
    DialogTestHook<TfrmViewManinfo>::Set([&](TfrmViewManinfo &d) {
        shown << d.labMsg->text();
        summaryName = d.labName->text();
        EXPECT_TRUE(d.lbList->isHidden());
        d.bcmdOk->click();
    });
    WithEditor(&TfrmListdata::sbAppendClick, [&](TfrmEditdata &e) {
        // The box is found by its object name so that the table can name it. A renamed control
        // ends in the fatal check and not in a null pointer.
        auto *box = e.findChild<QLineEdit *>(QLatin1String(c.control));
        ASSERT_NE(box, nullptr) << c.control;
        Type(box, U(c.typed));
        e.bcmdSave->setFocus(); // leaving the box runs its check
        // Keeping the input means that the new row is still pending, although a duplicate was
        // found.
        EXPECT_EQ(e.ContactDataSet()->GetState(), SqlDataSet::State::Insert) << "choice 1 keeps the input";
    });
    // The cases without a dialog: a name differing in one letter, and a number of five digits,
    // which is too short to be looked up.
    if (QByteArray(c.word).isEmpty()) {
        EXPECT_TRUE(shown.isEmpty()) << c.name;
        return;
    }
    ASSERT_EQ(shown.size(), 1) << c.name;
    EXPECT_EQ(shown[0], U("입력하신 %1 동일한 자료가 이미 입력 되어 있습니다.").arg(U(c.word)));
    EXPECT_FALSE(summaryName.isEmpty());
}

// Numbers are compared in their laid-out form: 01012345678 finds the stored 010)1234-5678, and
// 010-1234-5678 in the home box finds the form with a leading blank. The resident number likewise
// gets its dash before the look-up.
INSTANTIATE_TEST_SUITE_P(
    Editor, DuplicateChecks,
    ::testing::Values(DuplicateCase{"name", "NAME", "O'Brien", "dbeName", "O'Brien", "이름과"},
                      DuplicateCase{"otherName", "NAME", "O'Brien", "dbeName", "O'Brian", ""},
                      DuplicateCase{"email", "EMAIL", "o'b@ex.kr", "dbeEmail", "o'b@ex.kr", "E-Mail과"},
                      DuplicateCase{"namecode", "NAMECODE", "A'17", "DBEdit2", "A'17", "관리번호와"},
                      DuplicateCase{"mobile", "HPHONE", "010)1234-5678", "dbePhone", "01012345678", "전화번호와"},
                      DuplicateCase{"homeByMobile", "TEL1", " 010)1234-5678", "dbeTel1", "010-1234-5678",
                                    "전화번호와"},
                      DuplicateCase{"shortNumber", "HPHONE", "12345", "dbePhone", "12345", ""},
                      DuplicateCase{"resident", "JUMINNO", "750308-1234567", "dbeNuminno", "7503081234567",
                                    "주민등록 번호와"}),
    [](const ::testing::TestParamInfo<DuplicateCase> &info) { return std::string(info.param.name); });

// Two of the three contacts share the name, so the dialog describes one of them and lists the
// other, which gives "외 1 명".
TEST_F(EditorTest, DuplicateChoicesDropOrListTheMatches)
{
    AddContact("240101:000000:000001", U("홍길동"), U("가"));
    AddContact("240101:000000:000002", U("홍길동"), U("나"), QStringLiteral("010)1111-2222"));
    AddContact("240101:000000:000003", U("이순신"), U("다"));
    OpenList();
    int others = -1;
    QString count;
    // 0 presses cancel, 2 goes to the matches. 2 has to be last because it changes what the list
    // shows, and the final check reads exactly that.
    for (const int choice : {0, 2}) {
        DialogTestHook<TfrmViewManinfo>::Set([&](TfrmViewManinfo &d) {
            others = d.lbList->count();
            count = d.labEtc->text();
            (choice == 0 ? d.bcmdCancel : d.bcmdMoveto)->click();
        });
        WithEditor(&TfrmListdata::sbAppendClick, [&](TfrmEditdata &e) {
            Type(e.dbeName, U("홍길동"));
            e.dbeOffice->setFocus();
            // Both choices give up the new row, so the count stays at 3 after each round.
            EXPECT_EQ(e.ContactDataSet()->GetState(), SqlDataSet::State::Browse) << "the new row is dropped";
        });
        EXPECT_EQ(others, 1);
        EXPECT_EQ(count, U("( 외 1 명 )"));
        EXPECT_EQ(CountAddr(), 3);
    }
    // "찾아 가기" left the list showing exactly the contacts of that name.
    EXPECT_EQ(GridNames(), (QStringList{U("홍길동"), U("홍길동")}));
}

// Two situations in which leaving a box must not search for duplicates, though the stored contact
// matches the name and the number typed.
TEST_F(EditorTest, NoLookupWhileACallIsRegisteredOrARowIsEdited)
{
    AddContact("240101:000000:000001", U("홍길동"), U("가"), QStringLiteral("010)1234-5678"));
    OpenList();
    int dialogs = 0;
    DialogTestHook<TfrmViewManinfo>::Set([&](TfrmViewManinfo &d) {
        ++dialogs;
        d.bcmdOk->click();
    });
    // A filled TELNO means that a call is being registered. For that time the look-ups are off and
    // phone numbers are left as they were typed.
    Dm->PendingCallerLink = {QStringLiteral("x"), QStringLiteral("01012345678")};
    WithEditor(&TfrmListdata::sbAppendClick, [&](TfrmEditdata &e) {
        Type(e.dbeName, U("홍길동"));
        Type(e.dbePhone, QStringLiteral("01012345678"));
        Type(e.dbeNuminno, QStringLiteral("7503082234567"));
        // Leaves the resident box, the last one typed into, so that its exit rule runs before the
        // checks.
        e.dbeOffice->setFocus();
        // The number stays as typed; the resident number is still laid out.
        EXPECT_EQ(e.dbePhone->text(), QStringLiteral("01012345678"));
        EXPECT_EQ(e.dbeNuminno->text(), QStringLiteral("750308-2234567"));
        EXPECT_EQ(e.dbeBirthday->text(), QStringLiteral("1975-03-08"));
        // Seventh digit 2: the box stands for "+" when ticked, so it must be clear.
        EXPECT_FALSE(e.cbSex->isChecked());
        // Ends the pending row here; otherwise closing the window would ask whether to save it.
        e.CancelEdit();
    });
    EXPECT_EQ(dialogs, 0);
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        Type(e.dbeName, U("홍길동"));
        Type(e.dbeTel2, QStringLiteral("0212345678"));
        e.dbeOffice->setFocus();
        // The area code is padded to four characters before the parenthesis: two blanks before 02,
        // where 010 would get one.
        EXPECT_EQ(e.dbeTel2->text(), QStringLiteral("  02)1234-5678")) << "an edited row only gets the layout";
        e.CancelEdit();
    });
    EXPECT_EQ(dialogs, 0);
}

// Month 13 is reported, but what can be used of the number is used: it stays in the box and the
// sex is still taken from it.
TEST_F(EditorTest, ImpossibleBirthdayInTheResidentNumberIsReported)
{
    AddContact("240101:000000:000001", U("홍길동"), U("가"));
    OpenList();
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        // A birthday known beforehand, to show that the unusable date neither replaces nor empties
        // it.
        Type(e.dbeBirthday, QStringLiteral("1970-01-01"));
        Type(e.dbeNuminno, QStringLiteral("751308-1234567"));
        e.dbeOffice->setFocus();
        EXPECT_EQ(e.dbeNuminno->text(), QStringLiteral("751308-1234567"));
        EXPECT_TRUE(e.cbSex->isChecked());
        EXPECT_EQ(e.dbeBirthday->text(), QStringLiteral("1970-01-01"));
        e.CancelEdit();
    });
    EXPECT_TRUE(messages.contains(U("주민등록 번호에 문제가 있습니다. 확인해 주세요 ! ")));
}

// ---------------------------------------------------------------- relations and marriage

TEST_F(EditorTest, ChosenRelationJoinsTheGroupsAndMarriageGatesTheWeddingDay)
{
    // The picklist rows exist before the editor opens, because the test then looks for one of them
    // in its box.
    Exec("INSERT INTO CONCERN1 (OID, USERID, OFFICEID, CONCERN1) VALUES ('c1', 'admin', 'HQ', ?)", {U("고객")});
    Exec("INSERT INTO CONCERN1 (OID, USERID, OFFICEID, CONCERN1) VALUES ('c2', 'admin', 'HQ', ?)", {U("친구")});
    AddContact("240101:000000:000001", U("홍길동"), U("가"));
    // The contact starts with one group and a wedding day, so both the merge and the clearing have
    // something to work on.
    Exec("UPDATE ADDR SET CONCERNS = ?, MARRYCHK = 'T', MARRYDAY = '2000-05-05'", {U("친구\r\n")});
    OpenList();
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        EXPECT_TRUE(e.dbeMarryday->isEnabled());
        const int index = e.dbcConcern1->findText(U("고객"));
        ASSERT_GE(index, 0);
        e.dbcConcern1->setCurrentIndex(index);
        // setCurrentIndex does not send `activated`, which Qt reserves for a choice made by the
        // user. The signal is therefore sent by hand.
        Q_EMIT e.dbcConcern1->activated(index);
        // The label shows the groups in one line, each followed by a full stop and a blank, with
        // the new one in front.
        EXPECT_EQ(e.labConcerns->text(), U("고객. 친구. "));
        // Taking the marriage tick away locks the wedding day and empties it at once, and the save
        // below stores the empty value.
        e.dcbMarrychk->click();
        EXPECT_FALSE(e.dbeMarryday->isEnabled());
        EXPECT_TRUE(e.dbeMarryday->text().isEmpty());
        e.bcmdSave->click();
    });
    EXPECT_EQ(Column("240101:000000:000001", "CONCERNS"), U("고객\r\n친구\r\n"));
    EXPECT_EQ(Column("240101:000000:000001", "MARRYCHK"), QStringLiteral("F"));
    EXPECT_TRUE(Column("240101:000000:000001", "MARRYDAY").isEmpty());
}

// ---------------------------------------------------------------- postal lookup

TEST_F(EditorTest, PostalLookupFillsTheAddressAndEnterSearchesShortLines)
{
    AddContact("240101:000000:000001", U("홍길동"), U("가"));
    OpenList();
    // Collects the search word of each look-up, so the end of the test can show which steps
    // searched and which did not.
    QStringList words;
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        // Answers in place of the dialog: the search word is noted, a row is put into the choice,
        // and `chosen` marks it as taken.
        e.RunZipDialog = [&](TfrmGetZip &d) {
            words << d.choice.searchWord;
            ZipRow row;
            row.zipcode = QStringLiteral("04524");
            row.newaddress = U("서울특별시 중구 세종대로 110 (태평로1가)");
            FillZipChoice(d.choice, row);
            d.choice.chosen = true;
        };
        // The home address is empty at this point, so the look-up starts with an empty word, the
        // first entry of `words`.
        e.sbAddrhomeClick();
        EXPECT_EQ(e.dbeZip1->text(), QStringLiteral("04524"));
        // The address is divided at the opening parenthesis: what comes before it, including its
        // blank, goes to the first line and the rest to the detail line.
        EXPECT_EQ(e.dbeAddr11->text(), U("서울특별시 중구 세종대로 110 "));
        EXPECT_EQ(e.dbeAddr12->text(), U(" (태평로1가)")) << "an empty detail line begins with one blank";
        EXPECT_EQ(e.ContactDataSet()->GetState(), SqlDataSet::State::Edit);

        // Enter in the office line: 18 bytes search, 19 only move on.
        Type(e.dbeAddr21, U("세종대로") + QStringLiteral("1234567890"));
        // Four Hangul syllables take 8 bytes in CP949, so ten digits make 18 and still search. One
        // digit more makes 19, and Enter then leaves the line as a finished address.
        QTest::keyClick(e.dbeAddr21, Qt::Key_Return);
        EXPECT_EQ(e.dbeZip2->text(), QStringLiteral("04524"));
        Type(e.dbeAddr21, U("세종대로") + QStringLiteral("12345678901"));
        QTest::keyClick(e.dbeAddr21, Qt::Key_Return);
        e.bcmdSave->click();
    });
    // Two look-ups for three attempts: the line of 19 bytes is missing here, and the table below
    // keeps it exactly as typed.
    EXPECT_EQ(words, (QStringList{QString(), U("세종대로") + QStringLiteral("1234567890")}));
    EXPECT_EQ(Column("240101:000000:000001", "ZIP1"), QStringLiteral("04524"));
    EXPECT_EQ(Column("240101:000000:000001", "ADD21"), U("세종대로") + QStringLiteral("12345678901"));
}

// ---------------------------------------------------------------- user-defined fields

TEST_F(EditorTest, UserFieldTitlesAndValuesWithApostrophes)
{
    // The titles are loaded before the list is opened, as its columns take their captions from
    // them.
    LoadFieldTitles();
    OpenList();
    int chosen = -1;
    DialogTestHook<TfrmUserfield>::Set([&](TfrmUserfield &d) {
        // The buttons count from 0, the columns from 1: button 2 is the third field, EXTSTR3,
        // whose values are filed under USERFLD2.
        d.rgFldnum->button(2)->click();
        EXPECT_EQ(d.ChosenField(), 2);
        d.edUsertitle->setText(QStringLiteral("A'B") + U("메모와")); // cut at 8 bytes
        // The limit counts bytes: A'B takes 3 and two syllables 4, together 7. The third syllable
        // would need bytes 8 and 9, so it is dropped whole and not cut in half.
        EXPECT_EQ(d.edUsertitle->text(), QStringLiteral("A'B") + U("메모"));
        // The exit handlers are called directly because setText moves no focus.
        d.edUsertitleExit();
        d.edUserdate0->setText(U("만기'일"));
        d.edUserdate0Exit();
        d.sbAppend1Click();
        d.sbSave1Click(); // nothing with an empty value
        // The refused save leaves the new row open, so the value can be filled in and saved below
        // without appending again.
        EXPECT_EQ(d.fqrUserfld->GetState(), SqlDataSet::State::Insert);
        d.dbeDoc->setText(QStringLiteral("Kim's"));
        d.sbSave1Click();
        EXPECT_EQ(d.fqrUserfld->GetState(), SqlDataSet::State::Browse);
        // Read while the dialog still exists; the check follows after the editor has closed.
        chosen = d.ChosenField();
        d.FormClose();
    });
    WithEditor(&TfrmListdata::sbAppendClick, [&](TfrmEditdata &e) {
        e.Label18Click();
        EXPECT_EQ(e.UserFieldsChanged, 1);
        EXPECT_EQ(e.labExtstr[2]->text(), QStringLiteral("A'B") + U("메모"));
        EXPECT_EQ(e.labExtdate0->text(), U("만기'일"));
        // The new value belongs to the chosen field alone: it appears in that field's box and not
        // in its neighbour's.
        EXPECT_GE(e.dbcUserfld[2]->findText(QStringLiteral("Kim's")), 0);
        EXPECT_LT(e.dbcUserfld[1]->findText(QStringLiteral("Kim's")), 0);
        e.CancelEdit();
    });
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(Scalar("SELECT FTITLE FROM ADDRINFO WHERE FNAME = 'EXTSTR3'").toString(), QStringLiteral("A'B") + U("메모"));
    EXPECT_EQ(Scalar("SELECT SORTNO FROM USERFLD WHERE DOC = ?", {QStringLiteral("Kim's")}).toString(), QStringLiteral("USERFLD2"));
    EXPECT_EQ(Scalar("SELECT OID FROM USERFLD WHERE DOC = ?", {QStringLiteral("Kim's")}).toString().right(7), QStringLiteral(":000000"));
    // The list's column of the field takes the new title.
    bool found = false;
    // The column is found by its field and must already begin with the new title, although the
    // list was open the whole time.
    for (const auto &c : list->dsData->Columns())
        found = found || (c.field == QLatin1String("EXTSTR3") && c.title.startsWith(QStringLiteral("A'B")));
    EXPECT_TRUE(found);
}

// ---------------------------------------------------------------- hand-offs

struct FakePrinting : PrintingService
{
    // One entry per printout, holding the row as the editor handed it over.
    QList<QHash<QString, QString>> details;
    // Reported as available so that the editor enables its print button.
    bool Available() const override { return true; }
    void PrintContactDetail(QWidget *, const QHash<QString, QString> &row) override { details << row; }
};

struct FakeMessaging : MessagingService
{
    // One entry per window opened. An empty inner list means that the window was opened without a
    // recipient.
    QList<QList<SmsRecipient>> windows;
    void OpenSmsWindow(QWidget *, const QList<SmsRecipient> &recipients) override { windows << recipients; }
};

TEST_F(EditorTest, PrintMessageHomePageAndMemoStamps)
{
    auto printing = std::make_unique<FakePrinting>();
    auto messaging = std::make_unique<FakeMessaging>();
    // Registering takes the ownership away, so plain pointers are kept for reading the results.
    // They are good until the services are unregistered below.
    FakePrinting *prints = printing.get();
    FakeMessaging *texts = messaging.get();
    RegisterPrinting(std::move(printing));
    RegisterMessaging(std::move(messaging));
    // A fixed clock makes the stamps in the memo predictable down to the second.
    SetMemoStampClock([] { return QDateTime(QDate(2024, 3, 8), QTime(9, 5, 7)); });
    AddContact("240101:000000:000001", U("홍길동"), U("한빛상사"), QStringLiteral("010)1234-5678"));
    OpenList();
    QStringList opened;
    SetWebPageOpener([&](const QString &url) {
        opened << url;
        return true;
    });
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        EXPECT_TRUE(e.bcmdPrint->isEnabled());
        e.bcmdPrint->click();
        e.sbSmsClick();
        e.dbePhone->setText(QStringLiteral("010123456")); // 9 characters: no recipient
        e.sbSmsClick();
        // Drops the number just shortened, so it cannot be saved together with the memo later.
        e.CancelEdit();

        for (const char *page : {"www.abc.kr", "www.hanbit.kr", "javascript:x()"}) {
            e.dbeHomepg->setText(QLatin1String(page));
            e.sbHomepageClick();
        }
        e.CancelEdit();

        // A stamp on a browsing row starts its edit; the time has seconds.
        e.dbmmMemo0->moveCursor(QTextCursor::End);
        e.nnTimeClick();
        EXPECT_EQ(e.ContactDataSet()->GetState(), SqlDataSet::State::Edit);
        e.nnDateClick();
        e.bcmdSave->click();
    });
    SetMemoStampClock({});
    // Copied before the services are unregistered: that gives up the fakes, and the pointers into
    // them with it.
    const auto details = prints->details;
    const auto windows = texts->windows;
    RegisterPrinting(nullptr);
    RegisterMessaging(nullptr);

    ASSERT_EQ(details.size(), 1);
    EXPECT_EQ(details[0].value("NAME"), U("홍길동"));
    EXPECT_EQ(details[0].value("OID"), QStringLiteral("240101:000000:000001"));
    // Both clicks opened a window. The short number merely left the second one without a
    // recipient.
    ASSERT_EQ(windows.size(), 2);
    ASSERT_EQ(windows[0].size(), 1);
    EXPECT_EQ(windows[0][0].name, U("홍길동"));
    EXPECT_EQ(windows[0][0].number, QStringLiteral("010)1234-5678"));
    EXPECT_TRUE(windows[1].isEmpty());
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://www.hanbit.kr")}) << "10 bytes open nothing";
    EXPECT_EQ(messages.size(), 1) << "the refused address is said";
    // Each stamp brings a blank on both sides, so two of them in a row have two blanks between
    // them.
    EXPECT_EQ(Column("240101:000000:000001", "MEMO"), QStringLiteral(" 09:05:07  2024-03-08 "));
}

// ---------------------------------------------------------------- map pages and e-mail

TEST_F(EditorTest, MapButtonsWriteTheEscapedPagesOfTheShownContact)
{
    // Name, company and address contain quotes, angle brackets and ampersands, which would break
    // the HTML pages if they were written as they are.
    AddContact("240101:000000:000001", U("O\"Brien <홍>"), U("한빛 & 상사"));
    Exec("UPDATE ADDR SET ADD11 = ?, ADD12 = ?, ADD21 = ?, ADD22 = ?",
         {U("서울 중구 세종대로 110"), U("<b>3층</b>"), U("부산 동구 중앙대로 10번지"), U("& 5층")});
    OpenList();
    QStringList pages;
    SetWebPageOpener([&](const QString &page) {
        pages << page;
        return true;
    });
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        EXPECT_TRUE(e.sbSeek_map->isEnabled());
        EXPECT_TRUE(e.sbSeek_map2->isEnabled());
        // The home address is opened first, then the office; the expectations below have the same
        // order.
        e.sbSeek_map->click();
        e.sbSeek_map2->click();
    });
    ASSERT_EQ(pages.size(), 2);
    // The file's CP949 text, in lines without their CR LF.
    auto lines = [](const QString &frame, const char *name) {
        // The frame page is what gets opened; the pages it refers to lie beside it in the same
        // folder.
        QFile f(QDir(QFileInfo(frame).absolutePath()).filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return FromCp949(f.readAll()).split(QStringLiteral("\r\n"));
    };
    // The home address appears with its detail line. The office address ends at 번지 here, while its
    // detail line still shows in the field table.
    const struct
    {
        const char *address; // the title strip: the address, escaped
        const char *seek;    // the map's search text before encoding
    } expected[] = {{"서울 중구 세종대로 110 &lt;b&gt;3층&lt;/b&gt;", "서울중구세종대로110<b>3층</b>"},
                    {"부산 동구 중앙대로 10번지", "부산동구중앙대로10번지"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages[i].endsWith(QLatin1String("map_frame.htm"))) << pages[i].toStdString();
        EXPECT_TRUE(lines(pages[i], "map_title.htm").contains(
            U("<font face=\"굴림\"><span style=\"font-size:10pt;\">%1</span></font>").arg(U(expected[i].address))));
        // The search text has no blanks and is percent-encoded, so angle brackets and Korean
        // letters pass through the address intact.
        const QString seek = QString::fromLatin1(QUrl::toPercentEncoding(U(expected[i].seek)));
        // The closing quote belongs to the check: without it, a search text with something added
        // at the end would pass too.
        EXPECT_TRUE(lines(pages[i], "map_frame.htm").join('\n').contains(QStringLiteral("?seekstr=") + seek + '"'));
        // The field table: the contact's own values, escaped, under the thirteen titles.
        const QString table = lines(pages[i], "map_dblist.htm").join('\n');
        for (const char *cell : {"O&quot;Brien &lt;홍&gt;", "한빛 &amp; 상사", "서울 중구 세종대로 110 &lt;b&gt;3층&lt;/b&gt;",
                                 "부산 동구 중앙대로 10번지 &amp; 5층", "주소(회)"})
            EXPECT_TRUE(table.contains(U(">%1</span>").arg(U(cell)))) << cell;
        EXPECT_EQ(table.count(QStringLiteral("<tr>")), 13);
    }
    // Each click writes into a folder of its own, so a second map does not overwrite the pages a
    // browser may still be loading from the first.
    EXPECT_NE(QFileInfo(pages[0]).absolutePath(), QFileInfo(pages[1]).absolutePath());
}

// The map button on a busy PC whose xdg-open gives up after 6 s: the editor goes on at once,
// and the user learns, with the page's path, that nothing opened it.
TEST_F(EditorTest, AMapPageTheOpenerGivesUpOnLateIsTold)
{
    AddContact("240101:000000:000001", U("홍길동"), U("가"));
    Exec("UPDATE ADDR SET ADD11 = ?", {U("서울 중구 세종대로 110")});
    OpenList();
    SlowOpener opener(folder->File("opener"), 6, 3);
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        e.sbSeek_map->click();
        // The click has to return while the opener is still running; waiting for it would freeze
        // the editor for those seconds.
        EXPECT_FALSE(opener.Ended()) << "the click waited for the opener";
        EXPECT_TRUE(e.isVisible());
        e.CancelEdit();
    });
    // Nothing may be reported yet, since the opener has not failed so far.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_TRUE(opener.WaitForEnd());
    const QString page = opener.Argument();
    EXPECT_TRUE(page.endsWith(QLatin1String("map_frame.htm"))) << page.toStdString();
    // The report comes through the event loop after the opener has ended, so events must run until
    // it arrives. By then the editor is closed, and the message must come all the same.
    ASSERT_TRUE(RunEventsUntil([&] { return !messages.isEmpty(); })) << "nobody was told";
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    // The path is shown with the separators of the platform, so that the user can open the page by
    // hand.
    EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(page))) << messages[0].toStdString();
}

TEST_F(EditorTest, EmailButtonOpensAMailtoAddressOnlyForAPlausibleAddress)
{
    AddContact("240101:000000:000001", U("홍길동"), U("가"));
    // An apostrophe and a plus sign are valid in an address and must reach the mail program
    // unchanged.
    Exec("UPDATE ADDR SET EMAIL = ?", {QStringLiteral("o'b+hong@ex.kr")});
    OpenList();
    QStringList opened;
    SetWebPageOpener([&](const QString &a) {
        opened << a;
        return true;
    });
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        EXPECT_TRUE(e.sbEmail->isEnabled());
        e.sbEmail->click();
        e.dbeEmail->setText(QStringLiteral("a@b.c")); // five characters: nothing, said nothing
        e.sbEmailClick();
        // In a mailto address a question mark begins further header fields, so this text would add
        // a hidden recipient. It is refused with a message.
        e.dbeEmail->setText(QStringLiteral("kim@ex.kr?bcc=spy@x.kr"));
        e.sbEmailClick();
        e.CancelEdit();
    });
    EXPECT_EQ(opened, QStringList{QStringLiteral("mailto:o'b+hong@ex.kr")});
    EXPECT_EQ(messages.size(), 1) << "the refused address is said";
}

// ---------------------------------------------------------------- opener and pages

TEST_F(EditorTest, CallPageGetsTheCommandBarsEmptyFrame)
{
    // A minimal page that records what it is given. The two other methods are there because a page
    // needs them.
    struct Page : TEditorPage
    {
        using TEditorPage::TEditorPage;
        QList<QWidget *> got;
        void EnterPage() override {}
        bool LeavePage() override { return true; }
        void AttachCommandBar(QWidget *panel, QWidget *bar) override { got = {panel, bar}; }
    };
    Page *page = nullptr;
    RegisterEditorPage(QStringLiteral("tsCti"), [&page](QWidget *owner) { return page = new Page(owner); });
    {
        // Built without a list: registered pages are created and handed the command bar while the
        // editor is constructed, so the checks can follow at once.
        TfrmEditdata e(nullptr, false);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->got.size(), 2);
        EXPECT_EQ(page->got[0], e.pnCti);
        EXPECT_EQ(page->got[1], e.pnCommand);
        EXPECT_EQ(e.pnCti->parentWidget(), e.pnCommand);
        EXPECT_TRUE(e.pnCti->isHidden()) << "the page decides whether it shows";
    }
    // The factory refers to the local `page` and must not stay registered after this test.
    RegisterEditorPage(QStringLiteral("tsCti"), nullptr);
}

TEST_F(EditorTest, OpenerShowsOneContactOnTheAskedPageAndOnlyOneEditor)
{
    AddContact("240101:000000:000001", U("홍길동"), U("가"));
    AddContact("240101:000000:000002", U("이순신"), U("나"));
    struct Page : TEditorPage
    {
        using TEditorPage::TEditorPage;
        // Set by the factory after construction, as the inherited constructor takes just the
        // owner.
        QStringList *log = nullptr;
        // Logs the contact's name to show that the data set already stands on the right contact
        // when the page is entered.
        void EnterPage() override { *log << QStringLiteral("enter ") + Contact()->AsString("NAME"); }
        bool LeavePage() override
        {
            *log << QStringLiteral("leave");
            return true;
        }
    };
    QStringList log;
    RegisterEditorPage(QStringLiteral("tsCash"), [&log](QWidget *owner) {
        auto *p = new Page(owner);
        p->log = &log;
        return p;
    });
    RegisterContactBook();
    ASSERT_TRUE(ContactEditorAvailable());
    // Starts as true so that the check further down fails if the inner call never happens.
    bool second = true;
    SetEditorRunner([&](TfrmEditdata &e) {
        EXPECT_EQ(e.pcEdit->currentWidget(), e.tsCash);
        EXPECT_FALSE(e.tsCti->isEnabled()) << "a page nobody registered takes no input";
        EXPECT_TRUE(e.tsCash->isEnabled());
        // Without a list the editor gets a data set with the asked contact alone, so there is
        // nothing to step to.
        EXPECT_EQ(e.ContactDataSet()->RecordCount(), 1);
        EXPECT_TRUE(e.bcmdAppend->isHidden()) << "record buttons only on the data page";
        // Tried from inside the open editor: the call must report false and leave the first editor
        // in place.
        second = OpenContactEditor(nullptr, QStringLiteral("240101:000000:000001"));
        EXPECT_EQ(frmEditdata, &e) << "the open editor stays";
    });
    // The result tells whether something was changed. Here the page was only looked at, so it is
    // false.
    EXPECT_FALSE(OpenContactEditor(nullptr, QStringLiteral("240101:000000:000002"), QStringLiteral("tsCash")));
    EXPECT_FALSE(second);
    // One pair for one editor: the refused second opening entered no page.
    EXPECT_EQ(log, (QStringList{QStringLiteral("enter ") + U("이순신"), QStringLiteral("leave")}));
    EXPECT_FALSE(frmEditdata);
    EXPECT_FALSE(OpenContactEditor(nullptr, QStringLiteral("no such contact")));

    // A change made there reaches the table, and the opener is told.
    SetEditorRunner([&](TfrmEditdata &e) {
        Type(e.dbeDuty, U("장군"));
        e.bcmdSave->click();
    });
    EXPECT_TRUE(OpenContactEditor(nullptr, QStringLiteral("240101:000000:000002")));
    EXPECT_EQ(Column("240101:000000:000002", "DUTY"), U("장군"));
    // The factory holds a reference to the local `log`, and the opener is global, so both are
    // taken out before the next test.
    RegisterEditorPage(QStringLiteral("tsCash"), nullptr);
    RegisterContactEditorOpener(nullptr);
}

// ---------------------------------------------------------------- picture

// A call's jumps: the list shows the caller only and the editor opens on it a moment later;
// an unknown caller becomes a new numbered row with the number where the look-up left it.
TEST_F(EditorTest, CallJumpsShowTheCallerOrANewRowAndOpenTheEditor)
{
    AddContact("240101:000000:000001", U("김영희"), U("가온무역"));
    AddContact("240101:000000:000002", U("박철수"), U("한빛상사"));
    OpenList();
    QStringList shown;
    SetEditorRunner([&](TfrmEditdata &e) {
        // The name and the two number columns in one string, so one comparison shows where the
        // number of the call ended up.
        shown << e.ContactDataSet()->AsString("NAME") + QLatin1Char('|') + e.ContactDataSet()->AsString("HPHONE")
                     + QLatin1Char('|') + e.ContactDataSet()->AsString("TEL2");
        e.bcmdClose->click(); // a new row is cancelled first
        e.bcmdClose->click();
    });

    list->ShowCustomerByOid(QStringLiteral("240101:000000:000002"));
    EXPECT_EQ(GridNames(), QStringList{U("박철수")});
    // The jump returns before the editor is open, so the event loop has to run until the runner
    // has been called.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 3000));
    EXPECT_EQ(shown.value(0), U("박철수||"));

    // A contact deleted meanwhile: nothing to open.
    list->ShowCustomerByOid(QStringLiteral("240101:000000:000099"));
    // Nothing signals that no editor will come, so the test waits a moment and then checks that
    // the count has not moved.
    QTest::qWait(300);
    EXPECT_EQ(shown.size(), 1);

    // A number the look-up put into TEL3 arrives in the TEL2 column of the new row. The names go
    // on counting from 0001 to 0003 although each row is cancelled. The call with six digits
    // leaves no pending link.
    const struct
    {
        const char *telno, *hphone, *tel3;
        const char *expected;
        bool pending;
    } calls[] = {
        {"01012345678", "01012345678", "", "미확인_0001|01012345678|", true},
        {"0212345678", "", "0212345678", "미확인_0002||0212345678", true},
        {"123456", "", "123456", "미확인_0003||123456", false},
    };
    for (const auto &c : calls) {
        shown.clear();
        // Cleared first, so that a link found afterwards comes from this call and not from the one
        // before.
        Dm->PendingCallerLink = PendingCallerLink();
        CurrentCallRecord call;
        call.TELNO = QString::fromUtf8(c.telno);
        CustomerSummary summary;
        summary.HPHONE = QString::fromUtf8(c.hphone);
        summary.TEL3 = QString::fromUtf8(c.tel3);
        list->NewCustomerFromCall(call, summary);
        EXPECT_EQ(Dm->PendingCallerLink.TELNO.isEmpty(), !c.pending) << c.telno;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 3000)) << c.telno;
        EXPECT_EQ(shown.value(0), U(c.expected));
    }
    // Every new row was cancelled in the editor.
    EXPECT_EQ(CountAddr(), 2);
    SetEditorRunner({});
}

// The data page's photo buttons act on the contact shown: dropping the photo asks first and
// empties PICTURE in the pending edit.
TEST_F(EditorTest, PhotoDropAsksAndEmptiesThePictureOfTheShownContact)
{
    AddContact("240101:000000:000001", U("김영희"), U("가온무역"));
    Exec(QStringLiteral("UPDATE ADDR SET PICTURE = 'kimyh_0001'"));
    OpenList();
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        EXPECT_TRUE(e.sbPicdel->isEnabled());
        // First a no, then a yes: the picture must survive the declined question.
        answer = false;
        e.sbPicdel->click();
        EXPECT_EQ(e.ContactDataSet()->AsString("PICTURE"), QStringLiteral("kimyh_0001"));
        answer = true;
        e.sbPicdel->click();
        EXPECT_FALSE(questions.isEmpty());
        // Empty in the pending edit only. The cancel below discards that, so the table still has
        // the name at the end.
        EXPECT_TRUE(e.ContactDataSet()->AsString("PICTURE").isEmpty());
        e.bcmdClose->click(); // cancels the pending edit
        e.bcmdClose->click();
    });
    EXPECT_EQ(Column("240101:000000:000001", "PICTURE"), QStringLiteral("kimyh_0001"));
}

// Adds nothing to the fixture; the picture test just gets a suite name of its own to be selected
// by.
class EditorScreenTest : public EditorTest
{
};

TEST_F(EditorScreenTest, DataPageWithAKoreanContactAndPhoto)
{
    // A photo in the photo folder under the contact's picture name.
    const QString photoFolder = GetExeRelativePath(Dm->DatabasePathSettings.photo_path);
    QDir().mkpath(photoFolder);
    QImage photo(120, 150, QImage::Format_RGB32);
    // A drawn picture instead of a photo file: a plain background with a disc around (60, 60),
    // whose squared radius of 600 gives about 24 pixels.
    photo.fill(QColor(70, 110, 160));
    for (int y = 30; y < 90; ++y)
        for (int x = 35; x < 85; ++x)
            if ((x - 60) * (x - 60) + (y - 60) * (y - 60) < 600)
                photo.setPixel(x, y, qRgb(240, 210, 180));
    // The file is called after the PICTURE column of the contact: 'hong' in the row below leads to
    // hong.JPG.
    ASSERT_TRUE(photo.save(JoinPath(photoFolder, QStringLiteral("hong.JPG")), "JPG"));
    Exec("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, BRANCH, DUTY, HPHONE, TEL1, TEL2, EMAIL, HPAGE, "
         "ZIP1, ADD11, ADD12, CONCERN1, CONCERN2, CONCERNS, BIRTHDAY, BIRTHCHK, SEX, PICTURE, JONCHING, PRN_ADR, "
         "EDATE, WDATE, MEMO) VALUES ('240101:000000:000001', 'admin', 'HQ', ?, ?, ?, ?, '010)1234-5678', "
         "'  02)555-1234', '  02)555-9876', 'hong@hanbit.co.kr', 'www.hanbit.co.kr', '04524', ?, ?, ?, ?, ?, "
         "'1975-03-08', '+', '+', 'hong', ?, ?, '2024-01-05', '2023-11-20', ?)",
         {U("홍길동"), U("한빛상사"), U("영업부"), U("과장"), U("서울특별시 중구 세종대로 110"), U("(태평로1가) 3층"),
          U("고객"), U("VIP"), U("고객\r\n골프모임\r\n"), U("귀하"), U("직장"), U("2024-01-05 방문 상담\n견적서 송부 예정")});
    LoadFieldTitles();
    OpenList();
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        e.show();
        // Gives the window time to be laid out and painted before it is captured.
        QTest::qWait(50);
        const QImage image = SaveScreenshot(&e, QStringLiteral("editdata.png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(e.pcEdit->currentWidget(), e.tsData);
        EXPECT_EQ(e.pcEdit->tabText(0), U("고객정보 "));
        EXPECT_EQ(e.windowTitle(), U("홍길동  (한빛상사)"));
        // Fields whose captions the user did not set show the columns' own names.
        EXPECT_EQ(e.labConcern->text(), U("『 관 계 』"));
        EXPECT_EQ(e.labOffice->text(), U("회사명"));
        EXPECT_EQ(e.labExtstr[0]->text(), U("1 번 항목"));
        EXPECT_EQ(e.dbeName->text(), U("홍길동"));
        EXPECT_EQ(e.dbePhone->text(), QStringLiteral("010)1234-5678"));
        EXPECT_EQ(e.dbeAddr11->text(), U("서울특별시 중구 세종대로 110"));
        EXPECT_EQ(e.dbcConcern1->currentText(), U("고객"));
        EXPECT_EQ(e.labConcerns->text(), U("고객. 골프모임. "));
        EXPECT_EQ(e.dbmmMemo0->toPlainText(), U("2024-01-05 방문 상담\n견적서 송부 예정"));
        EXPECT_EQ(e.DBText2->text(), QStringLiteral("2023-11-20"));
        EXPECT_TRUE(e.cbSex->isChecked());
        // The mailing address of the row is "직장", and button 2 of the group stands for it.
        EXPECT_EQ(e.dbrgPrn->checkedId(), 2);
        EXPECT_FALSE(e.imgPhoto->pixmap().isNull()) << "the contact's photo is shown";
        EXPECT_EQ(e.bcmdClose->text(), U("닫기(&X)"));
        // Filling the boxes fires their change signals, which must not be taken for typing.
        // Otherwise looking at a contact would begin an edit and closing would ask whether to
        // save.
        EXPECT_EQ(list->fqrData->GetState(), SqlDataSet::State::Browse) << "showing a contact changes nothing";
    });
}

} // namespace

// What a clerk sees on the editor's data page, by the rights of the login and by typing.
TEST_F(EditorTest, DeleteFollowsTheRightAndTheManagementNumberIsInCapitals)
{
    AddContact("240101:000000:000001", U("김영희"), U("가온무역"));
    OpenList();
    const struct
    {
        int deleteRight;
        bool deleteEnabled;
    } cases[] = {{1, true}, {0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.deleteRight);
        // Set before the editor opens, since the state of the button is checked right at the
        // opening.
        Dm->UserSettings.DELETEOK = c.deleteRight;
        WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
            EXPECT_EQ(e.bcmdDelete->isEnabled(), c.deleteEnabled);
            // Still off after an edit was saved (the buttons are set again then).
            Type(e.dbeOffice, U("가온상사"));
            e.bcmdSave->click();
            EXPECT_EQ(e.bcmdDelete->isEnabled(), c.deleteEnabled);
        });
    }
    // The right is given back before the part about the management number.
    Dm->UserSettings.DELETEOK = 1;
    // Typed, pasted or entered through the input method, the code is kept in capitals.
    WithEditor(&TfrmListdata::sbEditClick, [&](TfrmEditdata &e) {
        e.DBEdit2->setFocus();
        // Key by key here, through the input method in the next step: both ways of entering text
        // must end in capitals.
        QTest::keyClicks(e.DBEdit2, QStringLiteral("ab-12x"));
        EXPECT_EQ(e.DBEdit2->text(), QStringLiteral("AB-12X"));
        Type(e.DBEdit2, QStringLiteral("kr-7q"));
        EXPECT_EQ(e.DBEdit2->text(), QStringLiteral("KR-7Q"));
        e.bcmdSave->click();
    });
    // The stored value is in capitals too, so the conversion is more than a matter of display.
    EXPECT_EQ(Column("240101:000000:000001", "NAMECODE"), QStringLiteral("KR-7Q"));
}
