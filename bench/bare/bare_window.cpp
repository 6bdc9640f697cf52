// The bare baseline of the outside start-up measurement: a Qt application that shows one
// empty main window of the screen's size, titled by its first argument, and runs.
//   bare_window TITLE
#include <QApplication>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bare"));
    window.resize(QApplication::primaryScreen()->availableGeometry().size());
    window.show();
    return app.exec();
}
