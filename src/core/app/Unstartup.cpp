#include "core/platform/ProgramStart.h"
#include "core/app/Unstartup.h"

#include "core/shell/Unaddrmain.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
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
#include "core/platform/PrivateFolder.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/SystemFolder.h"
#include "core/platform/QuitSignals.h"
#include "core/platform/SingleInstance.h"
#include "core/services/Dayview.h"

#include "core/platform/QtTranslations.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QFile>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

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

bool ResetAdminPassword(const QString &firstParameter)
{
    if (!ParseStartOptions(firstParameter).resetPassword)
        return true;
    if (!Dm->ConnectDatabase(true))
        return true;
    QSqlQuery q = Dm->fqrTemp();
    q.prepare(QStringLiteral("UPDATE USERINFO SET userid = 'admin', userpwd = ? WHERE oid = 'admin_oid'"));
    q.addBindValue(HashPassword(AdminDefaultPassword()));
    const bool ok = q.exec();
    // Stored logins of the account go with its old password.
    if (ok)
        RevokeLoginTokens(QStringLiteral("admin_oid"));
    if (ok)
        ShowMessage(QString::fromUtf8("admin 계정의 기본 password를 기본 값으로 바꿨습니다."));
    else
        ReportDatabaseError(q.lastError());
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

int RunTarnwick(int argc, char *argv[])
{
    ResetRemovableBusCache();
    QApplication app(argc, argv);
    platform::InstallQtKoreanTranslations(app);
    // Settings are read and programs started from the program folder: one that another user
    // made or may write into is refused before anything of it is used.
    if (const QString problem = platform::CheckProgramFolder(platform::ProgramFolder()); !problem.isEmpty()) {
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
            QTimer::singleShot(0, &dm, [] { Dm->OpenDeferredConnections(); });
            code = app.exec();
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
