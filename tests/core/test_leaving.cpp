// Typed, unsaved work at every way the program ends, through the real main window: its close
// (the "x", answered "종료"), the end of the desktop session (logout) and SIGTERM to the program
// in a process of its own. The rows are read back from the database afterwards.
#include "contacts/Uneditdata.h"
#include "contacts/Unlistdata.h"
#include "core/app/Unstartup.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/platform/QuitSignals.h"
#include "core/settings/Unsettings.h"
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unlistwindow.h"
#include "core/text/Unrtf.h"
#include "core/ui/Undbedit.h"
#include "office/cash/Uncashitem.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Ununsavedwork.h"
#include "core/settings/Unpathfunction.h"
#include "messaging/Unsmsmain.h"
#include "messaging/Unsmsservice.h"
#include "office/Unofficetools.h"
#include "office/cash/Uncash.h"
#include "office/cash/Uncashedit.h"
#include "office/richtext/Unrichedit.h"
#include "office/schedule/Undaily.h"
#include "office/schedule/Undaycalendar.h"
#include "office/worklog/Undailydoc.h"
#include "telephony/Untelephony.h"
#include "telephony/calllog/Uneditcti.h"
#include "telephony/calllog/Unctilogwin.h"

#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolBar>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <csignal>
#include <functional>

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Korean text arrives through the input method, as the commit of composed syllables.
void TypeKorean(QWidget *widget, const QString &text)
{
    widget->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// The message windows: the one of the main window's panel, the one of the "SMS" tool button
// (modal over the main window), one with recipients and nothing written, and both at once.
enum class Kind { DayMemo, WorkLog, Contact, NamelessContact, CashEntry, CallNote, CallLogNote, Message, MessageDialog, EmptyMessage, TwoMessages };
enum class Way { MainClose, Logout, Term };

const char *KindName(Kind kind)
{
    switch (kind) {
    case Kind::DayMemo:
        return "DayMemo";
    case Kind::WorkLog:
        return "WorkLog";
    case Kind::Contact:
        return "Contact";
    case Kind::NamelessContact:
        return "NamelessContact";
    case Kind::CashEntry:
        return "CashEntry";
    case Kind::CallNote:
        return "CallNote";
    case Kind::CallLogNote:
        return "CallLogNote";
    case Kind::Message:
        return "Message";
    case Kind::MessageDialog:
        return "MessageDialog";
    case Kind::EmptyMessage:
        return "EmptyMessage";
    case Kind::TwoMessages:
        return "TwoMessages";
    }
    return "";
}

// How many windows of the kind hold typed work.
int WindowsOf(Kind kind)
{
    return kind == Kind::TwoMessages ? 2 : kind == Kind::EmptyMessage ? 0 : 1;
}

// What each window gets typed into it; the rows are looked for by it.
const char kMemoText[] = "거래처 김 부장 회신 call back";
const char kWorkText[] = "오늘 한 일: 견적서 발송";
const char kContactName[] = "홍길동똠";
const char kNamelessPhone[] = "010-2468-1357";
const char kCashItem[] = "퇴근 전 매출";
const char kCallNote[] = "내일 다시 전화 드리기로 함";
const char kCallContact[] = "call-note-contact";
const char kMessageText[] = "내일 오전 10시 미팅이 2시로 변경되었습니다";
const char kMessageTitle[] = "미팅 변경";
const char kSecondText[] = "견적서 보내드렸습니다. 확인 부탁드립니다";
const char kSecondTitle[] = "견적서";
const char kRecipientTyped[] = "010-2345-6789";
const char kRecipientDigits[] = "01023456789";

// Writes a message as a person does: the text and the title through the input method, the
// number typed and taken with "추가". Nothing is written with `textToo` false.
void WriteMessage(TfrmSmsMain *w, const char *text, const char *title, bool textToo = true)
{
    if (textToo) {
        QTest::mouseClick(w->mmData->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        TypeKorean(w->mmData, U(text));
        QTest::mouseClick(w->edTitle, Qt::LeftButton);
        TypeKorean(w->edTitle, U(title));
    }
    w->edTel->setFocus();
    QTest::keyClicks(w->edTel, QString::fromLatin1(kRecipientTyped));
    QTest::mouseClick(w->sbAdd, Qt::LeftButton);
    EXPECT_EQ(w->lbTels->count(), 1);
    const auto *work = dynamic_cast<const TUnsavedWork *>(static_cast<const QWidget *>(w));
    EXPECT_EQ(work && work->HasUnsavedWork(), textToo);
}

// Opens the message window of the "SMS" tool button, which is modal: `inside` runs once it is up,
// with it; the click returns when the window is gone.
void InSmsDialog(TfrmAddrmain &main, const std::function<void(TfrmSmsMain *)> &inside)
{
    bool ran = false;
    QTimer::singleShot(0, &main, [&ran, inside] {
        auto *w = qobject_cast<TfrmSmsMain *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        ran = true;
        inside(w);
    });
    QTest::mouseClick(main.tbBase->widgetForAction(main.tbSms), Qt::LeftButton);
    EXPECT_TRUE(ran);
}

void RegisterWindows()
{
    RegisterMessagingSubsystem();
    RegisterContactBook();
    RegisterSchedule();
    RegisterOfficeTools();
}

// Opens the window of `kind` in the main window as a person does, types into it and then runs
// `whileOpen`: for the dialogs (the contact editor, the cash entry, the message window of the
// tool button) while they are up, since they are modal and the program ends under them; it gets
// the dialog then.
void TypeInto(TfrmAddrmain &main, Kind kind, const std::function<void(QWidget *)> &whileOpen)
{
    switch (kind) {
    case Kind::DayMemo: {
        main.OpenChildForm(listwindow::kSchedule);
        auto *w = dynamic_cast<TfrmDaily *>(main.OpenListWindow());
        ASSERT_TRUE(w);
        int row = 0;
        int column = 0;
        ASSERT_TRUE(w->sgCalender->CellOfDay(12, row, column));
        QTest::mouseClick(w->sgCalender, Qt::LeftButton, {}, w->sgCalender->CellRect(row, column).center());
        QTest::mouseClick(w->rdbMemo->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        TypeKorean(w->rdbMemo, U(kMemoText));
        ASSERT_TRUE(w->HasUnsavedWork());
        whileOpen(nullptr);
        return;
    }
    case Kind::WorkLog: {
        main.OpenChildForm(listwindow::kWorkLog);
        auto *w = dynamic_cast<TfrmDailyDoc *>(main.OpenListWindow());
        ASSERT_TRUE(w);
        QTest::mouseClick(w->sbAppend, Qt::LeftButton);
        TypeKorean(w->rdbMemo, U(kWorkText));
        ASSERT_TRUE(w->HasUnsavedWork());
        whileOpen(nullptr);
        return;
    }
    case Kind::Contact:
    case Kind::NamelessContact: {
        main.OpenChildForm(listwindow::kContactList);
        auto *list = dynamic_cast<TfrmListdata *>(main.OpenListWindow());
        ASSERT_TRUE(list);
        bool ran = false;
        SetEditorRunner([&](TfrmEditdata &e) {
            ran = true;
            e.show();
            if (kind == Kind::NamelessContact)
                TypeKorean(e.dbePhone, QString::fromLatin1(kNamelessPhone));
            else
                TypeKorean(e.dbeName, U(kContactName));
            EXPECT_TRUE(e.HasUnsavedWork());
            whileOpen(&e);
        });
        list->sbAppendClick();
        SetEditorRunner({});
        EXPECT_TRUE(ran);
        return;
    }
    case Kind::CallNote: {
        // The note of a call typed on the record editor's call page of the contact it came from.
        RegisterTelephonySubsystem();
        main.OpenChildForm(listwindow::kContactList);
        auto *list = dynamic_cast<TfrmListdata *>(main.OpenListWindow());
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->fqrData->Locate(QStringLiteral("OID"), QString::fromLatin1(kCallContact)));
        bool ran = false;
        SetEditorRunner([&](TfrmEditdata &e) {
            ran = true;
            e.show();
            e.pcEdit->setCurrentWidget(e.tsCti);
            auto *page = e.tsCti->findChild<TEditCtiPage *>();
            ASSERT_TRUE(page);
            ASSERT_TRUE(QTest::qWaitFor([page] { return page->fqrCti->RecordCount() == 1; }, 5000));
            page->dbeDoc->setFocus();
            TypeKorean(page->dbeDoc, U(kCallNote));
            EXPECT_EQ(page->fqrCti->GetState(), SqlDataSet::State::Edit);
            whileOpen(&e);
        });
        list->sbEditClick();
        SetEditorRunner({});
        EXPECT_TRUE(ran);
        return;
    }
    case Kind::CallLogNote: {
        // The note of a call typed in the call log, on the newest call.
        RegisterTelephonySubsystem();
        main.OpenChildForm(listwindow::kCallLog);
        auto *log = dynamic_cast<TfrmCtiLog *>(main.OpenListWindow());
        ASSERT_TRUE(log);
        ASSERT_TRUE(QTest::qWaitFor([log] { return log->fqrLog->RecNo() >= 0; }, 5000));
        log->dbeDoc->setFocus();
        TypeKorean(log->dbeDoc, U(kCallNote));
        ASSERT_TRUE(log->HasUnsavedWork());
        whileOpen(nullptr);
        return;
    }
    case Kind::CashEntry: {
        main.OpenChildForm(listwindow::kCashBook);
        auto *book = dynamic_cast<TfrmCash *>(main.OpenListWindow());
        ASSERT_TRUE(book);
        bool ran = false;
        book->runEntryDialog = [&](TfrmCashEdit &d) {
            ran = true;
            d.show();
            TypeKorean(d.dbeItem, U(kCashItem));
            d.rxdbcInMoney->setFocus();
            QTest::keyClicks(d.rxdbcInMoney, QStringLiteral("15000"));
            EXPECT_TRUE(d.HasUnsavedWork());
            whileOpen(&d);
        };
        book->bcmdNewincomeClick();
        EXPECT_TRUE(ran);
        return;
    }
    case Kind::Message:
    case Kind::EmptyMessage:
    case Kind::TwoMessages: {
        main.OpenChildForm(kSmsListWindowTag);
        auto *w = dynamic_cast<TfrmSmsMain *>(main.OpenListWindow());
        ASSERT_TRUE(w);
        WriteMessage(w, kMessageText, kMessageTitle, kind != Kind::EmptyMessage);
        if (kind != Kind::TwoMessages) {
            whileOpen(nullptr);
            return;
        }
        InSmsDialog(main, [whileOpen](TfrmSmsMain *dialog) {
            WriteMessage(dialog, kSecondText, kSecondTitle);
            whileOpen(dialog);
        });
        return;
    }
    case Kind::MessageDialog:
        InSmsDialog(main, [whileOpen](TfrmSmsMain *dialog) {
            WriteMessage(dialog, kMessageText, kMessageTitle);
            whileOpen(dialog);
        });
        return;
    }
}

// The messages kept unsent, as the file in the user's folder holds them.
struct KeptMessage
{
    QString title;
    QString text;
    QStringList numbers;
};

QList<KeptMessage> KeptMessages()
{
    QList<KeptMessage> kept;
    QFile file(GetExeRelativePath(QStringLiteral(".\\system\\smsdraft.json")));
    if (!file.open(QIODevice::ReadOnly))
        return kept;
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
    const QJsonArray drafts = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("drafts")).toArray();
    for (const QJsonValue &v : drafts) {
        const QJsonObject o = v.toObject();
        KeptMessage m{o.value(QStringLiteral("title")).toString(), o.value(QStringLiteral("text")).toString(), {}};
        for (const QJsonValue &r : o.value(QStringLiteral("recipients")).toArray())
            m.numbers << r.toObject().value(QStringLiteral("number")).toString();
        kept.append(m);
    }
    return kept;
}

// Kept messages with all that was written: the text, the title and the recipient.
int KeptWhole()
{
    int whole = 0;
    for (const KeptMessage &m : KeptMessages())
        whole += ((m.text == U(kMessageText) && m.title == U(kMessageTitle))
                  || (m.text == U(kSecondText) && m.title == U(kSecondTitle)))
                         && m.numbers == QStringList{QString::fromLatin1(kRecipientDigits)}
                     ? 1
                     : 0;
    return whole;
}

QString PlainOfRtf(const QVariant &stored)
{
    QTextDocument doc;
    RtfToDocument(stored.typeId() == QMetaType::QByteArray ? QString::fromUtf8(stored.toByteArray()) : stored.toString(),
                  doc);
    return doc.toPlainText();
}

// What the window of `kind` needs in the database: a contact with one call, for a call's note.
void SeedFor(const QSqlDatabase &db, Kind kind, const UserSettings &user)
{
    if (kind != Kind::CallNote && kind != Kind::CallLogNote)
        return;
    QSqlQuery q(db);
    ASSERT_TRUE(ExecBound(q, QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, SEX) VALUES (?, ?, ?, ?, '')"),
                          {QString::fromLatin1(kCallContact), user.user_id, user.officeid, U("가나다")}))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(ExecBound(q,
                          QStringLiteral("INSERT INTO CTI (OID, SUBAL, GUBUN, NAME, OFFICE, TELNO, ADDROID, CSTIME, DOC) "
                                         "VALUES ('call-1', ?, ?, ?, '', '010-1234-5678', ?, CURRENT_TIMESTAMP, '')"),
                          {U("수신"), U("통화"), U("가나다"), QString::fromLatin1(kCallContact)}))
        << q.lastError().text().toStdString();
}

