// Tests of the main window: the rights applied at start, one list window at a time in
// pnView, the start-up sequence, the tray, the window messages, the exit question and the
// connection label. The windows draw offscreen; list windows are small fakes registered
// for their tags, as the subsystems register theirs.
#include "core/services/OpenWindows.h"
#include "core/shell/Unhandoff.h"
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unupdatecheck.h"

#include "core/text/Uncodec.h"
#include "core/data/Undm.h"
#include "core/app/Unexit_program.h"
#include "core/shell/Unlistwindow.h"
#include "core/app/Unlogo.h"
#include "core/app/Unstartup.h"
#include "core/ui/Unmessage.h"
#include "core/users/Ungetkey.h"
#include "core/users/Unuseradmin.h"
#include "core/settings/Uninifile.h"
#include "core/services/Messaging.h"
#include "core/services/Telephony.h"

#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLCDNumber>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <memory>
#include <set>

namespace {

// Captions and messages in this file are UTF-8 literals, and this turns them into QString so that
// they compare equal to what the window shows.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Every call the main window makes into telephony, in order.
class RecordingTelephony : public TelephonyService
{
public:
    // The log belongs to the caller and must outlive the service. The main window still reports
    // SaveCallHistory and FreePhonesWindow while it is destroyed, so the service has to stay
    // registered until the window is gone.
    explicit RecordingTelephony(QStringList *log) : log_(log) {}
    void StartCti() override { log_->append("StartCti"); }
    void StopCti() override { log_->append("StopCti"); }
    void ArrangeCtiPanel() override { log_->append("ArrangeCtiPanel"); }
    void CtiStartedHook() override { log_->append("CtiStartedHook"); }
    void CtiShowHook() override { log_->append("CtiShowHook"); }
    void LoadCallHistory() override { log_->append("LoadCallHistory"); }
    void SaveCallHistory() override { log_->append("SaveCallHistory"); }
    void QueuePendingRecordings() override { log_->append("QueuePendingRecordings"); }
    void CancelLocalRecording() override { log_->append("CancelLocalRecording"); }
    void StopLocalRecording() override { log_->append("StopLocalRecording"); }
    void OpenPhonesWindow() override { log_->append("OpenPhonesWindow"); }
    void FreePhonesWindow() override { log_->append("FreePhonesWindow"); }

private:
    QStringList *log_;
};

// Feeds the start-up a stored automatic-send result and writes what the window does with it into
// the same log as the SMS window, so one list shows both.
class RecordingMessaging : public MessagingService
{
public:
    RecordingMessaging(int result, QStringList *log) : result_(result), log_(log) {}
    void LoadSmsSettings(SmsSettings &s) override
    {
        // Start from defaults and set just the two automatic-send fields, so a notice can come
        // from nothing else in the record.
        s = SmsSettings();
        s.last_auto_result = result_;
        s.last_auto_text = U("전송 실패");
    }
    void ShowAutoResultNotice(int code, const QString &text) override
    {
        log_->append(QStringLiteral("notice %1 %2").arg(code).arg(text));
    }
    void OpenSmsWindow(QWidget *, const QList<SmsRecipient> &recipients) override
    {
        // The number of recipients is enough here: opening without one reads "sms 0".
        log_->append(QStringLiteral("sms %1").arg(recipients.size()));
    }

private:
    int result_;
    QStringList *log_;
};

// A list window as the subsystems build them: frees itself when closed, counts what the
// main window does to it.
struct ListCounts
{
    // Keyed by list tag. Reading a tag that was never counted inserts 0, so a test may compare
    // against 0 without asking whether the entry exists.
    std::map<int, int> created, destroyed, refreshed;
};
// The fake windows are made by registered factories that receive just an owner, so they reach the
// counts through this pointer. They use it without a null check, destructor included, so it must
// stay set until the last fake is deleted.
ListCounts *g_counts = nullptr;

// QLabel gives the main window a real widget to place in its panel, and TListWindow gives it the
// refresh call, so both sides of the contract can be counted.
class FakeListWindow : public QLabel, public TListWindow
{
public:
    FakeListWindow(int tag, QWidget *owner) : QLabel(owner), tag_(tag)
    {
        // Closing posts a deferred delete and does not destroy the window at once. The destroyed
        // count therefore moves after ProcessDeferredDeletes has run, and tests can look at the
        // state in between.
        setAttribute(Qt::WA_DeleteOnClose);
        setText(QStringLiteral("list %1").arg(tag));
        ++g_counts->created[tag_];
    }
    ~FakeListWindow() override { ++g_counts->destroyed[tag_]; }
    void RefreshList() override { ++g_counts->refreshed[tag_]; }

protected:
    int tag_;
};

// The contact list also takes the open-window slot, and gives it back only while it
// still holds it.
class FakeContactList : public FakeListWindow, public ContactListWindow
{
public:
    explicit FakeContactList(QWidget *owner) : FakeListWindow(listwindow::kContactList, owner)
    {
        // The slot is taken during construction, so a new contact list holds it even when an older
        // list window is still waiting for its deletion.
        Forms()->frmListdata = this;
    }
    ~FakeContactList() override
    {
        // A replacement may have taken the slot while this window waited to be deleted. Clearing
        // it without the comparison would wipe the replacement's entry. Dm is tested first because
        // the window can be destroyed after the data module.
        if (Dm && Forms()->frmListdata == this)
            Forms()->frmListdata = nullptr;
    }
    void ShowCustomer(const CustomerSummary &) override {}
    void NewCustomerFromCall(const CurrentCallRecord &, const CustomerSummary &) override {}
};

// processEvents alone does not deliver deferred deletes when no event loop is running, so they are
// sent explicitly first, with a null receiver meaning all objects. The second call handles what
// those destructors posted.
void ProcessDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Gives a test a temporary program folder, a data module, recording services and fake list
// windows. A test first writes the ini file or sets the user's rights, then calls Show, because
// the window takes its settings while it starts.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::make_unique<TempProgramFolder>();
        // Sends user-scope ini settings to a temporary folder. What the window writes as its
        // registry on exit then stays off the real user profile, and the exit test can read it
        // back with the same format and scope.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, registryDir.path());
        dm = std::make_unique<TDm>();
        dm->connectErrorNotice = [] {};
        RegisterTelephony(std::make_unique<RecordingTelephony>(&calls));
        SetMessageSink([this](const QString &text) { messages.append(text); });
        // The answer is read when the question comes up, not here, so a test can set it after the
        // window is already open.
        SetQuestionAnswerer([this](const QString &text) {
            questions.append(text);
            return answer;
        });
        g_counts = &counts;
        // The factory returns a plain pointer. The widget is parented to the given owner and also
        // deletes itself on close, so nobody here keeps or frees it.
        RegisterListWindow(listwindow::kContactList, [](QWidget *owner) { return new FakeContactList(owner); });
        RegisterListWindow(listwindow::kCashBook,
                           [](QWidget *owner) { return new FakeListWindow(listwindow::kCashBook, owner); });
    }

    void TearDown() override
    {
        // The window goes first: its destructor still calls telephony, and its list windows still
        // touch g_counts and the open-window slot. Their pending deletes must run before the
        // services, the data module and the counts are taken away.
        window.reset();
        ProcessDeferredDeletes();
        RegisterListWindow(listwindow::kContactList, {});
        RegisterListWindow(listwindow::kCashBook, {});
        RegisterTelephony(nullptr);
        RegisterMessaging(nullptr);
        // The sink and the answerer capture this fixture and are held outside it, so they have to
        // be replaced before it is destroyed.
        SetMessageSink({});
        SetQuestionAnswerer({});
        dm.reset();
        g_counts = nullptr;
    }

    // The window as start-up makes it, shown, with FormShow done.
    TfrmAddrmain &Show(bool removable = false)
    {
        // The new window is built before the assignment destroys an old one. A test that calls
        // Show in a loop therefore resets the window and runs the deferred deletes first, or two
        // main windows would exist for a moment.
        window = std::make_unique<TfrmAddrmain>();
        // The hooks are set between construction and show because the start work done on showing
        // reads them. The fixed clock makes the saved check date predictable: it comes out as
        // 2024-05-20.
        window->onRemovableDrive = [removable] { return removable; };
        window->clockNow = [] { return QDateTime(QDate(2024, 5, 20), QTime(9, 0, 0)); };
        window->show();
        QCoreApplication::processEvents();
        return *window;
    }

    void WriteTarnwickIni(const char *utf8)
    {
        // Written as CP949 with CRLF line ends. The line ends are replaced after encoding, which
        // cannot damage Korean text because the second byte of a CP949 character is never a line
        // feed.
        QByteArray bytes = ToCp949(U(utf8));
        bytes.replace("\n", "\r\n");
        folder->WriteFile(QStringLiteral("system/Tarnwick.ini"), bytes);
    }

    std::unique_ptr<TempProgramFolder> folder;
    QTemporaryDir registryDir;
    std::unique_ptr<TDm> dm;
    // The lists and counts below are declared later and so would be destroyed earlier than this
    // window, which still writes to them. TearDown has to reset it explicitly and not leave it to
    // member destruction.
    std::unique_ptr<TfrmAddrmain> window;
    QStringList calls;
    QStringList messages;
    QStringList questions;
    // False means "continue", so a test that forgets to choose an answer keeps the window open.
    bool answer = false;
    ListCounts counts;
};

