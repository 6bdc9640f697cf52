/*
 * Builds the program's main window and runs it from start-up to exit. The constructor creates the
 * menu, tool bar, clock, status row and tray icon, and the first show event queues FormShow, which
 * loads the settings, applies the user's rights and opens the first list. Tool-bar and menu
 * actions carry a number that OpenChildForm turns into a list window inside pnView, where one such
 * window is kept at a time. Every way out goes through closeEvent, which settles or saves typed
 * work before FormClose stops telephony and disconnects the database. Much of this leans on the
 * shared data module Dm, and the steps that need it are skipped while it is null.
 */
#include "core/platform/SocketWatch.h"
#include "core/platform/Network.h"
#include "core/platform/Process.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/ProgramStart.h"
#include "core/services/OpenWindows.h"
#include "core/shell/Unhandoff.h"
#include "core/shell/Unaddrmain.h"

#include <QUrl>
#include "core/ui/Undialogrun.h"

#include "core/settings/Undbpath.h"
#include "core/data/Undm.h"
#include "core/shell/Unalarm_notice.h"
#include "core/shell/Unget_time_info.h"
#include "core/shell/Unlistwindow.h"
#include "core/shell/Unerror_clear.h"
#include "core/shell/Unupdatecheck.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Ununsavedwork.h"
#include "core/settings/Unpathfunction.h"
#include "core/settings/Unsettings.h"
#include "core/data/Unsubdatabase.h"
#include "core/users/Unconfig.h"
#include "core/users/Ungetkey.h"
#include "core/users/Unrights.h"
#include "core/users/Unuseradmin.h"
#include "core/services/Messaging.h"
#include "core/services/Printing.h"
#include "core/services/Telephony.h"
#include "core/text/Untext.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor, so it is null whenever no main window
// exists; callers have to test it.
TfrmAddrmain *frmAddrmain = nullptr;

namespace {
// Held in a function-local static, which is built on first use, so SetMainWindowStart works
// however early in the start it is called.
MainWindowStart &InstalledStart()
{
    static MainWindowStart start;
    return start;
}
} // namespace

// Replaces the whole set of hooks and options at once. FormShow reads closeSplash and the options
// one time, so they have to be installed before the window is shown; askExit is looked up again at
// each close.
void SetMainWindowStart(MainWindowStart start)
{
    InstalledStart() = std::move(start);
}

// Returns a reference to the installed object itself, not a snapshot: a later SetMainWindowStart
// changes what a held reference shows.
const MainWindowStart &CurrentMainWindowStart()
{
    return InstalledStart();
}

namespace {
// Name of the dynamic property that joins an action to its list window: SetTag writes it and
// Creat_ListForm reads it back.
const char *const kTag = "tag";

void SetTag(QObject *object, int tag)
{
    object->setProperty(kTag, tag);
}

QFrame *Panel(QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

QLabel *Caption(const char *utf8, QWidget *parent)
{
    return new QLabel(U(utf8), parent);
}

// The button pictures are the installation's; without them the clock button still shows
// what it means.
QPixmap DrawnClockPicture(bool bell)
{
    // The same 20 by 20 size as the icon size BuildClock gives sbClock, so the drawn picture is
    // shown unscaled. The fill that follows is needed because a new QPixmap starts with undefined
    // contents.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (bell) {
        p.setPen(QPen(QColor(255, 215, 0), 1.5));
        p.setBrush(QColor(255, 215, 0));
        // The outline rises from the lower left (4,15) to the top (10,3) and falls to the lower
        // right (16,15); closing the path draws the rim, and the small ellipse under it is the
        // clapper.
        QPainterPath path;
        path.moveTo(4, 15);
        path.cubicTo(6, 13, 5, 4, 10, 3);
        path.cubicTo(15, 4, 14, 13, 16, 15);
        path.closeSubpath();
        p.drawPath(path);
        p.drawEllipse(QPointF(10, 17), 1.8, 1.8);
    } else {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 10), 8, 8);
        // Two hands from the centre (10,10): the longer-looking one straight up, the other to the
        // right, which reads as three o'clock.
        p.drawLine(QPointF(10, 10), QPointF(10, 5));
        p.drawLine(QPointF(10, 10), QPointF(14, 10));
    }
    return pixmap;
}

QLCDNumber *ClockDigits(QWidget *parent)
{
    auto *lcd = new QLCDNumber(2, parent);
    lcd->setSegmentStyle(QLCDNumber::Flat);
    lcd->setFrameShape(QFrame::NoFrame);
    lcd->setFixedSize(30, 24);
    return lcd;
}

// Pads with zeros to a minimum width of two: 7 gives "07", 45 stays "45", and a longer number
// would not be cut. The clock passes this text to its digits because displaying the plain integer
// 7 would leave the first place blank.
QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