// How many rows hold what the window of `kind` got typed.
int SavedRows(const QSqlDatabase &db, Kind kind)
{
    int rows = 0;
    if (kind >= Kind::Message)
        return KeptWhole();
    {
        QSqlQuery q(db);
        switch (kind) {
        case Kind::DayMemo:
            q.exec(QStringLiteral("SELECT MEMO FROM DAILYMM"));
            while (q.next())
                rows += PlainOfRtf(q.value(0)).contains(U(kMemoText)) ? 1 : 0;
            break;
        case Kind::WorkLog:
            q.exec(QStringLiteral("SELECT WORKDOC FROM DAILYDOC"));
            while (q.next())
                rows += PlainOfRtf(q.value(0)).contains(U(kWorkText)) ? 1 : 0;
            break;
        case Kind::NamelessContact:
            q.prepare(QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE HPHONE CONTAINING '2468'"));
            if (q.exec() && q.next())
                rows = q.value(0).toInt();
            break;
        case Kind::Contact:
            q.prepare(QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE NAME = ?"));
            q.addBindValue(U(kContactName));
            if (q.exec() && q.next())
                rows = q.value(0).toInt();
            break;
        case Kind::CallNote:
        case Kind::CallLogNote:
            q.prepare(QStringLiteral("SELECT COUNT(*) FROM CTI WHERE DOC = ?"));
            q.addBindValue(U(kCallNote));
            if (q.exec() && q.next())
                rows = q.value(0).toInt();
            break;
        case Kind::CashEntry:
            q.prepare(QStringLiteral("SELECT COUNT(*) FROM CASH WHERE CASHITEM = ? AND INMONEY = 15000"));
            q.addBindValue(U(kCashItem));
            if (q.exec() && q.next())
                rows = q.value(0).toInt();
            break;
        default:
            break;
        }
        EXPECT_FALSE(q.lastError().isValid()) << q.lastError().text().toStdString();
    }
    return rows;
}

struct LeavingCase
{
    const char *what;
    Kind kind;
    Way way;
    SaveAnswer answer; // to the window's question, where it asks one
    int asks;          // questions asked at this way of ending
    int rows;          // rows with the typed text afterwards (kept messages)
    bool runs;         // the program goes on (the user kept the work)
};

std::ostream &operator<<(std::ostream &os, const LeavingCase &c)
{
    return os << c.what;
}

// The office user logged in, the windows registered; the exit question "종료 확인" is answered
// "종료" and the windows' questions with the case's answer.
template<class Case>
class LeavingTest : public DataModuleTest, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        LoadUserSettings(dm->UserSettings);
        SetUpOfficeUser(dm->UserSettings);
        RegisterWindows();
        answer = true;
        SetSaveAnswerer([this](const QString &text) {
            saveQuestions << text;
            return this->GetParam().answer;
        });
    }
    void TearDown() override
    {
        SetSaveAnswerer({});
        SetEditorRunner({});
        DataModuleTest::TearDown();
    }

    QStringList saveQuestions;
};

