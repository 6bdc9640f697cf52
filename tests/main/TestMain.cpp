// One main for every test program: an application object (widgets draw offscreen), the
// start-up checks kept off the network, and GoogleTest.
#include "core/shell/Unupdatecheck.h"
#include "core/users/Unpassword.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The embedded browser's engine shares the OpenGL contexts of the process; it asks for
    // this before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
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
    return RUN_ALL_TESTS();
}