// ------------------------------------------------------------------------------ rights

struct RightsCase
{
    // One row of the rights table: the inputs are the share string, the duty, the ini lines and
    // the drive kind. The first five expectations follow the share string; the last four follow
    // duty, mode, sub-id and drive.
    const char *name;
    QString share;
    int duty;
    const char *databasePath; // lines of [DATABASE_PATH]
    bool removable;
    // Expected visibility.
    bool cash, daily, listGraph, ctiReport, dailyDoc;
    // backup stands for three items that go together: nnBackup, nnRestore and the separator
    // nnLine1. mini is the minimise button, which goes away on a removable drive.
    bool user, backup, tools, mini;
};

// Thirty flags, the same length as the all-zero row below. With these, all five share-dependent
// items show; with thirty zeros none of them does.
const QString kNewUserRights = QStringLiteral("000010000100010111000000000000");

TEST_F(MainWindowTest, RightsHideToolButtonsAndMenusByShareDutyAndMode)
{
    // The empty and the four-character strings show how a missing flag is read: cash book and
    // schedule stay visible, while the graph list, the call report and the daily document stay
    // hidden. So two items are on by default and three must be granted.
    const RightsCase cases[] = {
        {"new user, local", kNewUserRights, 0, "clientserver_mode=0", false,
         true, true, true, true, true, false, false, false, true},
        // Cash book and schedule go only on an explicit '0'.
        {"empty rights, admin", QString(), 1, "clientserver_mode=0", false,
         true, true, false, false, false, true, true, true, true},
        {"short rights", QStringLiteral("1111"), 1, "clientserver_mode=1", false,
         true, true, false, false, false, true, true, true, true},
        {"all zero", QString(30, '0'), 1, "clientserver_mode=0", false,
         false, false, false, false, false, true, true, true, true},
        // A USB installation in local mode shows the administration to everybody.
        {"no duty on a USB drive", kNewUserRights, 0, "clientserver_mode=0", true,
         true, true, true, true, true, true, true, true, false},
        {"no duty on a USB drive, server mode", kNewUserRights, 0, "clientserver_mode=1", true,
         true, true, true, true, true, false, false, false, false},
        // A client PC: only user administration comes back, for a sub-id beginning with ':'.
        {"client with sub-id", kNewUserRights, 1, "clientserver_mode=2\ndatabasecs_subid=:office2", false,
         true, true, true, true, true, true, false, false, true},
        {"client without sub-id", kNewUserRights, 1, "clientserver_mode=2\ndatabasecs_subid=office2", false,
         true, true, true, true, true, false, false, false, true},
        {"no duty with sub-id", kNewUserRights, 0, "clientserver_mode=0\ndatabasecs_subid=:office2", false,
         true, true, true, true, true, false, false, false, true},
    };
    for (const RightsCase &c : cases) {
        SCOPED_TRACE(c.name);
        // databasePath may hold two keys separated by a line feed, both landing in the same
        // section. The file and the user settings must be in place before Show, which applies the
        // rights.
        WriteTarnwickIni((std::string("[DATABASE_PATH]\n") + c.databasePath + "\n").c_str());
        dm->UserSettings.SHARE = c.share;
        dm->UserSettings.DUTY = c.duty;
        TfrmAddrmain &w = Show(c.removable);
        EXPECT_EQ(w.tbCash->isVisible(), c.cash);
        EXPECT_EQ(w.tbDaily->isVisible(), c.daily);
        EXPECT_EQ(w.miListGraph->isVisible(), c.listGraph);
        EXPECT_EQ(w.nnCtiReport->isVisible(), c.ctiReport);
        EXPECT_EQ(w.tbDailyDoc->isVisible(), c.dailyDoc);
        EXPECT_EQ(w.nnUser->isVisible(), c.user);
        EXPECT_EQ(w.nnBackup->isVisible(), c.backup);
        EXPECT_EQ(w.nnRestore->isVisible(), c.backup);
        EXPECT_EQ(w.nnLine1->isVisible(), c.backup);
        EXPECT_EQ(w.nnTools1->menuAction()->isVisible(), c.tools);
        // Asks whether the button itself is hidden relative to the window, whatever the state of
        // the window on the screen. The action checks above read the action's own flag.
        EXPECT_EQ(w.sbMini->isVisibleTo(&w), c.mini);
        // What is never hidden by rights.
        EXPECT_TRUE(w.tbData->isVisible());
        EXPECT_TRUE(w.miList->isVisible());
        EXPECT_TRUE(w.nnCtolog->isVisible());
        EXPECT_FALSE(w.N19->isVisible()) << "the separator above 종료 is hidden at start";
        // Ends the round completely, contact list included, so the next row starts from an empty
        // panel and its own rights.
        window.reset();
        ProcessDeferredDeletes();
    }
}