// Only builds and wires the window; whatever depends on loaded settings or may put up a dialog
// waits for FormShow. The order matters in places: panels exist before the parts built into them,
// and the tray icon exists before the window state is set.
TfrmAddrmain::TfrmAddrmain(QWidget *parent) : QMainWindow(parent)
{
    frmAddrmain = this;
    setObjectName(QStringLiteral("frmAddrmain"));
    setWindowTitle(QStringLiteral("Tarnwick"));
    QFont font;
    font.setFamilies({U("굴림"), QStringLiteral("Gulim"), QStringLiteral("NanumGothic")});
    font.setPointSize(9);
    setFont(font);

    // The window asks for the time, the tray, the drive and the network through these four members
    // and nowhere else directly, so a caller can replace them after construction and before the
    // window is shown. They must not be left empty, since they are called without a test.
    clockNow = [] { return QDateTime::currentDateTime(); };
    trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    onRemovableDrive = [] { return IsProgramOnRemovableBus(); };
    isInternetConnected = [] { return platform::IsNetworkUp(); };

    BuildMenu();

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel2 = Panel(central, "Panel2");
    Panel2->setFixedHeight(4);
    column->addWidget(Panel2);

    pnMaintoolbar = Panel(central, "pnMaintoolbar");
    pnMaintoolbar->setFixedHeight(43);
    auto *toolRow = new QHBoxLayout(pnMaintoolbar);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(0);
    // Needs pnMaintoolbar, which becomes the parent of the tool bar it creates; the result is left
    // in tbBase for the next line to place.
    BuildToolBar();
    toolRow->addWidget(tbBase, 1);
    pnBasetime = Panel(pnMaintoolbar, "pnBasetime");
    pnBasetime->setFixedWidth(267);
    auto *timeRow = new QHBoxLayout(pnBasetime);
    timeRow->setContentsMargins(2, 2, 2, 2);
    timeRow->setSpacing(2);
    sbMini = new QToolButton(pnBasetime);
    sbMini->setAutoRaise(true);
    sbMini->setToolTip(U("최소화"));
    sbMini->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
    sbClose = new QToolButton(pnBasetime);
    sbClose->setAutoRaise(true);
    sbClose->setToolTip(U("종료"));
    sbClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    timeRow->addStretch();
    timeRow->addWidget(sbMini);
    timeRow->addWidget(sbClose);
    // Creates Panel6, which is added to the row right after, to the right of the minimise and
    // close buttons.
    BuildClock(pnBasetime);
    timeRow->addWidget(Panel6);
    toolRow->addWidget(pnBasetime);
    column->addWidget(pnMaintoolbar);

    Panel1 = Panel(central, "Panel1");
    auto *middle = new QHBoxLayout(Panel1);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    pnPhone = Panel(Panel1, "pnPhone");
    pnPhone->setFixedWidth(198);
    pnPhone->setFrameShape(QFrame::StyledPanel);
    auto *phoneColumn = new QVBoxLayout(pnPhone);
    phoneColumn->setContentsMargins(0, 0, 0, 0);
    imgTitlebatang = new QLabel(pnPhone);
    imgTitlebatang->setAutoFillBackground(true);
    phoneColumn->addWidget(imgTitlebatang);
    phoneColumn->addStretch();
    pnView = Panel(Panel1, "pnView");
    // OpenChildForm and CloseChildForms reach this layout through pnView->layout() without a null
    // test, so pnView must keep one for as long as the window lives.
    auto *viewLayout = new QVBoxLayout(pnView);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->setSpacing(0);
    middle->addWidget(pnPhone);
    middle->addWidget(pnView, 1);
    column->addWidget(Panel1, 1);

    slDebug = Panel(central, "slDebug");
    slDebug->setFixedHeight(3);
    slDebug->setFrameShape(QFrame::HLine);
    column->addWidget(slDebug);
    pnDebug = Panel(central, "pnDebug");
    pnDebug->setFixedHeight(21);
    auto *debugRow = new QHBoxLayout(pnDebug);
    debugRow->setContentsMargins(0, 0, 0, 0);
    mmMemo1 = new QPlainTextEdit(pnDebug);
    mmMemo2 = new QPlainTextEdit(pnDebug);
    cbFsave = new QCheckBox(QStringLiteral("F"), pnDebug);
    bcmdDebugC = new QPushButton(QStringLiteral("C"), pnDebug);
    debugRow->addWidget(mmMemo1, 1);
    debugRow->addWidget(mmMemo2, 1);
    debugRow->addWidget(cbFsave);
    debugRow->addWidget(bcmdDebugC);
    column->addWidget(pnDebug);

    // The central widget is not set yet at this point, so pnState is created as a child of the
    // window itself; adding it to the column below moves it under central.
    BuildStatusRow();
    ConnectMenuHandlers();
    column->addWidget(pnState);
    setCentralWidget(central);

    // Tray: off until the window is minimised.
    pmTray = new QMenu(this);
    mmTryrestory = pmTray->addAction(U("프로그램 실행"));
    pmTray->addSeparator();
    mmTrayclose = pmTray->addAction(U("프로그램 종료"));
    rxTray = new QSystemTrayIcon(this);
    // A tray icon needs a picture to be visible, so a standard one stands in when the window has
    // no icon of its own.
    rxTray->setIcon(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : windowIcon());
    rxTray->setToolTip(QStringLiteral("Tarnwick"));
    rxTray->setContextMenu(pmTray);
    // A right click arrives here with the reason Context and is let through without action, so it
    // only opens pmTray and does not restore the window.
    connect(rxTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            rxTrayClick();
    });
    connect(mmTryrestory, &QAction::triggered, this, &TfrmAddrmain::mmTryrestoryClick);
    // Ends the program through QWidget::close, like the close button and the menu's exit item, so
    // that closeEvent puts its questions whichever way the user leaves.
    connect(mmTrayclose, &QAction::triggered, this, &QWidget::close);
    connect(sbClose, &QToolButton::clicked, this, &QWidget::close);
    connect(sbMini, &QToolButton::clicked, this, &TfrmAddrmain::sbMiniClick);

    // The connection label follows the data module from its present state on.
    if (Dm) {
        // A lost connection is tested first, so "X" wins even where the data module would still
        // report the database as connected. The label is set by hand once because the signal
        // connected below reports later changes only.
        labDbconnected->setText(Dm->IsConnectionLost()      ? QStringLiteral("X")
                                : Dm->IsDatabaseConnected() ? U("◈")
                                                            : U("◇"));
        connect(Dm, &TDm::ConnectionLabelChanged, labDbconnected, &QLabel::setText);
    }

    // Telephony state of a fresh window.
    TelephonyService &cti = Telephony();
    cti.OpenPhonesWindow();
    // Gives the window the size of the free screen area as its normal size; the maximised state is
    // set separately at the end of the constructor.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    // The leading :: is required: inside the class the member AlarmInfo hides the type of the same
    // name. The assignment puts all alarm fields back to their defaults.
    AlarmInfo = ::AlarmInfo();
    cti.CtiCreateHook();
    // Created here but started in FormShow, so no tick and no alarm can come up before the window
    // is shown.
    timeTime = new QTimer(this);
    timeTime->setInterval(1000);
    connect(timeTime, &QTimer::timeout, this, &TfrmAddrmain::timeTimeTimer);
    cti.LoadPhoneList();
    cti.SetCtiState(QString(), Qt::white);
    cti.ShowRecordState(22);
    cti.ClearPhonePanel(false);
    cti.LoadCallHistory();
    mmMemo1->clear();
    mmMemo2->clear();
    // The telephony failure dump of the previous run.
    QFile::remove(GetExeRelativePath(QStringLiteral("c:\\voip_ami_harlune_fail.txt")));

    LoadTitlePicture();
    SetClockColor(Qt::white);
    SetClockPicture(false);
    // Setting the state sends a change event at once, and changeEvent uses rxTray, so this has to
    // stay below the creation of the tray icon.
    setWindowState(Qt::WindowMaximized);

    // The desktop's logout asks first whether the session may end.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!manager.allowsInteraction()) {
            // No one may be asked now (the session manager allows no dialog, or wants it
            // fast): what is typed is saved, or kept as a draft where the server does not take
            // it, and the close that comes with the session's end asks nothing after it.
            unsavedwork::SaveAll();
            // Tells closeEvent that the session is ending, so it saves and closes without calling
            // AskExit or SettleAll.
            sessionEnds_ = true;
            return;
        }
        // The answer ends the interaction the session manager granted: a cancel is told in
        // it. Released first, the "done" would let the session go on and the cancel would need
        // a second interaction, one more dialog turn the desktop must grant (some show their
        // own "a program is blocking logout" for it).
        if (QueryEndSession())
            manager.release();
        else
            manager.cancel();
    });
}

// Frees only what belongs to the telephony window and its history; stopping telephony and
// disconnecting the database are FormClose's work. The global pointer is cleared only if it still
// names this window, so a main window created later stays registered.
TfrmAddrmain::~TfrmAddrmain()
{
    TelephonyService &cti = Telephony();
    cti.FreePhonesWindow();
    cti.SaveCallHistory();
    if (frmAddrmain == this)
        frmAddrmain = nullptr;
}

