// The database work of a ring without the program around it, in a process of its own on an
// embedded connection, for the numbers given: the keyed look-up the ring runs (the phone
// search keys' candidates, then the caller condition on them, every value of the rows read)
// then the look-up as the ring's look-up thread runs it (FindCaller), and, on a third pass,
// the call row the ring writes, committed on its own with the file's forced writes. One line
// a number and step: "lookup <ms> <rows>", "findcaller <ms> <matches>", "callrow <ms>".
//   ring_lookup DATABASE_FILE NUMBER...
#include "TestSupport.h"

#include "telephony/engine/Unctiengine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

namespace {

int RunLookup(QSqlDatabase db, const SqlCondition &c)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare("SELECT * FROM ADDR \nWHERE " + c.where);
    for (const QVariant &v : c.values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("look-up failed: %s", qUtf8Printable(q.lastError().text()));
    int rows = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int col = 0; col < columns; ++col)
            (void)q.value(col);
        ++rows;
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: ring_lookup DATABASE_FILE NUMBER...\n");
        return 2;
    }
    QSqlDatabase db = OpenTestDatabase(args.at(1), QStringLiteral("ring-lookup"));
    if (!db.isOpen())
        return 1;
    const QStringList numbers = args.mid(2);
    for (const QString &number : numbers) {
        QElapsedTimer t;
        t.start();
        const int rows = RunLookup(db, CallerMatchCondition(db, number));
        std::printf("lookup %.3f %d\n", t.nsecsElapsed() / 1e6, rows);
    }
    // The look-up as a ring's runs it, in its own transaction: "findcaller <ms> <matches>".
    for (const QString &number : numbers) {
        CustomerSummary summary;
        QElapsedTimer t;
        t.start();
        const std::optional<QStringList> others = FindCaller(db, number, summary);
        std::printf("findcaller %.3f %d\n", t.nsecsElapsed() / 1e6, others ? int(others->size()) + 1 : 0);
    }
    int call = 0;
    for (const QString &number : numbers) {
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString id = QStringLiteral("%1.%2").arg(QDateTime::currentSecsSinceEpoch()).arg(call++);
        QElapsedTimer t;
        t.start();
        QSqlQuery q(db);
        q.prepare("INSERT INTO CTI (OID, CIDOID, USERID, OFFICEID, SUBAL, NAME, GUBUN, TELNO, CSTIME, CETIME, CTIMES, "
                  "CALLER, CALLEE, CALLERSID) VALUES (?, '', 'admin', 'HQ', ?, 'bare', '', ?, ?, ?, 0, ?, '201', ?)");
        for (const QVariant &v : QVariantList{QStringLiteral("bare:%1").arg(id), QString::fromUtf8("수신"), number, now, now,
                                              number, id})
            q.addBindValue(v);
        if (!q.exec())
            qFatal("call row failed: %s", qUtf8Printable(q.lastError().text()));
        std::printf("callrow %.3f\n", t.nsecsElapsed() / 1e6);
    }
    std::fflush(stdout);
    db.close();
    return 0;
}