TEST_F(MainWindowTest, UserAdministrationRefusesClientsAndNonAdmins)
{
    struct Case
    {
        // The first case logs in as admin with a valid sub-id and is still refused, so the client
        // mode alone is enough to refuse. The second is a local installation where the user id is
        // the obstacle.
        const char *ini;
        const char *expectedMessage;
    } cases[] = {
        {"[DATABASE_PATH]\nclientserver_mode=2\ndatabasecs_subid=:x\n[USER_INFO]\nuser_id=admin\n",
         "이 메뉴는 메인(SERVER)에서만 사용 할 수 있습니다."},
        {"[DATABASE_PATH]\nclientserver_mode=0\n[USER_INFO]\nuser_id=kim\n",
         "이 메뉴는 관리자 [admin]로 접속했을 경우만 사용 할 수 있습니다."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini);
        messages.clear();
        WriteTarnwickIni(c.ini);
        TfrmAddrmain &w = Show();
        // The rights may have hidden this item, and Qt disables an action while it is hidden, so
        // trigger would do nothing. Showing it lets the handler's own check be reached.
        w.nnUser->setVisible(true);
        w.nnUser->trigger();
        // Comparing the whole list also proves that one message appears, not a refusal followed by
        // another.
        EXPECT_EQ(messages, QStringList{U(c.expectedMessage)});
        window.reset();
        ProcessDeferredDeletes();
    }
}

// ------------------------------------------------------------------------ list windows