// Fills the menu bar and connects the items whose handlers are simple calls. The object names are
// more than labels: FindMenuDialog is asked for an item's dialog by that name, so renaming an item
// can cut it off from its dialog.
void TfrmAddrmain::BuildMenu()
{
    mmMenu = menuBar();
    auto item = [](QMenu *menu, const char *name, const char *caption, const QKeySequence &keys = {}) {
        QAction *action = menu->addAction(U(caption));
        action->setObjectName(QLatin1String(name));
        if (!keys.isEmpty())
            action->setShortcut(keys);
        return action;
    };
    // Separators are kept as named actions because some are hidden later: nnLine1 by
    // ApplyDutyRights, N19 by FormShow.
    auto line = [](QMenu *menu, const char *name) {
        QAction *action = menu->addSeparator();
        action->setObjectName(QLatin1String(name));
        return action;
    };
    auto menu = [this](const char *name, const char *caption) {
        QMenu *m = mmMenu->addMenu(U(caption));
        m->setObjectName(QLatin1String(name));
        return m;
    };

    N11 = menu("N11", "Tarnwick ? ");
    nnBackup = item(N11, "nnBackup", "자료 보관하기 (백업)", QKeySequence(Qt::CTRL | Qt::Key_B));
    nnRestore = item(N11, "nnRestore", "자료 가져오기 (복구)", QKeySequence(Qt::CTRL | Qt::Key_R));
    nnLine1 = line(N11, "nnLine1");
    Info = item(N11, "Info", "Tarnwick  About", QKeySequence(Qt::Key_F1));
    nnUpgradeinfo = item(N11, "nnUpgradeinfo", "업그레이드 정보");
    N28 = line(N11, "N28");
    nnHomepage = item(N11, "nnHomepage", "Tarnwick 고객지원 Homepage");
    N19 = line(N11, "N19");
    N1 = item(N11, "N1", "종료", QKeySequence(Qt::ALT | Qt::Key_F4));

    N15 = menu("N15", " 출력 ");
    N16 = item(N15, "N16", "프린트 환경 설정", QKeySequence(Qt::CTRL | Qt::Key_P));
    N7 = item(N15, "N7", "프린트 용지 여백 설정");

    N29 = menu("N29", " 환경 ");
    N33 = item(N29, "N33", "사용자 기초환경 설정");
    nnSmsconfig = item(N29, "nnSmsconfig", "메시지( SMS, LMS, MMS )서비스 발송 환경설정");
    nnPrnconfig = item(N29, "nnPrnconfig", "프린트 환경설정");
    N32 = line(N29, "N32");
    nnCticonfig = item(N29, "nnCticonfig", "발신자 표시 (녹취) 환경설정");
    N34 = line(N29, "N34");
    N27 = item(N29, "N27", "관계 설정 (그룹별 분류)", QKeySequence(Qt::Key_F2));
    N24 = item(N29, "N24", "존칭 설정 (우편물 발송)");
    nnSpecdays = item(N29, "nnSpecdays", "국경일/기념일 설정");
    N6 = line(N29, "N6");
    nnUser = item(N29, "nnUser", "사용자 관리     (추가/수정/삭제)");
    N2 = line(N29, "N2");
    nnFieldname = item(N29, "nnFieldname", "필드명 사용자 정의");
    nnDbchange = item(N29, "nnDbchange", "DATABASE (경로)변경");

    nnTools1 = menu("nnTools1", "도구");
    MsExcel1 = item(nnTools1, "MsExcel1", "Ms-Excel 자료 가져오기");
    N23 = line(nnTools1, "N23");
    nnConvert = item(nnTools1, "nnConvert", "특정 항목 일괄 변경");

    N4 = menu("N4", " 기타 ");
    resturctrbdMake1 = item(N4, "resturctrbdMake1", "DATABASE 구조 재 구성");
    N3 = item(N4, "N3", "방화벽 포트 오픈 (필수 포트만)");

    // Items whose dialogs are not part of this program yet stay in their place, disabled;
    // a subsystem that provides the item's dialog makes it live.
    for (QAction *pending : {N7, nnPrnconfig, nnCticonfig, N24, nnSpecdays, nnConvert}) {
        // The opener is copied into the lambda, since the loop variable is gone by the time the
        // item is clicked. An item that has an opener skips the disabling at the end of the loop.
        if (const MenuDialogOpener open = FindMenuDialog(pending->objectName())) {
            connect(pending, &QAction::triggered, this, [this, open] { open(this); });
            continue;
        }
        pending->setEnabled(false);
    }
    // The print settings and honorifics dialogs come with the printing subsystem.
    if (Printing().Available()) {
        for (QAction *settings : {N7, nnPrnconfig}) {
            // Needed because the loop above has disabled those of these items for which it found
            // no dialog; this block therefore has to run after it.
            settings->setEnabled(true);
            connect(settings, &QAction::triggered, this, [this] { Printing().OpenPrintSettings(this); });
        }
        N24->setEnabled(true);
        connect(N24, &QAction::triggered, this, [this] { Printing().OpenHonorifics(this); });
    }

    connect(N1, &QAction::triggered, this, &QWidget::close);
    connect(nnUser, &QAction::triggered, this, &TfrmAddrmain::nnUserClick);
    // The open contact list is refreshed only when the dialog returns true; after any other
    // outcome the rows stay as they are. The field name item below follows the same rule and
    // differs in the flag it passes.
    connect(N33, &QAction::triggered, this, [this] {
        if (RunConfigDialog(this, false))
            RefreshOpenContactList();
    });
    connect(nnFieldname, &QAction::triggered, this, [this] {
        if (RunConfigDialog(this, true))
            RefreshOpenContactList();
    });
    connect(nnSmsconfig, &QAction::triggered, this, [this] { Messaging().OpenSmsSettingsWindow(this); });
}

