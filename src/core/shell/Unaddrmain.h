#pragma once
// The main window: the frame of the whole program. It finishes the start-up after the login,
// hosts one list window at a time in its panel `pnView`, applies the user's rights to its
// menus and tool buttons, shows the database connection state, shows the clock with its
// alarm, minimises into the system tray, answers the messages of other instances and of the
// sibling programs, and asks before the program ends. The caller panel, the IP-phone panel
// and the trace memos are filled by the telephony code.
#include "core/shell/Unalarm.h"
#include "core/users/Unstartoptions.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>

struct UpdateServerAnswer;

// The message when a new notice cannot be shown for want of its viewer: it names the notice's
// page when that is a web address, never a placeholder such as "about:blank".
QString NoticeViewerMissingText(const QString &noticeAddress);

// What the start-up gives the main window. The splash, the exit question and the command
// line belong to the start-up; the window only calls what it is given here, so it never
// includes the start-up's units. Installed once before the window is built.
struct MainWindowStart
{
    // The exit question; true when the user chose to leave. Unset: the window closes
    // without asking.
    std::function<bool(QWidget *owner)> askExit;
    // The splash has done its work once the main window stands.
    std::function<void()> closeSplash;
    // The about box of the help menu; returns when it is closed.
    std::function<void()> showAbout;
    // The start options of the command line that the window acts on (CLEAR_ERROR_RECORD).
    StartOptions options;
};
void SetMainWindowStart(MainWindowStart start);
const MainWindowStart &CurrentMainWindowStart();

// "X 프로그램이 설치되어 있지 않습니다." for a sibling program that cannot be started.
QString SiblingMissingText(const QString &file);

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLCDNumber;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TfrmAlarm_notice;

class TfrmAddrmain : public QMainWindow
{
    Q_OBJECT
public:
    // Messages of other instances and of the sibling programs (word and long parameter 0).
    static constexpr int UM_BRINGTOFRONT = 1134;
    static constexpr int UM_CLOSEAPP = 1234;
    static constexpr int WM_ENDSESSION_MESSAGE = 22;

    explicit TfrmAddrmain(QWidget *parent = nullptr);
    ~TfrmAddrmain() override; // FormDestroy

    // Top: spacer, then the tool bar area with the tool bar and, at its right end, the
    // minimise and close buttons and the clock.
    QFrame *Panel2 = nullptr;
    QFrame *pnMaintoolbar = nullptr;
    QToolBar *tbBase = nullptr;
    QAction *tbData = nullptr;     // tag 0, drop-down pmList
    QAction *tbSms = nullptr;      // tag 7
    QAction *tbDailyDoc = nullptr; // tag 16
    QAction *tbCash = nullptr;     // tag 13
    QAction *tbCtilog = nullptr;   // tag 12, drop-down pmCtilog
    QAction *tbDaily = nullptr;    // tag 4
    QAction *tbNotice = nullptr;
    QMenu *pmList = nullptr;
    QAction *miList = nullptr;      // tag 0
    QAction *miListGraph = nullptr; // tag 9
    QMenu *pmCtilog = nullptr;
    QAction *nnCtolog = nullptr;    // tag 12
    QAction *nnCtiReport = nullptr; // tag 15
    QFrame *pnBasetime = nullptr;
    QToolButton *sbMini = nullptr;
    QToolButton *sbClose = nullptr;

    // The clock.
    QFrame *Panel6 = nullptr;
    QLabel *mmAm = nullptr;
    QLCDNumber *mmledH = nullptr;
    QLCDNumber *mmledM = nullptr;
    QLCDNumber *mmledS = nullptr;
    QToolButton *sbClock = nullptr;
    QTimer *timeTime = nullptr;

    // Middle: the IP-phone panel and the host of the list windows.
    QFrame *Panel1 = nullptr;
    QFrame *pnPhone = nullptr;
    QLabel *imgTitlebatang = nullptr;
    QFrame *pnView = nullptr;

    // Bottom: the trace panel (hidden for good by FormShow) and the status row.
    QFrame *slDebug = nullptr;
    QFrame *pnDebug = nullptr;
    QPlainTextEdit *mmMemo1 = nullptr;
    QPlainTextEdit *mmMemo2 = nullptr;
    QCheckBox *cbFsave = nullptr;
    QPushButton *bcmdDebugC = nullptr;
    QFrame *pnState = nullptr;
    QFrame *pnCallerinfo = nullptr;
    QFrame *Panel3 = nullptr;
    QLabel *labVersion = nullptr;
    QLabel *labTotalcount = nullptr;
    QProgressBar *cgDownload = nullptr;
    QLabel *labDbconnected = nullptr;
    QFrame *pnState_sub = nullptr;
    QLabel *labSubcmd = nullptr;
    QLabel *labState = nullptr;