TEST_F(MainWindowTest, OneListWindowAtATimeByTag)
{
    TfrmAddrmain &w = Show();
    // The start opens the contact list.
    ASSERT_EQ(w.OpenListTag(), listwindow::kContactList);
    QWidget *contacts = w.OpenListWindow();
    EXPECT_EQ(contacts->parentWidget(), w.pnView);
    EXPECT_TRUE(contacts->isVisible());
    // The slot holds the ContactListWindow part of the object, which is a separate base from the
    // widget. The dynamic_cast crosses from one to the other; comparing with a plain widget
    // pointer would not work.
    EXPECT_EQ(Forms()->frmListdata, dynamic_cast<ContactListWindow *>(contacts));

    // Asked for again: refreshed in place, not recreated.
    w.tbData->trigger();
    // Toolbar button and menu item lead to the same tag. Index 0 in the counts is the contact
    // list: one creation from the start, then two refreshes from these two triggers.
    w.miList->trigger();
    ProcessDeferredDeletes();
    EXPECT_EQ(w.OpenListWindow(), contacts);
    EXPECT_EQ(counts.created[0], 1);
    EXPECT_EQ(counts.refreshed[0], 2);

    // Another kind replaces it, and the slot is free at once.
    w.tbCash->trigger();
    // Checked before the deferred deletes run, so code that looks at the slot straight after the
    // switch cannot find a window on its way out.
    EXPECT_EQ(Forms()->frmListdata, nullptr);
    ProcessDeferredDeletes();
    EXPECT_EQ(counts.destroyed[0], 1);
    EXPECT_EQ(w.OpenListTag(), listwindow::kCashBook);
    EXPECT_EQ(w.OpenListWindow()->parentWidget(), w.pnView);

    // A tag without a window leaves the open one alone.
    w.tbDaily->trigger();
    // No factory is registered for the schedule or the call report, so both requests find nothing
    // to open. The report item is shown first because a hidden action cannot be triggered.
    w.nnCtiReport->setVisible(true);
    w.nnCtiReport->trigger();
    ProcessDeferredDeletes();
    EXPECT_EQ(w.OpenListTag(), listwindow::kCashBook);
    EXPECT_EQ(counts.destroyed[listwindow::kCashBook], 0);

    // Back to the contact list: a new one, owning the slot even though the cash book's
    // deletion is still pending when it is made.
    w.tbData->trigger();
    QWidget *second = w.OpenListWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(counts.created[0], 2);
    // Still 2: a newly made list is not refreshed as well, a refresh is for one that is already
    // open.
    EXPECT_EQ(counts.refreshed[0], 2);
    ProcessDeferredDeletes();
    EXPECT_EQ(counts.destroyed[listwindow::kCashBook], 1);
    EXPECT_EQ(Forms()->frmListdata, dynamic_cast<ContactListWindow *>(second));
    // FakeListWindow has no Q_OBJECT, so findChildren matches on QLabel's meta-object. Any other
    // label placed inside pnView would be counted here too.
    EXPECT_EQ(w.pnView->findChildren<FakeListWindow *>().size(), 1);
}

TEST_F(MainWindowTest, MenuItemsWithARegisteredDialogAreLiveTheOthersStayDisabled)
{
    QWidget *openedWith = nullptr;
    int opened = 0;
    // The dialog is registered under the menu item's name before the window is made, since the
    // window decides while starting which items are live.
    RegisterMenuDialog(QStringLiteral("nnSpecdays"), [&](QWidget *owner) {
        openedWith = owner;
        ++opened;
    });
    TfrmAddrmain &w = Show();
    // Withdrawn while the window is open, because the function refers to local variables of this
    // test. The item stays enabled and still opens the dialog below, so the window keeps the
    // function it found at the start.
    RegisterMenuDialog(QStringLiteral("nnSpecdays"), {});
    EXPECT_TRUE(w.nnSpecdays->isEnabled());
    EXPECT_FALSE(w.N24->isEnabled());
    w.nnSpecdays->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(openedWith, &w);
    EXPECT_FALSE(FindMenuDialog(QStringLiteral("nnSpecdays")));
}

TEST_F(MainWindowTest, ListWindowThatClosesItselfLeavesThePanelFree)
{
    TfrmAddrmain &w = Show();
    // The list closes on its own, without the main window asking for it. The window has to notice
    // the deletion, otherwise the next request would refresh a deleted object.
    w.OpenListWindow()->close();
    ProcessDeferredDeletes();
    EXPECT_EQ(w.OpenListWindow(), nullptr);
    EXPECT_EQ(Forms()->frmListdata, nullptr);
    // Asking for the contact list now makes a new one instead of refreshing a dead one.
    w.tbData->trigger();
    EXPECT_EQ(counts.created[0], 2);
    EXPECT_EQ(w.OpenListTag(), listwindow::kContactList);
}

// ------------------------------------------------------------------------------- start

