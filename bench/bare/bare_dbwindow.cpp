// The bare baseline of the outside memory measurement: bare_window's empty main window of the
// screen's size, plus one embedded Firebird connection of the given database held open, as
// the least a program that shows a database can hold. The engine's root is the one in the
// environment (FIREBIRD), so the script hands it the root the program laid out.
//   bare_dbwindow TITLE DATABASE
#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bare_dbwindow TITLE DATABASE\n");
        return 2;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[2]));
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE")) || !q.next()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return 1;
    }
    QMainWindow window;
    window.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    window.resize(QApplication::primaryScreen()->availableGeometry().size());
    window.show();
    return app.exec();
}