// Creates the tool-bar actions, gives two of them a drop-down menu, and routes the list openers
// through Creat_ListForm. ApplyMenuRights later hides some of these actions, so they must all
// exist by the time FormShow runs.
void TfrmAddrmain::BuildToolBar()
{
    tbBase = new QToolBar(pnMaintoolbar);
    tbBase->setObjectName(QStringLiteral("tbBase"));
    tbBase->setMovable(false);
    tbBase->setFloatable(false);
    tbBase->setIconSize(QSize(26, 26));
    tbBase->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // A negative tag is not stored at all. The action then has no tag property, and
    // Creat_ListForm, which tests for a readable number, would do nothing with it; tbNotice is
    // created that way.
    auto button = [this](const char *name, const QString &caption, const QString &hint, int tag) {
        QAction *action = tbBase->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        if (tag >= 0)
            SetTag(action, tag);
        return action;
    };
    // The tool-bar pictures are the installation's; a button known only by its hint shows
    // the hint as its caption.
    tbData = button("tbData", U("주소록"), U("고객관리\n(주소록)"), listwindow::kContactList);
    // Carries a tag but is left out of the opener loop below, so its click goes to tbSmsClick and
    // not to Creat_ListForm.
    tbSms = button("tbSms", QStringLiteral("SMS"), U("휴대폰\n문자발송"), 7);
    tbDailyDoc = button("tbDailyDoc", U("업무일지"), U("업무일지"), listwindow::kWorkLog);
    tbCash = button("tbCash", U("현금출납장"), U("현금출납장"), listwindow::kCashBook);
    tbCtilog = button("tbCtilog", U("통화/상담관리"), U("통화/상담관리"), listwindow::kCallLog);
    tbDaily = button("tbDaily", U("일정관리"), U("일정관리"), listwindow::kSchedule);
    tbNotice = button("tbNotice", U("공지사항"), U("공지사항"), -1);

    pmList = new QMenu(this);
    pmList->setObjectName(QStringLiteral("pmList"));
    miList = pmList->addAction(U("고객 리스트"));
    miList->setObjectName(QStringLiteral("miList"));
    // The same number as tbData, so the menu entry and the button body open the same list; the
    // second entry of the menu leads to the statistics.
    SetTag(miList, listwindow::kContactList);
    miListGraph = pmList->addAction(U("통계 자료 (고객 등록 현황)"));
    miListGraph->setObjectName(QStringLiteral("miListGraph"));
    SetTag(miListGraph, listwindow::kCustomerStatistics);
    pmCtilog = new QMenu(this);
    pmCtilog->setObjectName(QStringLiteral("pmCtilog"));
    nnCtolog = pmCtilog->addAction(U("통화 기록 (상담관리)"));
    nnCtolog->setObjectName(QStringLiteral("nnCtolog"));
    SetTag(nnCtolog, listwindow::kCallLog);
    nnCtiReport = pmCtilog->addAction(U("통계 자료 (통화/상담)"));
    nnCtiReport->setObjectName(QStringLiteral("nnCtiReport"));
    SetTag(nnCtiReport, listwindow::kCallStatistics);
    tbData->setMenu(pmList);
    tbCtilog->setMenu(pmCtilog);
    for (QAction *withMenu : {tbData, tbCtilog}) {
        // With this mode a click on the button body still triggers the action and opens the list,
        // while the arrow beside it opens the menu. The mode belongs to the QToolButton, not the
        // action, so the button the tool bar made for it is looked up first.
        if (auto *b = qobject_cast<QToolButton *>(tbBase->widgetForAction(withMenu)))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    }

    // The action is captured by value and passed as the sender, so one handler serves all openers
    // and the tag alone decides which window appears. A new opener needs a tag and an entry in
    // this list.
    for (QAction *opener : {tbData, tbDailyDoc, tbCash, tbCtilog, tbDaily, miList, miListGraph, nnCtolog, nnCtiReport})
        connect(opener, &QAction::triggered, this, [this, opener] { Creat_ListForm(opener); });
    connect(tbSms, &QAction::triggered, this, &TfrmAddrmain::tbSmsClick);
}

// Builds the black clock panel and leaves it in Panel6 without placing it; the constructor adds it
// to the time row. The digits stay empty until the first call of timeTimeTimer.
void TfrmAddrmain::BuildClock(QWidget *parent)
{
    Panel6 = Panel(parent, "Panel6");
    Panel6->setFixedWidth(167);
    // Without this the panel would not paint the black Window colour set in its palette below and
    // would show its parent's background.
    Panel6->setAutoFillBackground(true);
    QPalette black = Panel6->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    Panel6->setPalette(black);
    auto *row = new QHBoxLayout(Panel6);
    row->setContentsMargins(4, 2, 2, 2);
    row->setSpacing(1);

    mmAm = new QLabel(QStringLiteral("AM:"), Panel6);
    QFont segments(QStringLiteral("DejaVu Sans Mono"));
    segments.setStyleHint(QFont::Monospace);
    segments.setPointSize(10);
    segments.setBold(true);
    mmAm->setFont(segments);
    QPalette yellow = mmAm->palette();
    yellow.setColor(QPalette::WindowText, Qt::yellow);
    mmAm->setPalette(yellow);
    mmledH = ClockDigits(Panel6);
    mmledM = ClockDigits(Panel6);
    mmledS = ClockDigits(Panel6);
    sbClock = new QToolButton(Panel6);
    sbClock->setAutoRaise(true);
    sbClock->setIconSize(QSize(20, 20));
    connect(sbClock, &QToolButton::clicked, this, &TfrmAddrmain::sbClockClick);

    // Captures the font by reference, which is fine because the lambda is used only within this
    // function. Each call makes a new label, since one widget cannot stand at two places in the
    // row.
    auto colon = [this, &segments] {
        auto *label = new QLabel(QStringLiteral(":"), Panel6);
        label->setFont(segments);
        return label;
    };
    row->addWidget(mmAm);
    row->addWidget(mmledH);
    row->addWidget(colon());
    row->addWidget(mmledM);
    row->addWidget(colon());
    row->addWidget(mmledS);
    row->addWidget(sbClock);
}

// Creates pnState and its labels but does not add it to a layout, which is the constructor's job.
// The labels start out empty: labVersion is filled in FormShow, labDbconnected in the constructor.
void TfrmAddrmain::BuildStatusRow()
{
    pnState = Panel(centralWidget() ? centralWidget() : this, "pnState");
    pnState->setFixedHeight(50);
    pnState->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(pnState);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);

    Panel3 = Panel(pnState, "Panel3");
    auto *grid = new QGridLayout(Panel3);
    grid->setContentsMargins(4, 0, 4, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    labVersion = new QLabel(Panel3);
    labTotalcount = new QLabel(Panel3);
    labTotalcount->setMinimumWidth(50);
    cgDownload = new QProgressBar(Panel3);
    // The bar counts in percent from 0 to 100 and shows no text of its own.
    cgDownload->setRange(0, 100);
    cgDownload->setValue(0);
    cgDownload->setTextVisible(false);
    cgDownload->setFixedHeight(12);
    labDbconnected = new QLabel(Panel3);
    labDbconnected->setObjectName(QStringLiteral("labDbconnected"));
    labDbconnected->setMinimumWidth(20);
    labDbconnected->setAlignment(Qt::AlignCenter);
    pnState_sub = Panel(Panel3, "pnState_sub");
    auto *sub = new QHBoxLayout(pnState_sub);
    sub->setContentsMargins(0, 0, 0, 0);
    labSubcmd = new QLabel(pnState_sub);
    labState = new QLabel(pnState_sub);
    sub->addWidget(labSubcmd);
    sub->addWidget(labState, 1);

    // The grid has five columns. Row 0 holds two caption and value pairs and the connection mark;
    // in row 1 the progress bar covers columns 0 and 1, the caption takes column 2, and
    // pnState_sub covers columns 3 and 4.
    grid->addWidget(Caption("현재버젼", Panel3), 0, 0);
    grid->addWidget(labVersion, 0, 1);
    grid->addWidget(Caption("검색결과", Panel3), 0, 2);
    grid->addWidget(labTotalcount, 0, 3);
    grid->addWidget(labDbconnected, 0, 4);
    grid->addWidget(cgDownload, 1, 0, 1, 2);
    grid->addWidget(Caption("상태확인", Panel3), 1, 2);
    grid->addWidget(pnState_sub, 1, 3, 1, 2);
    // Column 3 takes all spare width, so the result count and the state text grow with the window
    // while the captions keep their size.
    grid->setColumnStretch(3, 1);

    pnCallerinfo = Panel(pnState, "pnCallerinfo");
    pnCallerinfo->setFixedWidth(683);
    row->addWidget(Panel3, 1);
    row->addWidget(pnCallerinfo);
}