TEST_F(MainWindowTest, StartLoadsSettingsShowsVersionAndStartsTelephony)
{
    QStringList notices;
    RegisterMessaging(std::make_unique<RecordingMessaging>(-3, &notices));
    frmLogo = new TfrmLogo();
    // A QPointer becomes null when its object is destroyed. Together with the check of frmLogo it
    // proves both halves: the splash is deleted and the global pointer is cleared.
    QPointer<TfrmLogo> splash = frmLogo;
    folder->WriteFile(QStringLiteral("system/version.ini"), "[VERSION]\r\nversion=Ver:02.10_2024/01/05:1\r\n");
    TfrmAddrmain &w = Show();

    // The "Ver:" prefix gives way to a single space, while the later colon before the final 1 is
    // kept.
    EXPECT_EQ(w.labVersion->text(), QStringLiteral(" 02.10_2024/01/05:1"));
    EXPECT_TRUE(splash.isNull()) << "the splash is freed";
    EXPECT_EQ(frmLogo, nullptr);
    EXPECT_FALSE(w.pnDebug->isVisibleTo(&w));
    EXPECT_TRUE(w.timeTime->isActive());
    EXPECT_EQ(w.timeTime->interval(), 1000);
    // Saved whether or not an update check ran.
    const QByteArray ini = folder->ReadFile(QStringLiteral("system/Tarnwick.ini"));
    EXPECT_TRUE(ini.contains("upgrade_lastcheckdate=2024-05-20")) << ini.constData();
    EXPECT_EQ(Dm->SmsSettings.last_auto_result, -3);
    // The stored code -3 and its text travel from LoadSmsSettings through the data module to the
    // notice, which appears once.
    EXPECT_EQ(notices, QStringList{U("notice -3 전송 실패")});

    const QStringList start = {"ArrangeCtiPanel", "StartCti", "CtiStartedHook", "LoadCallHistory",
                               "CtiShowHook", "QueuePendingRecordings"};
    const qsizetype at = calls.indexOf("ArrangeCtiPanel");
    ASSERT_GE(at, 0) << calls.join(' ').toStdString();
    // Compares a run of six calls beginning at ArrangeCtiPanel. Calls before it are allowed, but
    // an extra call in between or a changed order fails.
    EXPECT_EQ(calls.mid(at, start.size()), start);
    EXPECT_FALSE(calls.contains("StopCti"));

    // The SMS button opens the message window without a recipient.
    w.tbSms->trigger();
    EXPECT_EQ(notices.last(), QStringLiteral("sms 0"));
}

// -------------------------------------------------------------------------------- tray

TEST_F(MainWindowTest, MinimiseGoesToTrayAndTrayClickRestores)
{
    TfrmAddrmain &w = Show();
    // Replaces the check for a system tray, so the outcome does not depend on the desktop the test
    // runs on.
    w.trayAvailable = [] { return true; };

    w.sbMini->click();
    // The window is not expected to be hidden as soon as click returns; the wait keeps the event
    // loop running for up to two seconds until it is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 2000));
    EXPECT_TRUE(w.rxTray->isVisible());

    Q_EMIT w.rxTray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_FALSE(w.rxTray->isVisible());
    // Restoring has to take away the minimised state alone. Showing the window in its normal state
    // would lose the maximised size it had before.
    EXPECT_TRUE(w.windowState().testFlag(Qt::WindowMaximized)) << "restored to the state it had";

    // The tray menu's "프로그램 실행" restores as well.
    w.showMinimized();
    // Minimised without the sbMini button this time, so going to the tray hangs on the change of
    // window state and not on that button's handler.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 2000));
    ASSERT_EQ(w.mmTryrestory->text(), U("프로그램 실행"));
    w.mmTryrestory->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.rxTray->isVisible());
}

TEST_F(MainWindowTest, BringToFrontRestoresFromTheTray)
{
    TfrmAddrmain &w = Show();
    w.trayAvailable = [] { return true; };
    w.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 2000));

    EXPECT_TRUE(w.Dispatch(TfrmAddrmain::UM_BRINGTOFRONT));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_FALSE(w.rxTray->isVisible());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(MainWindowTest, WithoutATrayMinimiseKeepsTheWindow)
{
    TfrmAddrmain &w = Show();
    w.trayAvailable = [] { return false; };
    w.showMinimized();
    QCoreApplication::processEvents();
    // In Qt a minimised window still counts as visible, so both checks hold together. Had it been
    // hidden with no tray icon, the user would have no way to bring it back.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_FALSE(w.rxTray->isVisible());
    w.BringToFront();
    EXPECT_FALSE(w.isMinimized());
}

// ------------------------------------------------------------------------------ ending

TEST_F(MainWindowTest, ExitQuestionContinueChangesNothing)
{
    TfrmAddrmain &w = Show();
    // Drops the calls recorded during the start, so the list holds just what the exit does.
    calls.clear();
    answer = false;
    w.N1->trigger(); // "종료"
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(w.isVisible());
    // Answering "continue" must leave telephony untouched, so the question has to come before
    // anything is stopped.
    EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').toStdString();

    w.sbClose->click();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, ExitQuestionExitStopsTelephonyWritesRegistryAndDisconnects)
{
    TfrmAddrmain &w = Show();
    calls.clear();
    answer = true;
    // Pretends a local recording is running. That adds the cancel and stop calls ahead of StopCti;
    // the UM_CLOSEAPP test, which leaves the flag alone, sees StopCti by itself.
    w.LocalRecording = 1;
    w.mmTrayclose->trigger(); // "프로그램 종료"
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(calls, (QStringList{"CancelLocalRecording", "StopLocalRecording", "StopCti"}));
    const QSettings registry(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnwick"),
                             QStringLiteral("registry"));
    EXPECT_EQ(registry.value(QStringLiteral("Software/TarnwickExtOstel/TarnwickExtInfo/ExePath")).toString(),
              folder->Path());
    // The call history is saved by the destruction of the window and comes last. The exact
    // comparison above was made earlier for that reason and does not contain it.
    window.reset();
    EXPECT_TRUE(calls.endsWith("SaveCallHistory"));
    EXPECT_TRUE(calls.contains("FreePhonesWindow"));
}

