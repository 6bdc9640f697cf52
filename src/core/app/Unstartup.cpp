#include "core/platform/ProgramStart.h"
#include "core/app/Unstartup.h"

#include "core/shell/Unaddrmain.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unfirebird.h"
#include "core/users/Ungetkey.h"
#include "core/settings/Uninifile.h"
#include "core/app/Unexit_program.h"
#include "core/app/Unlogo.h"
#include "core/ui/Undatanotices.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Ununsavedwork.h"
#include "core/users/Unconfig.h"
#include "core/users/Unlogintoken.h"
#include "core/users/Unpassword.h"
#include "core/settings/Unpathfunction.h"
#include "core/platform/ComServer.h"
#include "core/platform/DisplayWatch.h"
#include "core/platform/PrivateFolder.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/SystemFolder.h"
#include "core/platform/QuitSignals.h"
#include "core/platform/SingleInstance.h"
#include "core/platform/WorkerThreads.h"
#include "core/services/Dayview.h"

#include "core/platform/QtTranslations.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QFile>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

bool ApplyRestructMarker(const QString &markerName)
{
    const QString path = GetExeRelativePath(markerName);
    if (!QFile::exists(path))
        return false;
    if (!Dm->ConnectDatabase(true))
        return false;
    Dm->DisconnectDatabase();
    QFile::remove(path);
    return true;
}

namespace {

// The database's owner, as the server knows it; empty when it cannot be read.
QString DatabaseOwner()
{
    QSqlQuery q(Dm->fdbAddr);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT MON$OWNER FROM MON$DATABASE")) || !q.next())
        return {};
    return q.value(0).toString().trimmed();
}

// On a server every PC of the office shares the admin account, and any person at any PC can
// start the program with RESETPWD: only whoever knows the database owner's password (typed
// here, never the one in the settings) may put it back. The password is checked by a login
// of the owner's own, with the bounds of any first connect.
bool OwnerAllowsReset()
{
    const QString owner = DatabaseOwner();
    const QString who = owner.isEmpty() ? QString::fromUtf8("데이터베이스 소유자") : owner;
    const QString refused =
        QString::fromUtf8("서버의 데이터베이스에서는 데이터베이스 소유자(%1)의 비밀번호를 아는 사람만 "
                          "admin 계정의 비밀번호를 기본 값으로 되돌릴 수 있습니다. 바꾸지 않았습니다.")
            .arg(who);
    if (owner.isEmpty()) {
        ShowMessage(refused);
        return false;
    }
    QInputDialog ask;
    ask.setWindowTitle(QStringLiteral("RESETPWD"));
    ask.setLabelText(QString::fromUtf8("admin 계정의 비밀번호를 기본 값으로 되돌립니다.\n"
                                       "데이터베이스 소유자(%1)의 비밀번호를 입력하십시오.")
                         .arg(owner));
    ask.setTextEchoMode(QLineEdit::Password);
    ask.setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    const bool typed = ask.exec() == QDialog::Accepted && !ask.textValue().isEmpty();
    const FirebirdLogin login{owner, ask.textValue()};
    ask.setTextValue(QString());
    if (!typed) {
        ShowMessage(refused);
        return false;
    }
    const FirebirdServerProbe probe =
        WaitForFirebirdServer([path = Dm->DatabasePathSettings] { return BuildDatabaseName(path); }, login,
                              TDm::kConnectTimeoutMs, TDm::kConnectTimeoutMs + TDm::kLoginAnswerTimeoutMs);
    if (!probe.answered) {
        ShowMessage(QString::fromUtf8("데이터베이스 소유자(%1)로 서버에 접속하지 못해 admin 계정의 비밀번호를 바꾸지 "
                                      "않았습니다. 비밀번호를 확인하십시오.\n%2")
                        .arg(owner, probe.error));
        return false;
    }
    return true;
}

} // namespace

bool ResetAdminPassword(const QString &firstParameter)
{
    if (!ParseStartOptions(firstParameter).resetPassword)
        return true;
    if (!Dm->ConnectDatabase(true))
        return true;
    if (Dm->DatabasePathSettings.clientserver_mode != 0 && !OwnerAllowsReset()) {
        Dm->DisconnectDatabase();
        return false;
    }
    QSqlQuery q = Dm->fqrTemp();
    const bool ok = ExecBound(q, QStringLiteral("UPDATE USERINFO SET userid = 'admin', userpwd = ? WHERE oid = 'admin_oid'"),
                              {HashPassword(AdminDefaultPassword())});
    // Stored logins of the account go with its old password.
    if (ok)
        RevokeLoginTokens(QStringLiteral("admin_oid"));
    if (ok)
        ShowMessage(QString::fromUtf8("admin 계정의 기본 password를 기본 값으로 바꿨습니다."));
    else
        ReportDatabaseError(FailureOn(Dm->fdbAddr_update, q.lastError()));
    q.finish();
    Dm->DisconnectDatabase();
    return ok;
}