class Leaving : public LeavingTest<LeavingCase>
{
};

TEST_P(Leaving, TypedWorkIsAskedForOrSavedAtTheEnd)
{
    const LeavingCase &c = GetParam();
    ASSERT_NE(c.way, Way::Term);
    SeedFor(db, c.kind, dm->UserSettings);
    if (HasFatalFailure())
        return;
    TfrmAddrmain main;
    main.resize(1280, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The logged-in user as the login leaves it; the main window's show reads the settings file.
    SetUpOfficeUser(dm->UserSettings);
    bool running = true;
    int rows = -1;
    int unsaved = -1;
    TypeInto(main, c.kind, [&](QWidget *dialog) {
        if (c.way == Way::MainClose) {
            // The "x" beside the clock.
            QTest::mouseClick(main.sbClose, Qt::LeftButton);
            running = main.isVisible();
        } else {
            running = !main.QueryEndSession();
            if (!running)
                main.Dispatch(TfrmAddrmain::WM_ENDSESSION_MESSAGE, 1);
        }
        // Read while the window is still up: what the test does afterwards is no way of ending.
        rows = SavedRows(db, c.kind);
        unsaved = unsavedwork::Count();
        answer = false;
        SetSaveAnswerer({});
        // The program stays in the test: the message window of the tool button is closed as
        // its user would (what it holds is dropped at its question now).
        if (auto *sms = qobject_cast<TfrmSmsMain *>(dialog))
            sms->close();
    });
    EXPECT_EQ(running, c.runs);
    EXPECT_EQ(saveQuestions.size(), c.asks) << saveQuestions.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(rows, c.rows) << messages.join(QStringLiteral(" | ")).toStdString();
    // Kept, the work stays where it was typed, to be saved later by its own button.
    EXPECT_EQ(unsaved, c.runs ? WindowsOf(c.kind) : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Leaving,
    ::testing::Values(
        LeavingCase{"day memo, main window closed, saved", Kind::DayMemo, Way::MainClose, SaveAnswer::Save, true, 1, false},
        LeavingCase{"day memo, main window closed, dropped", Kind::DayMemo, Way::MainClose, SaveAnswer::Drop, true, 0, false},
        LeavingCase{"day memo, main window closed, kept", Kind::DayMemo, Way::MainClose, SaveAnswer::Keep, true, 0, true},
        LeavingCase{"day memo, logout, saved", Kind::DayMemo, Way::Logout, SaveAnswer::Save, true, 1, false},
        LeavingCase{"day memo, logout, kept", Kind::DayMemo, Way::Logout, SaveAnswer::Keep, true, 0, true},
        // The work log's own close saves a new entry without a question.
        LeavingCase{"work log, main window closed", Kind::WorkLog, Way::MainClose, SaveAnswer::Keep, false, 1, false},
        LeavingCase{"work log, logout", Kind::WorkLog, Way::Logout, SaveAnswer::Keep, false, 1, false},
        // The dialogs are modal: the main window's "x" cannot be reached while they are up.
        LeavingCase{"contact editor, logout, saved", Kind::Contact, Way::Logout, SaveAnswer::Save, true, 1, false},
        LeavingCase{"contact editor, logout, dropped", Kind::Contact, Way::Logout, SaveAnswer::Drop, true, 0, false},
        LeavingCase{"contact editor, logout, kept", Kind::Contact, Way::Logout, SaveAnswer::Keep, true, 0, true},
        // Refused by the save rules (no name), the contact is the user's to finish now: the end waits.
        LeavingCase{"contact without a name, logout, saved", Kind::NamelessContact, Way::Logout, SaveAnswer::Save, true, 0, true},
        // Asked once, with the editor's question, for the call's note alone.
        LeavingCase{"call note on the editor's call page, logout, saved", Kind::CallNote, Way::Logout, SaveAnswer::Save, true, 1, false},
        LeavingCase{"call note on the editor's call page, logout, dropped", Kind::CallNote, Way::Logout, SaveAnswer::Drop, true, 0, false},
        LeavingCase{"call log note, main window closed, saved", Kind::CallLogNote, Way::MainClose, SaveAnswer::Save, true, 1, false},
        LeavingCase{"call log note, main window closed, dropped", Kind::CallLogNote, Way::MainClose, SaveAnswer::Drop, true, 0, false},
        LeavingCase{"call log note, main window closed, kept", Kind::CallLogNote, Way::MainClose, SaveAnswer::Keep, true, 0, true},
        LeavingCase{"call log note, logout, saved", Kind::CallLogNote, Way::Logout, SaveAnswer::Save, true, 1, false},
        LeavingCase{"cash entry, logout, saved", Kind::CashEntry, Way::Logout, SaveAnswer::Save, true, 1, false},
        LeavingCase{"cash entry, logout, kept", Kind::CashEntry, Way::Logout, SaveAnswer::Keep, true, 0, true},
        // A message is never sent unasked: "yes" keeps it for the next start.
        LeavingCase{"message, main window closed, kept for later", Kind::Message, Way::MainClose, SaveAnswer::Save, 1, 1, false},
        LeavingCase{"message, main window closed, dropped", Kind::Message, Way::MainClose, SaveAnswer::Drop, 1, 0, false},
        LeavingCase{"message, main window closed, kept", Kind::Message, Way::MainClose, SaveAnswer::Keep, 1, 0, true},
        LeavingCase{"message, logout, kept for later", Kind::Message, Way::Logout, SaveAnswer::Save, 1, 1, false},
        LeavingCase{"message, logout, dropped", Kind::Message, Way::Logout, SaveAnswer::Drop, 1, 0, false},
        LeavingCase{"message, logout, kept", Kind::Message, Way::Logout, SaveAnswer::Keep, 1, 0, true},
        LeavingCase{"message window of the tool button, logout, kept for later", Kind::MessageDialog, Way::Logout, SaveAnswer::Save, 1, 1, false},
        LeavingCase{"message window of the tool button, logout, kept", Kind::MessageDialog, Way::Logout, SaveAnswer::Keep, 1, 0, true},
        // Recipients alone are not written work.
        LeavingCase{"recipients without a message, main window closed", Kind::EmptyMessage, Way::MainClose, SaveAnswer::Keep, 0, 0, false},
        LeavingCase{"recipients without a message, logout", Kind::EmptyMessage, Way::Logout, SaveAnswer::Keep, 0, 0, false},
        // Each window is asked, the one opened last first; the first kept stops the end.
        LeavingCase{"two message windows, logout, both kept for later", Kind::TwoMessages, Way::Logout, SaveAnswer::Save, 2, 2, false},
        LeavingCase{"two message windows, logout, kept", Kind::TwoMessages, Way::Logout, SaveAnswer::Keep, 1, 0, true}),
    NameFromWhat());

// --- Another window in the panel -----------------------------------------------------------

// The main window's panel holds one window: taking another there closes the message window,
// which asks as its own close does; a message kept in it keeps the panel.
struct PanelCase
{
    const char *what;
    SaveAnswer answer;
    bool switched; // the schedule took the panel
    int kept;      // messages kept for later
};

std::ostream &operator<<(std::ostream &os, const PanelCase &c)
{
    return os << c.what;
}

class LeavingThePanel : public LeavingTest<PanelCase>
{
};

TEST_P(LeavingThePanel, AnotherWindowInThePanelAsksForTheMessage)
{
    const PanelCase &c = GetParam();
    TfrmAddrmain main;
    main.resize(1280, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    SetUpOfficeUser(dm->UserSettings);
    main.OpenChildForm(kSmsListWindowTag);
    auto *w = dynamic_cast<TfrmSmsMain *>(main.OpenListWindow());
    ASSERT_TRUE(w);
    WriteMessage(w, kMessageText, kMessageTitle);
    QTest::mouseClick(main.tbBase->widgetForAction(main.tbDaily), Qt::LeftButton);
    EXPECT_EQ(saveQuestions.size(), 1);
    EXPECT_EQ(main.OpenListTag(), c.switched ? listwindow::kSchedule : kSmsListWindowTag);
    EXPECT_EQ(KeptWhole(), c.kept);
    SetSaveAnswerer({});
}

INSTANTIATE_TEST_SUITE_P(Answers, LeavingThePanel,
                         ::testing::Values(PanelCase{"kept for later", SaveAnswer::Save, true, 1},
                                           PanelCase{"dropped", SaveAnswer::Drop, true, 0},
                                           PanelCase{"message window kept", SaveAnswer::Keep, false, 0}),
                         NameFromWhat());

// --- SIGTERM ------------------------------------------------------------------------------

// The child: the program as its start-up builds it (quit signals on top of the database
// client's, the main window), the window typed into, then SIGTERM from the parent.
TEST(LeavingChild, TermWhileTyping)
{
    const QString marker = EnvOrEmpty("TARNWICK_CHILD_LEAVING_MARKER");
    if (marker.isEmpty())
        GTEST_SKIP() << "run by LeavingOnTerm.TypedWorkIsSaved";
    const Kind kind = Kind(EnvOrEmpty("TARNWICK_CHILD_LEAVING_KIND").toInt());
    TDm dm;
    dm.connectErrorNotice = [] {};
    platform::QuitSignals quitSignals;
    quitSignals.Install();
    QObject::connect(&quitSignals, &platform::QuitSignals::QuitRequested, [] { CloseProgramOnSignal(); });
    QObject::connect(&dm, &TDm::ConnectionLabelChanged, &quitSignals, [&quitSignals] { quitSignals.Install(); });
    ASSERT_TRUE(dm.ConnectDatabase(true)) << dm.LastConnectError.toStdString();
    LoadUserSettings(dm.UserSettings);
    SetUpOfficeUser(dm.UserSettings);
    RegisterWindows();
    // A question here would hold the end forever: every one fails the child.
    SetQuestionAnswerer([](const QString &text) {
        ADD_FAILURE() << "asked: " << text.toStdString();
        return false;
    });
    auto *main = new TfrmAddrmain();
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->resize(1280, 800);
    main->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
    SetUpOfficeUser(dm.UserSettings);
    const auto ready = [marker] {
        QFile file(marker + ".ready");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // Typed inside the main loop, as a person types; a dialog's own loop runs inside it (the
    // message window of the tool button runs its own already).
    QTimer::singleShot(0, main, [main, kind, ready] {
        TypeInto(*main, kind, [ready](QWidget *window) {
            ready();
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialog->exec();
        });
    });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(7); });
    const int code = QCoreApplication::exec();
    dm.DisconnectDatabase();
    SetQuestionAnswerer({});
    QFile closed(marker + ".closed");
    ASSERT_TRUE(closed.open(QIODevice::WriteOnly));
    closed.write(QByteArray::number(code));
}

class LeavingOnTerm : public DataModuleTest, public ::testing::WithParamInterface<Kind>
{
protected:
    // The next start, for the messages kept at the end: the main window stands, each kept
    // message is offered and, when `take`, comes back in a message window of its own, which is
    // read and closed as its user would. Returns what each window held.
    QList<KeptMessage> NextStart(bool take, QStringList &offers)
    {
        SetUpOfficeUser(dm->UserSettings);
        EXPECT_TRUE(SaveUserSettings(dm->UserSettings));
        RegisterWindows();
        SetQuestionAnswerer([&offers, take](const QString &text) {
            offers << text;
            return take;
        });
        // The kept message is offered with 예 / 아니요 / 취소 (take / drop / not now); a window's
        // own question at its close drops what it holds.
        SetSaveAnswerer([&offers, take](const QString &text) {
            if (!text.contains(QStringLiteral("보관한 메시지가 있습니다")))
                return SaveAnswer::Drop;
            offers << text;
            return take ? SaveAnswer::Save : SaveAnswer::Drop;
        });
        QList<KeptMessage> shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&shown] {
            auto *w = qobject_cast<TfrmSmsMain *>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            KeptMessage m{w->edTitle->text(), w->mmData->toPlainText(), {}};
            for (int i = 0; i < w->lbTels->count(); ++i)
                m.numbers << w->lbTels->item(i)->text().section(QLatin1Char(':'), 1);
            shown.append(m);
            w->close();
        });
        poll.start(50);
        {
            TfrmAddrmain main;
            main.resize(1280, 800);
            main.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 10000 && (!KeptMessages().isEmpty() || QApplication::activeModalWidget()))
                QTest::qWait(50);
            QTest::qWait(200);
        }
        SetSaveAnswerer({});
        return shown;
    }
};