// The window acts on the start options it is given by the start-up, as the program is
// started: CLEAR_ERROR_RECORD opens the error-record window, which refuses anyone but the
// administrator.
TEST_F(MainWindowTest, ClearErrorRecordOptionReachesTheWindow)
{
    const QString refusal = U("오류 레코드 삭제는 관리자만 사용할 수 있습니다.");
    struct Case
    {
        // The option arrives in lower case and is still recognised. An empty parameter and a
        // different option must not open the window.
        const char *parameter;
        bool opened;
    } cases[] = {{"", false}, {"clear_error_record", true}, {"RECALL", false}};
    for (const Case &c : cases) {
        messages.clear();
        // Without the administrator flag the error-record window refuses with a message, and that
        // message is the sign that the option reached it.
        Dm->UserSettings.DUTY = 0;
        InstallStartServices(QString::fromLatin1(c.parameter));
        Show();
        // The options are held outside the window, so they are emptied straight after the start
        // and cannot affect a later one.
        InstallStartServices(QString());
        EXPECT_EQ(messages.contains(refusal), c.opened) << c.parameter;
        window.reset();
        ProcessDeferredDeletes();
    }
}

TEST_F(MainWindowTest, CloseAppMessageClosesWithoutTheQuestion)
{
    TfrmAddrmain &w = Show();
    calls.clear();
    EXPECT_TRUE(w.Dispatch(TfrmAddrmain::UM_CLOSEAPP));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(w.isVisible());
    // The flag is what tells the closing code to skip the question; telephony is still stopped on
    // this path.
    EXPECT_EQ(w.CloseWithoutAskingFlag, 1);
    EXPECT_EQ(calls, QStringList{"StopCti"});
    // Dispatch reports whether it handled the message, so an unknown number gives false.
    EXPECT_FALSE(w.Dispatch(999));
}

TEST(ExitProgramTest, OnlyTheExitButtonConfirms)
{
    TfrmExit_program continueQuestion;
    EXPECT_EQ(continueQuestion.windowTitle(), U("종료 확인"));
    EXPECT_TRUE(continueQuestion.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(continueQuestion.ExitConfirmed, 0);
    continueQuestion.rxsbContinue->click();
    EXPECT_EQ(continueQuestion.ExitConfirmed, 0);

    TfrmExit_program exitQuestion;
    exitQuestion.rxsbExit->click();
    EXPECT_EQ(exitQuestion.ExitConfirmed, 1);
    // Its lower edge stands on the screen's middle line.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Uses y plus height because QRect::bottom() is one less than that sum. On a screen 800 high
    // starting at 0, the dialog's lower edge stands at 400.
    EXPECT_EQ(exitQuestion.y() + exitQuestion.height(), screen.top() + screen.height() / 2);
}

// -------------------------------------------------------------------- connection label

class MainWindowDatabaseTest : public DatabaseTest
{
protected:
    // The ini file must exist before the data module is made, and the base set-up must come before
    // both. "Database" is appended to the folder path without a separator, so that path has to end
    // in one.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, registryDir.path());
        folder->WriteFile(QStringLiteral("system/Tarnwick.ini"),
                          "[DATABASE_PATH]\r\ndatabase_address_path=" + QFile::encodeName(folder->Path()) +
                              "Database\r\n");
        dm = std::make_unique<TDm>();
        dm->connectErrorNotice = [] {};
    }
    void TearDown() override
    {
        // The data module goes before the base class takes its part down, the reverse of the
        // set-up.
        dm.reset();
        DatabaseTest::TearDown();
    }
    QTemporaryDir registryDir;
    std::unique_ptr<TDm> dm;
};

TEST_F(MainWindowDatabaseTest, ConnectionLabelFollowsTheDataModule)
{
    // Made while disconnected and kept open, so it shows that an existing window follows later
    // changes. The second window below covers the other way in, reading the state when it is made.
    TfrmAddrmain before;
    EXPECT_EQ(before.labDbconnected->text(), U("◇"));
    ASSERT_TRUE(Dm->ConnectDatabase(false));
    EXPECT_EQ(before.labDbconnected->text(), U("◈"));

    // A window made while connected starts from the present state.
    TfrmAddrmain after;
    EXPECT_EQ(after.labDbconnected->text(), U("◈"));
    // The label takes the signal's text as it comes, with no check against the two usual signs.
    Q_EMIT Dm->ConnectionLabelChanged(QStringLiteral("X"));
    EXPECT_EQ(after.labDbconnected->text(), QStringLiteral("X"));
    Q_EMIT Dm->ConnectionLabelChanged(QStringLiteral("3"));
    EXPECT_EQ(after.labDbconnected->text(), QStringLiteral("3"));

    // The end of the session disconnects at once.
    EXPECT_TRUE(after.Dispatch(TfrmAddrmain::WM_ENDSESSION_MESSAGE, 1));
    EXPECT_FALSE(Dm->IsDatabaseConnected());
    EXPECT_EQ(after.labDbconnected->text(), U("◇"));
    // The first window changes as well although it got no message, because both listen to the one
    // data module.
    EXPECT_EQ(before.labDbconnected->text(), U("◇"));
}