    // Main menu.
    QMenuBar *mmMenu = nullptr;
    QMenu *N11 = nullptr;
    QAction *nnBackup = nullptr;
    QAction *nnRestore = nullptr;
    QAction *nnLine1 = nullptr;
    QAction *Info = nullptr;
    QAction *nnUpgradeinfo = nullptr;
    QAction *N28 = nullptr;
    QAction *nnHomepage = nullptr;
    QAction *N19 = nullptr;
    QAction *N1 = nullptr;
    QMenu *N15 = nullptr;
    QAction *N16 = nullptr;
    QAction *N7 = nullptr;
    QMenu *N29 = nullptr;
    QAction *N33 = nullptr;
    QAction *nnSmsconfig = nullptr;
    QAction *nnPrnconfig = nullptr;
    QAction *N32 = nullptr;
    QAction *nnCticonfig = nullptr;
    QAction *N34 = nullptr;
    QAction *N27 = nullptr;
    QAction *N24 = nullptr;
    QAction *nnSpecdays = nullptr;
    QAction *N6 = nullptr;
    QAction *nnUser = nullptr;
    QAction *N2 = nullptr;
    QAction *nnFieldname = nullptr;
    QAction *nnDbchange = nullptr;
    QMenu *nnTools1 = nullptr;
    QAction *MsExcel1 = nullptr;
    QAction *N23 = nullptr;
    QAction *nnConvert = nullptr;
    QMenu *N4 = nullptr;
    QAction *resturctrbdMake1 = nullptr;
    QAction *N3 = nullptr;

    // Tray.
    QSystemTrayIcon *rxTray = nullptr;
    QMenu *pmTray = nullptr;
    QAction *mmTryrestory = nullptr;
    QAction *mmTrayclose = nullptr;

    // 1 lets the window close without the exit question (UM_CLOSEAPP, hand-over items).
    unsigned char CloseWithoutAskingFlag = 0;
    // Set by the telephony code while a local recording runs; closing cancels it.
    unsigned char LocalRecording = 0;
    // The clock's alarm; off (all zero) until the user sets one.
    ::AlarmInfo AlarmInfo;
    // The notice of the alarm that went off, while it is open.
    QPointer<TfrmAlarm_notice> frmAlarm_notice;

    // What the window asks of its surroundings; tests replace them.
    std::function<QDateTime()> clockNow;    // the clock's time
    std::function<bool()> trayAvailable;    // whether the desktop has a tray to minimise into
    std::function<bool()> onRemovableDrive; // whether the program runs from a USB drive
    std::function<bool()> isInternetConnected; // whether any network beyond this machine is up

    // Start-up after the login; runs once, when the window is first shown.
    void FormShow();
    void ActOnUpdateAnswer(const UpdateServerAnswer &answer);
    void ShowReadmePage();
    void RemindOfBackup();
    void OpenErrorClear();
    // After a settings change: captions, font and rows of the contact list afresh.
    void RefreshOpenContactList();
    // Menus: the sibling programs, viewers and core dialogs.
    void ConnectMenuHandlers();
    bool StartSibling(const QString &file, const QStringList &arguments);
    void HandOver(const QString &file, const QString &parameter);
    void InfoClick();
    void OpenViewerPage(const QString &address);
    void nnHomepageClick();

    // List windows by tag.
    void Creat_ListForm(QObject *sender);
    void OpenChildForm(int tag);
    // 0 when the open contact list was refreshed instead (tag 0), else 1 after closing the
    // open list windows.
    int CloseChildForms(int tag);
    QWidget *OpenListWindow() const;
    int OpenListTag() const; // -1 when none is open

    // Rights: the mode and DUTY part of FormShow, then the SHARE positions.
    void ApplyDutyRights();
    void ApplyMenuRights();

    // Message map of the window messages; true when handled.
    bool Dispatch(int message, int wParam = 0);
    // UM_BRINGTOFRONT: restore from the tray or the task bar and come to the front.
    void BringToFront();
    // UM_CLOSEAPP: close without the exit question; typed, unsaved work is saved.
    void CloseWithoutAsking();
    // The session is about to end (logout, shut-down): every window with typed, unsaved work
    // asks as its own close does; false when one keeps its work, and the session must not end.
    // Once it may end, the session's own end of the program (its "die", the close that follows)
    // asks nothing again: what is left is saved as at a close that cannot ask. WM_ENDSESSION
    // then saves what is left and lets the database go.
    bool QueryEndSession();

    void nnUserClick();
    void tbSmsClick();
    // The exit question; 1 when the user chose to exit.
    int AskExit();

    // Tray and minimise.
    void aeEventMinimize();
    void aeEventRestore();
    void rxTrayClick();
    void mmTryrestoryClick();
    void sbMiniClick();

    // Clock and alarm.
    void timeTimeTimer();
    void sbClockClick();
    void SetClockColor(const QColor &colour);
    QColor ClockColor() const;
    bool ClockShowsBell() const { return clockShowsBell_; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery, then FormClose
    void changeEvent(QEvent *event) override;

private:
    void BuildMenu();
    void BuildToolBar();
    void BuildClock(QWidget *parent);
    void BuildStatusRow();
    void SetClockPicture(bool bell);
    void LoadTitlePicture();
    void FormClose();

    struct ListWindowEntry
    {
        int tag;
        QPointer<QWidget> window;
    };
    QList<ListWindowEntry> listWindows_;
    bool shown_ = false;
    bool closed_ = false;
    // The session's end was agreed to: its close of the program asks nothing again.
    bool sessionEnds_ = false;
    bool clockShowsBell_ = false;
    QDateTime lastTick_;
};

extern TfrmAddrmain *frmAddrmain;

// Moves the row at `from` of a string grid to `to`, shifting the rows between (the
// extension list of the telephony code uses it).
void MoveGridRow(QTableWidget *grid, int from, int to);