bool RunDailyHandOver(const QString &firstParameter, const QDate &today)
{
    if (ParseStartOptions(firstParameter).todayExact)
        return false;
    LoadUserSettings(Dm->UserSettings);
    if (Dm->UserSettings.is_daily_tidewatch_show != 1)
        return false;
    // Byte-wise text comparison, as the dates are stored: an empty date is older than any.
    const QByteArray last = Dm->UserSettings.tide_watch_lastdate.toLatin1();
    if (last >= today.toString(QStringLiteral("yyyy-MM-dd")).toLatin1())
        return false;
    // The user who is logged in now comes back with the companion's hand-back, without the
    // dialog: a one-time login travels in the companion's environment.
    const UserSettings &us = Dm->UserSettings;
    const QString token = us.logged_in ? IssueHandOverToken(us.user_oid) : QString();
    Dm->DisconnectDatabase();
    SetCurrentDirToExe();
    if (!token.isEmpty())
        qputenv(HandOverVariable(), HandOverValue(token, us.user_id).toUtf8());
    const bool started = RunProgram(CompanionProgram(), {TodayParameter()}, false) != 0;
    qunsetenv(HandOverVariable());
    return started;
}

void InstallStartServices(const QString &firstParameter)
{
    InstallDataNotices();
    // A settings file the store refuses (too large, unreadable) is told in a box.
    TIniFile::SetProblemReporter([](const QString &text) { ShowMessage(text); });
    MainWindowStart start;
    start.askExit = [](QWidget *owner) {
        TfrmExit_program question(owner);
        question.Ask();
        return question.ExitConfirmed == 1;
    };
    start.closeSplash = [] {
        if (frmLogo) {
            frmLogo->hide();
            delete frmLogo;
            frmLogo = nullptr;
        }
    };
    start.showAbout = [] {
        // The splash itself, unless it is still up from the start.
        if (frmLogo)
            return;
        TfrmLogo about;
        frmLogo = &about;
        about.setWindowModality(Qt::ApplicationModal);
        about.show();
        // The splash closes itself on a click or a key by hiding.
        while (about.isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        frmLogo = nullptr;
    };
    start.options = ParseStartOptions(firstParameter);
    SetMainWindowStart(std::move(start));
}

QString ProgramFolderRefusedText(const QString &problem)
{
    return QString::fromUtf8("프로그램 폴더를 믿을 수 없어 시작하지 않습니다.\n%1\n\n"
                             "프로그램 폴더와 그 안의 프로그램은 이 사용자(또는 root)의 것이어야 하고, "
                             "다른 사용자가 쓸 수 없어야 합니다.")
        .arg(problem);
}

QString RunningInstanceResetText()
{
    return QString::fromUtf8("Tarnwick이 이미 실행 중이어서 admin 계정의 비밀번호를 바꾸지 않았습니다.\n"
                             "실행 중인 Tarnwick을 종료한 뒤 RESETPWD로 다시 시작하십시오.");
}

namespace {

// Set while the main loop runs: an exit() then comes from deep inside, not from main's end.
std::atomic<bool> g_mainLoopRuns{false};

// The display's connection broken (the X server gone, a remote desktop dropped, a session
// ended without a signal) makes the windowing layer call exit() from inside the event loop:
// no window can be drawn or asked any more, and main never gets its turn. Typed work is kept
// as local drafts then, without the database or the display.
void KeepDraftsOnAnExitFromInside()
{
    if (!g_mainLoopRuns.exchange(false))
        return;
    std::fputs("The program is made to leave from inside its event loop; typed work is kept as drafts\n", stderr);
    unsavedwork::KeepAllDrafts();
    // The display is gone and main never gets its turn: the rest of the exit handlers would
    // tear down libraries under the workers and windows still holding them. The end of a
    // session is a normal end of the program, with its typed work kept.
    platform::EndTrackedWorkers(platform::kWorkerEndBoundMs);
    std::fflush(nullptr);
    ::_exit(0);
}

QtMessageHandler g_earlierMessageHandler = nullptr;

// The windowing layer says that the display's connection broke just before its exit(): the
// drafts are kept here, while every window and every static of the program still lives. By
// the time the exit handlers run, the statics made after the main loop began (the registry of
// windows with typed work among them) are torn down already.
void SeeTheDisplayBreak(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (g_earlierMessageHandler)
        g_earlierMessageHandler(type, context, text);
    const QCoreApplication *app = QCoreApplication::instance();
    if (type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke")) && app
        && QThread::currentThread() == app->thread())
        KeepDraftsOnAnExitFromInside();
}

} // namespace

void CloseProgramOnSignal()
{
    // The main window goes through its own close path (telephony stopped, the program
    // folder recorded, the database disconnected) without the exit question; every open
    // dialog's loop ends with the main loop; a connect waiting for its server ends too.
    // Typed, unsaved work is saved first, also that of a dialog open over the main window.
    if (Dm)
        Dm->CancelConnect();
    unsavedwork::SaveAll();
    if (frmAddrmain)
        frmAddrmain->CloseWithoutAsking();
    QCoreApplication::exit(0);
}

int RunMainLoop()
{
    // Put in place now, when the libraries' own exit handlers are: it runs before them.
    static const bool exitHook = std::atexit(KeepDraftsOnAnExitFromInside) == 0;
    Q_UNUSED(exitHook);
    // The windowing layer sees the display go only once this thread is back in its loop, which
    // a read that a held server never answers keeps it from: the watch beside it cuts such
    // waits as a quit signal does, and the program leaves the same way the windowing layer's
    // exit would make it leave, whichever comes first.
    platform::DisplayWatch display;
    QObject::connect(&display, &platform::DisplayWatch::DisplayLost, [] { KeepDraftsOnAnExitFromInside(); });
    display.Start();
    g_earlierMessageHandler = qInstallMessageHandler(SeeTheDisplayBreak);
    g_mainLoopRuns = true;
    const int code = QCoreApplication::exec();
    g_mainLoopRuns = false;
    qInstallMessageHandler(g_earlierMessageHandler);
    return code;
}

int RunTarnwick(int argc, char *argv[])
{
    ResetRemovableBusCache();
    QApplication app(argc, argv);
    platform::InstallQtKoreanTranslations(app);
    // Settings are read and programs started from the program folder: one that another user
    // made, may write into or may re-point is refused before anything of it is used. The
    // launcher's own refusal comes here to be seen.
    if (const QString problem = platform::SettleProgramFolder(); !problem.isEmpty()) {
        qWarning("%s", qUtf8Printable(problem));
        ShowMessage(ProgramFolderRefusedText(problem));
        return 1;
    }
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    InstallStartServices(first);
    // The carrier's COM server is registered at every start; failures change nothing.
    const QString comServer = GetExeRelativePath(QStringLiteral("KTOpenAPI.dll"));
    platform::RegisterComServer(comServer);

    platform::SingleInstance instance(QStringLiteral("Tarnwick"));
    if (!instance.TryBecomeFirst()) {
        // The first instance raises its main window; while it is still at its login it
        // has none and the message is ignored.
        platform::SingleInstance::Send(QStringLiteral("Tarnwick"), platform::UM_BRINGTOFRONT);
        if (ParseStartOptions(first).resetPassword) {
            // Asked for a reset that this start will not do: say so, rather than end unseen.
            const QString text = RunningInstanceResetText();
            qWarning("%s", qUtf8Printable(text));
            ShowMessage(text);
        }
        return 0;
    }
    // Earlier builds left "System" beside "system": one folder from now on.
    for (const QString &left : platform::MergeSystemFolders(platform::ProgramFolder()))
        qWarning("%s", qUtf8Printable(QStringLiteral("not moved into the settings folder: %1").arg(left)));
    QObject::connect(&instance, &platform::SingleInstance::MessageReceived, [](int message) {
        if (!frmAddrmain)
            return;
        if (message == platform::UM_BRINGTOFRONT)
            frmAddrmain->BringToFront();
        else if (message == platform::UM_CLOSEAPP)
            frmAddrmain->CloseWithoutAsking();
    });

    // From here on this is the program that runs: the database's first attach starts now and
    // goes on while the splash and the rest of the start take their turn.
    StartEarlyAttach();
    if (QFile::exists(comServer))
        platform::RegisterComServer(comServer);
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    app.setApplicationName(QStringLiteral("Tarnwick"));
    // The desktop matches the windows to the installed entry and its icon; a build run from
    // its own folder takes the icon beside the executable.
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    QApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("tarnwick"), QIcon(QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick.svg"))));

    frmLogo = new TfrmLogo();
    frmLogo->MoveToCorner();
    frmLogo->show();
    app.processEvents();

    platform::QuitSignals quitSignals;
    quitSignals.Install();
    QObject::connect(&quitSignals, &platform::QuitSignals::QuitRequested, [] { CloseProgramOnSignal(); });

    TDm dm;
    // The database client puts its own handlers in place when it first connects; ours
    // go back on top after every connect.
    QObject::connect(&dm, &TDm::ConnectionLabelChanged, &quitSignals, [&quitSignals] { quitSignals.Install(); });
    ApplyRestructMarker(QStringLiteral("restruct.rbd"));
    ResetAdminPassword(first);

    int code = 0;
    const auto quitAsked = [&quitSignals] { return quitSignals.Received() != 0; };
    dm.DeferUpdateConnection();
    if (!quitAsked() && RunStartupLogin(first) && !quitAsked() && !RunDailyHandOver(first)) {
        if (Dm->ConnectDatabase(true) && !quitAsked()) {
            auto *mainWindow = new TfrmAddrmain();
            mainWindow->setAttribute(Qt::WA_DeleteOnClose);
            mainWindow->show();
            if (frmLogo) {
                frmLogo->hide();
            }
            QTimer::singleShot(0, &dm, [] { Dm->OpenDeferredConnectionsLater(); });
            code = RunMainLoop();
            // A loop ended by something other than the main window's close leaves typed work
            // in the windows.
            unsavedwork::SaveAll();
        }
        Dm->DisconnectDatabase();
    }
    delete frmLogo;
    frmLogo = nullptr;
    return code;
}
