// Entry point of the main program. The start-up sequence grows here as the core lands.
#include "core/Undbpath.h"
#include "core/Unfirebird.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSqlError>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DatabasePathSettings paths;
    LoadDatabasePath(paths);
    QSqlDatabase db = AddFirebirdConnection(QStringLiteral("fdbAddr"), BuildDatabaseName(paths),
                                            {QStringLiteral("sysdba"), QStringLiteral("quentobar")});
    if (!db.open()) {
        QMessageBox::critical(nullptr, QStringLiteral("Tarnwick"), db.lastError().text());
        return 1;
    }
    QLabel window(QStringLiteral("Tarnwick: database connected (%1). The main window is not built yet.")
                      .arg(db.databaseName()));
    window.setMinimumSize(480, 120);
    window.show();
    return app.exec();
}