void TfrmAddrmain::LoadTitlePicture()
{
    // A missing or broken picture leaves the strip plain rather than ending the program.
    if (!Dm || Dm->Branding.pic_list_title_batang.isEmpty())
        return;
    const QPixmap picture(GetExeSubPath(QStringLiteral("System"), Dm->Branding.pic_list_title_batang));
    if (picture.isNull())
        return;
    QPalette tiled = imgTitlebatang->palette();
    // A pixmap brush repeats, so a narrow picture fills the whole width of the strip. It shows
    // because the constructor turned on autoFillBackground for this label; the height is then
    // fixed to one picture so that it does not repeat downwards.
    tiled.setBrush(QPalette::Window, QBrush(picture));
    imgTitlebatang->setPalette(tiled);
    imgTitlebatang->setFixedHeight(picture.height());
}

// Show events come again each time the window returns from the tray, so shown_ lets the start-up
// run for the first one only.
void TfrmAddrmain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    // After the window is on the screen: the start-up may show modal notices over it.
    QMetaObject::invokeMethod(this, &TfrmAddrmain::FormShow, Qt::QueuedConnection);
}

// The second half of the start-up, run once from the event loop. The order carries meaning:
// settings are loaded before rights are applied, rights before the first list opens, and telephony
// starts after the notices and the backup question.
void TfrmAddrmain::FormShow()
{
    pnDebug->hide();
    slDebug->hide();
    // One tick by hand shows the time at once instead of a second later, and gives lastTick_ a
    // value for the first alarm check of the running timer.
    timeTimeTimer();
    timeTime->start();

    if (Dm) {
        LoadBrandingInfo(Dm->Branding);
        LoadUserSettings(Dm->UserSettings);
        // Comes after LoadUserSettings because the titles are stored inside the same UserSettings
        // object.
        LoadFieldTitles(Dm->UserSettings.field_titles);
        Printing().LoadPrintTitles(Dm->PrintTitles);
        LoadBrowseSettings(Dm->BrowseSettings);
        Messaging().LoadSmsSettings(Dm->SmsSettings);
        Telephony().LoadCtiSettings(Dm->CtiSettings);
        LoadDatabasePath(Dm->DatabasePathSettings);

        // "Ver:01.00_2014/03/01:0" shows " 01.00_2014/03/01:0".
        labVersion->setText(QLatin1Char(' ') + Dm->UserSettings.version.mid(4));

        const UserSettings &us = Dm->UserSettings;
        // Either flag is enough to ask the server. The network is tested last, so it is not
        // queried at all when both are off. The answer is handed to ActOnUpdateAnswer when it
        // arrives, and the start-up does not wait for it.
        if ((us.is_autoupgrade == 1 || us.is_shownotice == 1) && isInternetConnected())
            CheckUpdateServerAsync(this, us, clockNow(), [this](const UpdateServerAnswer &a) { ActOnUpdateAnswer(a); });

        // Written after the check has been started, so CheckUpdateServerAsync is called with the
        // date of the previous start still in the settings. The date is set whether or not a check
        // was made.
        Dm->UserSettings.upgrade_lastcheckdate = clockNow().date().toString(QStringLiteral("yyyy-MM-dd"));
        SaveUserSettingsOrTell(Dm->UserSettings, this);

        ApplyDutyRights();
        ApplyMenuRights();
    }
    N19->setVisible(false);
    // Opens the contact list the same way a click on its button would, through the tag. The
    // settings and field titles are loaded by now.
    Creat_ListForm(tbData);
    // A program run from a removable drive shows no minimise button of its own.
    sbMini->setVisible(!onRemovableDrive());

    ShowReadmePage();

    // The splash has done its work once the main window stands.
    if (CurrentMainWindowStart().closeSplash)
        CurrentMainWindowStart().closeSplash();

    RemindOfBackup();
    if (CurrentMainWindowStart().options.clearErrorRecord)
        OpenErrorClear();

    TelephonyService &cti = Telephony();
    cti.ArrangeCtiPanel();
    // The counterpart of StopCti in FormClose. The panel is arranged first, and the history and
    // pending recordings follow once telephony has started.
    cti.StartCti();
    cti.CtiStartedHook();
    cti.LoadCallHistory();
    cti.CtiShowHook();
    cti.QueuePendingRecordings();

    // A negative result is the only case reported to the user; zero and positive values pass in
    // silence.
    if (Dm && Dm->SmsSettings.last_auto_result < 0)
        Messaging().ShowAutoResultNotice(Dm->SmsSettings.last_auto_result, Dm->SmsSettings.last_auto_text);
    // Messages left unsent when the program last ended come back once the window stands.
    QTimer::singleShot(0, this, [this] { Messaging().OfferMessageDrafts(this); });
    // What the start put in place (the list, its count, the call panel) asked for a new layout;
    // laid out now, before the first paint, the window is drawn once in its final form instead
    // of once as it was mapped and once again whole.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QString NoticeViewerMissingText(const QString &noticeAddress)
{
    QString text = U("새로운 공지사항이 있지만 공지사항을 볼 프로그램(Lessard)이 설치되어 있지 않습니다.");
    // The address helps only when it is a page the user can open in a browser; the blank
    // page that stands for "none set" is no help.
    const QUrl url(noticeAddress.trimmed(), QUrl::StrictMode);
    // Strict parsing rejects malformed addresses, and the host test drops those that name a scheme
    // but no server. For example, "about:blank" parses well but has the scheme "about", so the
    // message is shown without an address. QUrl gives the scheme in lower case, so capitals in the
    // setting do no harm.
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty())
        text += QLatin1Char('\n') + noticeAddress.trimmed();
    return text;
}

// Reads the answer as two independent findings: 1 is a new version, 2 a new notice, 3 both; any
// other value does nothing. With 3 the upgrade question comes first, and the notice is still shown
// if the user agrees to it.
void TfrmAddrmain::ActOnUpdateAnswer(const UpdateServerAnswer &answer)
{
    if (!Dm)
        return;
    // The wish to leave is only noted here and acted on at the very end; closing at once would end
    // the program before the notice was handled.
    bool leave = false;
    if (answer.result == 1 || answer.result == 3) {
        if (AskYesNo(U("새로운 버젼이 확인 되었습니다.\n새로운 버젼으로 업그레이드 하시겠습니까 ? "), this, U("확인"))) {
            // Upgrade.exe is used if it is found in the program folder, otherwise Update.exe is
            // tried. RunProgram returns 0 when nothing was started, which is the case that leads
            // to the message.
            const QString updater =
                platform::FindProgram(platform::ProgramFolder(), QStringLiteral("Upgrade.exe")).isEmpty()
                    ? QStringLiteral("Update.exe")
                    : QStringLiteral("Upgrade.exe");
            // Leaving only makes sense when the updater really runs; otherwise the user keeps
            // working and is told why nothing happened.
            if (RunProgram(updater) != 0)
                leave = true;
            else
                ShowMessage(U("업그레이드 프로그램이 설치되어 있지 않습니다."), this);
        }
    }
    if (answer.result == 2 || answer.result == 3) {
        SetCurrentDirToExe();
        // A notice is never dropped without a word: without its viewer the user is told,
        // as for the updater.
        if (RunProgram(QStringLiteral("Lessard.exe"), {QStringLiteral("url:") + Dm->BrowseSettings.www_notice,
                                                       QStringLiteral("newnotice:") + answer.noticeStamp})
            == 0)
            ShowMessage(NoticeViewerMissingText(Dm->BrowseSettings.www_notice), this);
    }
    if (leave)
        CloseWithoutAsking();
}

