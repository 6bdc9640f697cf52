// One main for every test program: an application object (widgets draw offscreen), what the
// start-up gives the windows, the start-up checks kept off the network, and GoogleTest.
#include "core/app/Unstartup.h"
#include "core/shell/Unupdatecheck.h"
#include "core/platform/WorkerThreads.h"
#include "core/users/Unpassword.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A test program that places windows on a screen of an office's size asks for it with
    // TARNWICK_TEST_SCREEN=<width>x<height>; the offscreen screen is 800 x 600 otherwise.
    QTemporaryFile screenConfig(QDir::tempPath() + QStringLiteral("/tarnwick-screen-XXXXXX.json"));
    const QStringList size = qEnvironmentVariable("TARNWICK_TEST_SCREEN").split(QLatin1Char('x'));
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && size.size() == 2 && screenConfig.open()) {
        screenConfig.write(QStringLiteral("{\"screens\": [{\"name\": \"office\", \"x\": 0, \"y\": 0, "
                                          "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}")
                               .arg(size[0].toInt())
                               .arg(size[1].toInt())
                               .toUtf8());
        screenConfig.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screenConfig.fileName()));
    }
    QApplication app(argc, argv);
    // The notices of the data layer, the exit question and the splash as the program has
    // them; a test that expects something else installs its own.
    InstallStartServices(QString());
    // Modules the programs load on demand (the web engine's page view) lie in the build's
    // program folder, not beside the test programs.
    if (!qEnvironmentVariableIsSet("TARNWICK_MODULE_DIR"))
        qputenv("TARNWICK_MODULE_DIR", TARNWICK_PROGRAM_DIR);
    // No test reaches for the update server or waits on the backup question unless it
    // asks for them itself.
    SetFtpNameListFetcher([](const FtpAccount &, QStringList &) { return false; });
    SetBackupAnswerer([](const QString &) { return false; });
    // Users the tests make get cheap hashes, as the tests' database's admin has; the test
    // of the real cost sets the real count itself.
    SetPasswordIterationsForTests(TARNWICK_TEST_HASH_ITERATIONS);
    ::testing::InitGoogleTest(&argc, argv);
    return platform::LeaveWith(RUN_ALL_TESTS());
}