TEST_F(MainWindowDatabaseTest, ClosingDisconnectsTheDatabase)
{
    ASSERT_TRUE(Dm->ConnectDatabase(false));
    TfrmAddrmain w;
    // The window was never shown, so the disconnect cannot depend on it being visible.
    w.CloseWithoutAsking();
    EXPECT_FALSE(Dm->IsDatabaseConnected());
    EXPECT_EQ(w.labDbconnected->text(), U("◇"));
}

TEST_F(MainWindowDatabaseTest, AdminOpensUserAdministrationOnce)
{
    ASSERT_TRUE(Dm->ConnectDatabase(false));
    QStringList messages;
    SetMessageSink([&messages](const QString &text) { messages.append(text); });
    // The id alone is not enough: the logged-in row must carry the administrator flag.
    Dm->UserSettings.user_id = QStringLiteral("Admin");
    Dm->UserSettings.DUTY = 0;
    {
        TfrmAddrmain refused;
        // Calls the handler directly, so the menu item's visibility plays no part and the
        // handler's own check decides.
        refused.nnUserClick();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(frmUserAdmin, nullptr);
        messages.clear();
    }
    Dm->UserSettings.DUTY = 1;
    TfrmAddrmain w;
    TfrmUserAdmin *shown = nullptr;
    // Queued before the call below, which does not return while the dialog is open. The timer
    // fires inside the dialog's own event loop, looks at it there and closes it; without reject
    // the test would hang.
    QTimer::singleShot(0, [&shown] {
        shown = qobject_cast<TfrmUserAdmin *>(QApplication::activeModalWidget());
        if (shown) {
            EXPECT_EQ(frmUserAdmin, shown);
            shown->reject();
        }
    });
    w.nnUserClick();
    SetMessageSink({});
    // Compared as an address and not used: by now the dialog has been deleted.
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(frmUserAdmin, nullptr) << "freed after use";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A settings file over the store's limit, at a start: the clerk logs in, the main window comes
// up, and the file is told in one box that names it and says nothing goes into it; the saves
// of the start (after the login, at the main window) add no box of their own.
TEST_F(MainWindowDatabaseTest, AnOversizedSettingsFileIsToldInOneBoxAtAStart)
{
    QByteArray big = "[DATABASE_PATH]\r\ndatabase_address_path=" + QFile::encodeName(folder->Path()) +
                     "Database\r\n[USER_INFO]\r\nuser_id=admin\r\n[NOTES]\r\n";
    // Adds numbered lines until the file is just over the limit, so the size follows kMaxFileSize
    // if that changes. The different keys keep it an ordinary ini file.
    for (int i = 0; big.size() <= TIniFile::kMaxFileSize; ++i)
        big += "note" + QByteArray::number(i) + "=a line the file grew by\r\n";
    folder->WriteFile(QStringLiteral("system/Tarnwick.ini"), big);
    QStringList boxes;
    SetMessageSink([&boxes](const QString &text) { boxes << text; });
    InstallStartServices(QString());
    int logins = 0;
    // Takes the place of running the dialog modally: it shows the dialog, types into both fields
    // and confirms with Return. The counter proves that the first attempt was accepted.
    SetLoginDialogRunner([&logins](TfrmGetKey &d) {
        ++logins;
        d.show();
        d.edId->setFocus();
        QTest::keyClicks(d.edId, QStringLiteral("admin"));
        d.edPassword->setFocus();
        QTest::keyClicks(d.edPassword, QStringLiteral("dovrenix"));
        QTest::keyClick(d.edPassword, Qt::Key_Return);
    });
    const bool loggedIn = RunStartupLogin(QString());
    SetLoginDialogRunner({});
    ASSERT_TRUE(loggedIn);
    EXPECT_EQ(logins, 1);
    ASSERT_TRUE(Dm->ConnectDatabase(true));
    {
        TfrmAddrmain w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Gives late work of the start time to run, so a second box would turn up before the count
        // is taken.
        QTest::qWait(50);
        w.CloseWithoutAsking();
    }
    TIniFile::SetProblemReporter({});
    SetMessageSink({});
    // Must stop the test on failure, since the lines below read the first entry.
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(folder->File(QStringLiteral("system/Tarnwick.ini")))))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(U("저장하지 않습니다"))) << boxes[0].toStdString();
    // Byte for byte the same file: the saves during login and start were held back and did not
    // write a shortened version.
    EXPECT_EQ(folder->ReadFile(QStringLiteral("system/Tarnwick.ini")), big) << "nothing in the file is lost";
}

// ---------------------------------------------------------------------------- picture

class MainWindowScreenTest : public MainWindowTest
{
};