// The presence of the page is the switch: as long as the file lies in the system folder, it is
// shown at every start.
void TfrmAddrmain::ShowReadmePage()
{
    const QString readme = GetExeRelativePath(QStringLiteral(".\\system\\readme_register.htm"));
    if (!QFile::exists(readme))
        return;
    SetCurrentDirToExe();
    // Without the viewer the page opens in the desktop's browser: it is a file of our own
    // folder.
    if (RunProgram(QStringLiteral("Lessard.exe"), {readme}) == 0)
        OpenWithDesktopOrTell(readme, this);
}

void TfrmAddrmain::RemindOfBackup()
{
    if (!Dm)
        return;
    const QDateTime now = clockNow();
    const QString last = FindLastBackupDate(GetExeRelativePath(QStringLiteral(".\\Backup")));
    // The rule gets the settings, the database mode, the date of the last backup and the current
    // time, and a "not due" ends here without a question. The same moment is used for the rule and
    // the question, so both speak of the same day.
    if (!IsBackupReminderDue(Dm->UserSettings, Dm->DatabasePathSettings.clientserver_mode, last, now))
        return;
    if (!AskBackup(this, Dm->UserSettings, last, now.date()))
        return;
    SetCurrentDirToExe();
    // Once the backup program runs, this window closes without questions: closeEvent saves typed
    // work and FormClose disconnects the database. If it did not start, the user is told and the
    // program stays open.
    if (RunProgram(QStringLiteral("Mossgate.exe"), {QStringLiteral("BACKUP")}) != 0)
        CloseWithoutAsking();
    else
        ShowMessage(U("백업 프로그램이 설치되어 있지 않습니다."), this);
}

void TfrmAddrmain::OpenErrorClear()
{
    // Deleting a whole day of a table is the administrator's decision alone.
    if (!Dm || Dm->UserSettings.DUTY != 1) {
        ShowMessage(U("오류 레코드 삭제는 관리자만 사용할 수 있습니다."), this);
        return;
    }
    TfrmError_clear dialog(this);
    // The dialog lives on the stack and outlasts its run, so deletedRows can still be read below.
    // With no rows deleted the list is left alone.
    RunDialog(dialog);
    // The open list must not keep showing rows that are gone.
    if (dialog.deletedRows > 0)
        RefreshOpenContactList();
}

// Hides the user, backup, restore and tools entries from those who may not use them. For instance,
// mode 0 on a removable drive leaves everything visible for any user, mode 0 on a fixed disk hides
// the entries from a non-administrator, and mode 2 hides them from an administrator too.
void TfrmAddrmain::ApplyDutyRights()
{
    if (!Dm)
        return;
    const int mode = Dm->DatabasePathSettings.clientserver_mode;
    const bool administrator = Rights::Of(Dm->UserSettings).Administrator();
    // A local installation carried on a USB drive belongs to whoever carries it.
    if (mode == 0 && onRemovableDrive())
        return;
    if (mode == 2 || !administrator) {
        for (QAction *action : {nnUser, nnBackup, nnRestore, nnLine1})
            action->setVisible(false);
        // A menu is taken off the menu bar through its menuAction; hiding the QMenu itself would
        // only affect the opened popup.
        nnTools1->menuAction()->setVisible(false);
    }
    // Gives one entry back after the block above has hidden it, so it has to stay last. It applies
    // to an administrator whose databasecs_subid begins with a colon.
    if (Dm->DatabasePathSettings.databasecs_subid.startsWith(QLatin1Char(':')) && administrator)
        nnUser->setVisible(true);
}

// Only hides entries and does not show any again, so calling it after a right has been granted
// will not bring an entry back. The two statistics entries are hidden on their own, while the
// buttons that hold their menus stay.
void TfrmAddrmain::ApplyMenuRights()
{
    if (!Dm)
        return;
    const Rights rights = Rights::Of(Dm->UserSettings);
    if (!rights.CashBook())
        tbCash->setVisible(false);
    if (!rights.Schedule())
        tbDaily->setVisible(false);
    if (!rights.CustomerStatistics())
        miListGraph->setVisible(false);
    if (!rights.CallStatistics())
        nnCtiReport->setVisible(false);
    if (!rights.WorkLog())
        tbDailyDoc->setVisible(false);
}

void TfrmAddrmain::Creat_ListForm(QObject *sender)
{
    if (!sender)
        return;
    bool ok = false;
    // ok is false when the object has no tag property or one that is not a number, and the call
    // then does nothing. Without that test a missing tag would read as 0 and could be taken for a
    // real one.
    const int tag = sender->property(kTag).toInt(&ok);
    if (ok)
        OpenChildForm(tag);
}

// Swaps the list window in pnView. Asking for the contact list while it is open only refreshes it;
// asking for another kind that is already open closes that window and builds a new one.
void TfrmAddrmain::OpenChildForm(int tag)
{
    // Looked up before anything is closed, so a tag with no registered window leaves the current
    // list standing.
    const ListWindowFactory factory = FindListWindow(tag);
    if (!factory)
        return;
    // Zero means the wanted contact list is already there and has been refreshed. Any other result
    // does not promise an empty panel, which is why the next test follows.
    if (CloseChildForms(tag) == 0)
        return;
    // A window that refused to close keeps the panel: never two list windows at once.
    if (OpenListWindow())
        return;
    QWidget *window = factory(pnView);
    if (!window)
        return;
    // setParent clears the window flags, so a widget the factory made as a separate top-level
    // window becomes a child of the panel. It also hides the widget, so show() has to come
    // afterwards.
    if (window->parentWidget() != pnView || window->isWindow())
        window->setParent(pnView);
    pnView->layout()->addWidget(window);
    window->show();
    // The entry holds a guarded pointer, which turns null by itself when the window is deleted;
    // readers of listWindows_ therefore test it before use.
    listWindows_.append({tag, window});
}

void TfrmAddrmain::RefreshOpenContactList()
{
    for (const ListWindowEntry &e : std::as_const(listWindows_)) {
        if (e.tag != listwindow::kContactList || e.window.isNull())
            continue;
        // The cast gives null for a window that does not offer the TListWindow interface, and such
        // a window is passed over.
        if (auto *list = dynamic_cast<TListWindow *>(e.window.data()))
            list->RefreshList();
    }
}

