// Entry point of the companion program: the day view, then the hand-back to the main
// program when it was started with "PARAM_TODAY".
#include "core/platform/PrivateFolder.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/QtTranslations.h"
#include "core/platform/QuitSignals.h"
#include "core/platform/WorkerThreads.h"
#include "core/settings/Uninifile.h"
#include "dayview/unTidewatchmain.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tidewatch"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tidewatch"));
    QApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("tidewatch"), QIcon(QCoreApplication::applicationDirPath() + QStringLiteral("/tidewatch.svg"))));
    platform::InstallQtKoreanTranslations(app);
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    // Settings are read and the main program started from the program folder: one that
    // another user made, may write into or may re-point is refused before anything of it is
    // used. The launcher's own refusal comes here to be seen.
    if (const QString problem = platform::SettleProgramFolder(); !problem.isEmpty()) {
        qWarning("%s", qUtf8Printable(problem));
        QMessageBox::information(nullptr, QString(),
                                 QString::fromUtf8("프로그램 폴더를 믿을 수 없어 시작하지 않습니다.\n%1").arg(problem));
        return 1;
    }
    // A settings file the store refuses (too large, unreadable) is told in a box.
    TIniFile::SetProblemReporter([](const QString &text) { QMessageBox::information(nullptr, QString(), text); });

    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    TfrmTidewatchmain window(first);
    // SIGTERM, SIGINT or SIGHUP close the window as its own button does: settings saved,
    // the main program started again when asked.
    platform::QuitSignals quitSignals;
    quitSignals.Install();
    QObject::connect(&quitSignals, &platform::QuitSignals::QuitRequested, &window, [&window] {
        window.close();
        QCoreApplication::exit(0);
    });
    // A quit signal during the first search ends the program here, before its loop starts.
    if (!window.FormShow() || quitSignals.Received() != 0)
        return platform::LeaveWith(0);
    // The database client put its own handlers in place when it connected.
    quitSignals.Install();
    window.show();
    return platform::LeaveWith(app.exec());
}