TEST_F(MainWindowScreenTest, MainWindowShowsItsCaptions)
{
    dm->UserSettings.SHARE = kNewUserRights;
    TfrmAddrmain &w = Show();
    // Set by hand so that the picture holds a known number, whatever the list reports.
    w.labTotalcount->setText(QStringLiteral("1234"));
    QCoreApplication::processEvents();

    const QImage image = SaveScreenshot(&w, QStringLiteral("main_frame.png"));
    ASSERT_FALSE(image.isNull());
    // Reads the file back from disk, which shows that the screenshot was really written and has
    // the full size.
    EXPECT_EQ(QImage(ScreenshotPath(QStringLiteral("main_frame.png"))).size(), image.size());
    EXPECT_TRUE(w.labTotalcount->isVisible());
    EXPECT_EQ(w.labTotalcount->text(), QStringLiteral("1234"));
    EXPECT_EQ(w.tbData->text(), U("주소록"));
    EXPECT_TRUE(w.tbBase->isVisible());

    // Menu titles carry their captions.
    const QList<QAction *> titles = w.mmMenu->actions();
    ASSERT_EQ(titles.size(), 5);
    EXPECT_EQ(titles[0]->text(), QStringLiteral("Tarnwick ? "));
    EXPECT_EQ(titles[2]->text(), U(" 환경 "));
    // An empty rectangle would mean that the title exists but got no place in the menu bar.
    EXPECT_FALSE(w.mmMenu->actionGeometry(titles[2]).isEmpty());

    // Not blank: the black clock panel, the white digits and dark caption text all show.
    std::set<QRgb> colours;
    // Samples every third pixel in both directions, which is plenty to tell a drawn window from a
    // blank one at a fraction of the cost.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 10u);

    // The "주소록" button has text pixels (darker than its background).
    auto *button = w.tbBase->widgetForAction(w.tbData);
    ASSERT_NE(button, nullptr);
    const QImage buttonImage = button->grab().toImage();
    // A pixel just inside the corner serves as the background, so the check adapts to the style's
    // colours.
    const QRgb background = buttonImage.pixel(1, 1);
    int dark = 0;
    for (int y = 0; y < buttonImage.height(); ++y)
        for (int x = 0; x < buttonImage.width(); ++x)
            if (qGray(buttonImage.pixel(x, y)) + 60 < qGray(background))
                ++dark;
    EXPECT_GT(dark, 20);
}

// ------------------------------------------------------------------------------- grid

TEST(MoveGridRowTest, MovesOneRowAndShiftsTheOthers)
{
    QTableWidget grid(4, 2);
    // Each cell carries its first row's letter and its column, "a0" and "a1" for the first row, so
    // a moved row can be recognised in both columns.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            grid.setItem(r, c, new QTableWidgetItem(QStringLiteral("%1%2").arg(QChar('a' + r)).arg(c)));
    auto column0 = [&grid] {
        QString s;
        for (int r = 0; r < grid.rowCount(); ++r)
            s += grid.item(r, 0)->text().at(0);
        return s;
    };
    // Taking a out of abcd leaves bcd, and putting it back at index 2 gives bcad: the target is
    // the row's final position, not a gap counted before the removal.
    MoveGridRow(&grid, 0, 2);
    EXPECT_EQ(column0(), QStringLiteral("bcad"));
    EXPECT_EQ(grid.item(2, 1)->text(), QStringLiteral("a1"));
    // The upward move: d leaves the end of bcad and the other three each shift down by one.
    MoveGridRow(&grid, 3, 0);
    EXPECT_EQ(column0(), QStringLiteral("dbca"));
    MoveGridRow(&grid, 1, 9); // out of range: unchanged
    EXPECT_EQ(column0(), QStringLiteral("dbca"));
}

} // namespace

// ------------------------------------------------------------------ a notice without its viewer

TEST_F(MainWindowTest, NoticeWithoutItsViewerNamesOnlyARealPage)
{
    TfrmAddrmain &w = Show();
    const QString told = U("새로운 공지사항이 있지만 공지사항을 볼 프로그램(Lessard)이 설치되어 있지 않습니다.");
    // Only http and https addresses are added, on a line of their own. A blank page, an empty
    // setting and a script address leave the bare message, so the user is not pointed to something
    // that is no page.
    const struct
    {
        const char *notice;
        QString expected;
    } cases[] = {
        {"about:blank", told},
        {"", told},
        {"javascript:alert(1)", told},
        {"http://notice.example.kr/today.htm", told + QStringLiteral("\nhttp://notice.example.kr/today.htm")},
        {"https://notice.example.kr/", told + QStringLiteral("\nhttps://notice.example.kr/")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.notice);
        messages.clear();
        Dm->BrowseSettings.www_notice = QString::fromUtf8(c.notice);
        UpdateServerAnswer answer;
        // Result 2 with a stamp is the answer that announces a notice. It is handed over directly,
        // so no update server is needed.
        answer.result = 2;
        answer.noticeStamp = QStringLiteral("202405200900");
        w.ActOnUpdateAnswer(answer);
        // The stamp is the same in all rounds and the message still comes once in each, so an
        // earlier round does not silence a later one.
        EXPECT_EQ(messages, QStringList{c.expected});
    }
}