// Returns 0 if the contact list was asked for and is already open, 1 after it has tried to close
// the others. It returns 1 even when a window refuses to close, so the caller has to check with
// OpenListWindow.
int TfrmAddrmain::CloseChildForms(int tag)
{
    // Entries whose window was deleted elsewhere are dropped first; otherwise a dead contact list
    // could be met in the search below and count as open.
    listWindows_.removeIf([](const ListWindowEntry &e) { return e.window.isNull(); });
    if (tag == listwindow::kContactList) {
        for (const ListWindowEntry &e : std::as_const(listWindows_)) {
            if (e.tag != listwindow::kContactList)
                continue;
            if (auto *list = dynamic_cast<TListWindow *>(e.window.data()))
                list->RefreshList();
            return 0;
        }
    }
    // Works on a copy because entries are removed from listWindows_ inside the loop, and closing a
    // window may run code that touches the list as well.
    const QList<ListWindowEntry> open = listWindows_;
    for (const ListWindowEntry &e : open) {
        // Guarded because close() can end in the window's deletion; the pointer then reads as null
        // afterwards instead of dangling.
        QPointer<QWidget> window = e.window;
        if (!window)
            continue;
        // The slot goes with the window now, not when its deferred deletion runs after the
        // next contact list has taken the slot.
        if (Dm && Forms()->frmListdata && Forms()->frmListdata == dynamic_cast<ContactListWindow *>(window.data()))
            Forms()->frmListdata = nullptr;
        // Read before close(), since the window may no longer be there to ask.
        const bool freesItself = window->testAttribute(Qt::WA_DeleteOnClose);
        // A refusal, such as a window with unsaved work that the user wants to keep, leaves it in
        // the layout and in listWindows_.
        if (!window->close())
            continue;
        if (window) {
            // Taken out of the layout at once, because its deletion is deferred and the next
            // window is added before that. A window with WA_DeleteOnClose has already arranged its
            // own deletion, so only the others get deleteLater.
            pnView->layout()->removeWidget(window);
            if (!freesItself)
                window->deleteLater();
        }
        listWindows_.removeIf([&window](const ListWindowEntry &x) { return x.window == window; });
    }
    return 1;
}

// Visibility is measured relative to pnView, so an open list still counts while the main window is
// minimised or hidden in the tray. A window that was closed and only waits for deletion does not
// count.
QWidget *TfrmAddrmain::OpenListWindow() const
{
    for (const ListWindowEntry &e : listWindows_) {
        if (e.window && e.window->isVisibleTo(pnView))
            return e.window;
    }
    return nullptr;
}

// Uses the same visibility rule as OpenListWindow; -1 stands for no open list.
int TfrmAddrmain::OpenListTag() const
{
    for (const ListWindowEntry &e : listWindows_) {
        if (e.window && e.window->isVisibleTo(pnView))
            return e.tag;
    }
    return -1;
}

// Returns true for the three messages it knows and false for others, which leaves those to the
// caller. An end-session message with a wParam other than 1 counts as handled but changes nothing.
bool TfrmAddrmain::Dispatch(int message, int wParam)
{
    switch (message) {
    case WM_ENDSESSION_MESSAGE:
        if (wParam == 1) {
            // The session ends now, with no one left to answer: what is still typed is saved
            // before the database goes.
            unsavedwork::SaveAll();
            if (Dm)
                Dm->DisconnectDatabase();
        }
        return true;
    case UM_BRINGTOFRONT:
        BringToFront();
        return true;
    case UM_CLOSEAPP:
        CloseWithoutAsking();
        return true;
    default:
        return false;
    }
}

void TfrmAddrmain::BringToFront()
{
    aeEventRestore();
}

// The answer is stored as well as returned: after a yes, closeEvent does not ask again, and after
// a cancel the flag is false, so a later close asks as usual.
bool TfrmAddrmain::QueryEndSession()
{
    sessionEnds_ = unsavedwork::SettleAll();
    return sessionEnds_;
}

// The flag stays set, so closeEvent takes its saving path without questions. It also works while
// the window is hidden in the tray, since close() delivers the event to a hidden widget too.
void TfrmAddrmain::CloseWithoutAsking()
{
    CloseWithoutAskingFlag = 1;
    close();
}

void TfrmAddrmain::nnUserClick()
{
    if (!Dm)
        return;
    // Mode 2 is turned away before the login is looked at, so even an administrator gets the
    // server-only message there.
    if (Dm->DatabasePathSettings.clientserver_mode == 2) {
        ShowMessage(U("이 메뉴는 메인(SERVER)에서만 사용 할 수 있습니다."), this);
        return;
    }
    // The id is the logged-in row's; the administrator flag of that row must agree.
    if (Dm->UserSettings.user_id.toUpper() != QLatin1String("ADMIN") || !Rights::Of(Dm->UserSettings).Administrator()) {
        ShowMessage(U("이 메뉴는 관리자 [admin]로 접속했을 경우만 사용 할 수 있습니다."), this);
        return;
    }
    if (!frmUserAdmin)
        frmUserAdmin = new TfrmUserAdmin(this);
    // Runs modally and is then deleted; resetting the pointer makes the next click build a new
    // dialog instead of using a freed one.
    frmUserAdmin->exec();
    delete frmUserAdmin;
    frmUserAdmin = nullptr;
}

void TfrmAddrmain::tbSmsClick()
{
    Messaging().OpenSmsWindow(this, {});
}

// Returns 1 if the program may end. With no question installed the answer is yes, so a start
// without askExit closes without this prompt.
int TfrmAddrmain::AskExit()
{
    const auto &ask = CurrentMainWindowStart().askExit;
    if (!ask)
        return 1;
    return ask(this) ? 1 : 0;
}

void TfrmAddrmain::closeEvent(QCloseEvent *event)
{
    // Reached when a further close event arrives after FormClose has run; it is accepted at once,
    // so that telephony and the database are not shut down twice.
    if (closed_) {
        event->accept();
        return;
    }
    // FormCloseQuery. The windows' typed work ends with the program only as each window's
    // own close would let it; a close that cannot ask saves it.
    if (CloseWithoutAskingFlag == 1 || sessionEnds_) {
        unsavedwork::SaveAll();
    } else if (AskExit() != 1 || !unsavedwork::SettleAll()) {
        event->ignore();
        return;
    }
    // A running recording is cancelled and stopped before FormClose shuts telephony down.
    if (LocalRecording) {
        Telephony().CancelLocalRecording();
        Telephony().StopLocalRecording();
    }
    FormClose();
    event->accept();
}

void TfrmAddrmain::FormClose()
{
    // Set before the rest so that a close event or a minimise arriving during the shutdown finds
    // the window already closed: closeEvent accepts it and aeEventMinimize does nothing.
    closed_ = true;
    // The program ends: a server that has stopped answering may keep it no longer than a
    // moment per connection, as at a quit signal.
    platform::SocketWatch::QuitAsked();
    rxTray->hide();
    Telephony().StopCti();
    SaveExePathToRegistry();
    if (Dm)
        Dm->DisconnectDatabase();
}

