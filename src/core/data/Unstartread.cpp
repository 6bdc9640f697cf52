#include "core/data/Unstartread.h"

#include "core/data/Undbupgrade.h"
#include "core/data/Unfirebird.h"
#include "core/platform/WorkerThreads.h"

#include <QMap>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace {
QMutex readsMutex;
QMap<QString, std::function<QList<StartRead>()>> &Registered()
{
    static QMap<QString, std::function<QList<StartRead>()>> reads;
    return reads;
}
} // namespace

void RegisterStartRead(const QString &part, std::function<QList<StartRead>()> reads)
{
    const QMutexLocker lock(&readsMutex);
    Registered().insert(part, std::move(reads));
}

QList<StartRead> CurrentStartReads()
{
    QMap<QString, std::function<QList<StartRead>()>> registered;
    {
        const QMutexLocker lock(&readsMutex);
        registered = Registered();
    }
    QList<StartRead> reads;
    for (const auto &part : std::as_const(registered))
        reads += part();
    return reads;
}

void RunStartReads(const QString &databaseName, const QString &user, const QString &password,
                   const QList<StartRead> &reads)
{
    if (reads.isEmpty() || platform::WorkersEnding())
        return;
    // Through the one open and end of every attachment: watched, refused once the program
    // ends, and closed within the bound.
    const QString connection = QStringLiteral("start_read_") + QUuid::createUuid().toString(QUuid::Id128);
    if (OpenAttachment(connection, databaseName, {user, password})) {
        const QSqlDatabase db = QSqlDatabase::database(connection, false);
        // A file the connect is about to upgrade is left alone: a statement prepared here on
        // a table would hold it in use while the upgrade changes it.
        const bool current = ReadSchemaVersion(db) == kSchemaVersion;
        for (const StartRead &read : reads) {
            if (!current || platform::WorkersEnding())
                break;
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.prepare(read.sql))
                break;
            for (const QVariant &v : read.values)
                q.addBindValue(v);
            if (!q.exec())
                break;
            // Every row is fetched: the fetch is what reads the rows' pages.
            while (!platform::WorkersEnding() && q.next()) {
            }
        }
    }
    EndAttachment(connection);
}