TEST_P(LeavingOnTerm, TypedWorkIsSaved)
{
    const Kind kind = GetParam();
    SeedFor(db, kind, dm->UserSettings);
    if (HasFatalFailure())
        return;
    // The child opens the same program folder and database (the engine shares the file).
    QTemporaryDir dir;
    const QString marker = dir.path() + "/child";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_CHILD_LEAVING_MARKER"), marker);
    env.insert(QStringLiteral("TARNWICK_CHILD_LEAVING_KIND"), QString::number(int(kind)));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=LeavingChild.TermWhileTyping")});
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(marker + ".ready") && waited.elapsed() < 60000 && child.state() == QProcess::Running)
        QTest::qWait(50);
    ASSERT_TRUE(QFileInfo::exists(marker + ".ready")) << child.readAll().toStdString();
    ::kill(pid_t(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    QFile closed(marker + ".closed");
    ASSERT_TRUE(closed.open(QIODevice::ReadOnly)) << output.toStdString();
    EXPECT_EQ(closed.readAll(), "0") << "the child was not ended by the signal";
    EXPECT_EQ(SavedRows(db, kind), WindowsOf(kind)) << output.toStdString();
    if (kind < Kind::Message)
        return;
    // Kept, not sent: the next start offers each message back; taken, it is in the window
    // as it was written; declined, it is gone. Either way it leaves the file.
    const bool take = kind != Kind::MessageDialog;
    QStringList offers;
    const QList<KeptMessage> shown = NextStart(take, offers);
    EXPECT_EQ(offers.size(), WindowsOf(kind)) << offers.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(KeptMessages().isEmpty());
    ASSERT_EQ(shown.size(), take ? WindowsOf(kind) : 0);
    QStringList texts;
    for (const KeptMessage &m : shown) {
        texts << m.text;
        EXPECT_EQ(m.numbers, QStringList{QString::fromLatin1(kRecipientDigits)});
        EXPECT_EQ(m.title, m.text == U(kMessageText) ? U(kMessageTitle) : U(kSecondTitle));
    }
    texts.sort();
    if (kind == Kind::TwoMessages) {
        EXPECT_EQ(texts, (QStringList{U(kSecondText), U(kMessageText)}));
    } else if (take) {
        EXPECT_EQ(texts, QStringList{U(kMessageText)});
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, LeavingOnTerm,
                         ::testing::Values(Kind::DayMemo, Kind::WorkLog, Kind::Contact, Kind::CashEntry, Kind::CallNote, Kind::CallLogNote, Kind::Message,
                                           Kind::MessageDialog, Kind::TwoMessages),
                         [](const ::testing::TestParamInfo<Kind> &info) { return std::string(KindName(info.param)); });

} // namespace