void TfrmAddrmain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The second branch covers a restore made by the window manager instead of the tray. It asks
    // for a visible window because, while the window is hidden in the tray, the icon is the way
    // back and has to stay.
    if (isMinimized())
        aeEventMinimize();
    else if (rxTray->isVisible() && isVisible())
        rxTray->hide();
}

void TfrmAddrmain::aeEventMinimize()
{
    // Without a tray the window stays on the task bar: hiding it would leave no way back.
    if (closed_ || !trayAvailable())
        return;
    rxTray->show();
    // Hidden once the minimise has settled; hiding inside the state change confuses some
    // window managers.
    QTimer::singleShot(0, this, [this] {
        // Both conditions are tested again because the user may have restored the window in the
        // meantime; aeEventRestore clears the minimised state and hides the icon, and the window
        // then must not vanish.
        if (isMinimized() && rxTray->isVisible())
            hide();
    });
}

void TfrmAddrmain::aeEventRestore()
{
    // Removes only the minimised bit, so a window that was maximised comes back maximised. This
    // precedes show(), which would otherwise bring the window up still minimised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    rxTray->hide();
}

void TfrmAddrmain::rxTrayClick()
{
    aeEventRestore();
}

void TfrmAddrmain::mmTryrestoryClick()
{
    aeEventRestore();
}

void TfrmAddrmain::sbMiniClick()
{
    // The tray is not touched here: the state change reaches changeEvent, which calls
    // aeEventMinimize.
    showMinimized();
}

// Runs once a second and once by hand from FormShow. It redraws the clock and then checks the
// alarm with the same moment, so the display and the alarm cannot disagree.
void TfrmAddrmain::timeTimeTimer()
{
    const QDateTime now = clockNow();
    const QTime time = now.time();
    const int hour = time.hour();
    if (hour < 12) {
        mmledH->display(hour);
        mmAm->setText(QStringLiteral("AM:"));
    } else {
        // Noon stays 12 and later hours lose 12: 12:05 shows 12 with PM, 15:05 shows 3 with PM.
        // Hours before noon are shown as they are, so 00:05 shows 0 with AM.
        mmledH->display(hour == 12 ? 12 : hour - 12);
        mmAm->setText(QStringLiteral("PM:"));
    }
    mmledM->display(TwoDigits(time.minute()));
    mmledS->display(TwoDigits(time.second()));

    // The check gets both the previous and the present tick, so lastTick_ may be moved forward
    // only after it.
    const bool due = IsAlarmDue(AlarmInfo, lastTick_, now);
    lastTick_ = now;
    if (due) {
        Telephony().PlaySoundFile(AlarmInfo.alram_sound_filename);
        SetClockColor(QColor(QStringLiteral("lime")));
        // A sound alone is easily missed (no speaker, a silent PC): the text stays on the
        // screen until it is confirmed.
        if (!frmAlarm_notice)
            frmAlarm_notice = new TfrmAlarm_notice(this);
        // A repeating alarm shows the hour it went off in, a single one the hour that was set.
        // With 9:30:00 set and a repeat going off at 14:30, the notice says 14:30:00. This hour
        // hides the outer variable of the same name.
        const int hour = AlarmInfo.alram_isloop == 1 ? time.hour() : AlarmInfo.alram_sound_si;
        // The notice window is created at the first alarm and used again after that, so its time
        // and text are filled in anew each time before it is shown.
        frmAlarm_notice->ShowAlarm(QTime(hour, AlarmInfo.alram_sound_bun, AlarmInfo.alram_sound_cho),
                                   AlarmInfo.alram_doc);
        frmAlarm_notice->show();
        frmAlarm_notice->raise();
    }
}

// One click both silences a sounding alarm and opens the setting dialog. The sound, the notice and
// the lime digits are cleared first, so they stay cleared even if the dialog is cancelled.
void TfrmAddrmain::sbClockClick()
{
    Telephony().StopSound();
    if (frmAlarm_notice)
        frmAlarm_notice->close();
    SetClockColor(Qt::white);
    SetClockPicture(false);
    // Fetches the stored alarm again before the dialog is filled from it.
    LoadAlarmInfo(AlarmInfo);

    TfrmGet_time_info dialog(this);
    dialog.ShowAlarm(AlarmInfo);
    dialog.exec();
    if (dialog.AlarmAccepted != 1)
        return;
    dialog.TakeAlarm(AlarmInfo);
    // Set after TakeAlarm, which writes into the same object, and before SaveAlarmInfo, so that
    // the stored alarm is marked as active.
    AlarmInfo.alram_isalram = 1;
    SetClockPicture(true);
    SaveAlarmInfo(AlarmInfo);
}

void TfrmAddrmain::SetClockColor(const QColor &colour)
{
    for (QLCDNumber *digits : {mmledH, mmledM, mmledS}) {
        QPalette pal = digits->palette();
        // In the flat style the digits are drawn in WindowText. Light and Dark are the shades
        // QLCDNumber uses for raised segments, so setting all three keeps the colour uniform if
        // the segment style is changed.
        pal.setColor(QPalette::WindowText, colour);
        pal.setColor(QPalette::Light, colour);
        pal.setColor(QPalette::Dark, colour);
        digits->setPalette(pal);
    }
}

QColor TfrmAddrmain::ClockColor() const
{
    // One digit field is enough to ask, since SetClockColor gives all three the same colour.
    return mmledH->palette().color(QPalette::WindowText);
}

void TfrmAddrmain::SetClockPicture(bool bell)
{
    // Remembers which meaning is shown, independently of whether the picture comes from a file or
    // is drawn.
    clockShowsBell_ = bell;
    QPixmap picture(GetExeSubPath(QStringLiteral("System"), bell ? QStringLiteral("sb_bell.bmp")
                                                                 : QStringLiteral("sb_clock.bmp")));
    if (picture.isNull())
        picture = DrawnClockPicture(bell);
    sbClock->setIcon(QIcon(picture));
}

// Moves one row so that it ends up at index "to" of the finished grid. With rows A, B, C, D,
// moving 0 to 2 gives B, C, A, D, and moving 3 to 1 gives A, D, B, C. Equal or out-of-range
// indexes leave the grid unchanged.
void MoveGridRow(QTableWidget *grid, int from, int to)
{
    const int rows = grid->rowCount();
    if (from == to || from < 0 || to < 0 || from >= rows || to >= rows)
        return;
    const int columns = grid->columnCount();
    QList<QTableWidgetItem *> moved;
    // takeItem hands the items over to this function; left in the grid, they would be deleted
    // together with the row. An empty cell yields null, which keeps its place in the list so the
    // columns still match.
    for (int c = 0; c < columns; ++c)
        moved.append(grid->takeItem(from, c));
    grid->removeRow(from);
    // "to" needs no correction for the removed row: it counts in the grid as it stands after the
    // removal, and one row fewer still leaves the last index valid for an insertion at the end.
    grid->insertRow(to);
    // setItem gives ownership back to the grid. Only the items are carried over, so a widget set
    // into a cell or a height set for the row does not move with them.
    for (int c = 0; c < columns; ++c)
        grid->setItem(to, c, moved.at(c));
}
