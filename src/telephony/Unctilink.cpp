/*
 * Links earlier calls to a contact by writing its id, name and office into CTI rows that have no
 * id yet and whose number contains one of the contact's numbers. The statement is built first,
 * without a database; an empty one ends the work before the connection is touched. Otherwise it
 * runs in one transaction, and a failure is reported and returned as -1.
 */
#include "telephony/Unctilink.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>

#include <memory>

namespace {

// Widths of the CTI columns the link writes, in CP949 bytes.
constexpr int kAddroidWidth = 40;
constexpr int kNameWidth = 40;
constexpr int kOfficeWidth = 52;

constexpr int kMaxNumbers = 5;
constexpr int kNumberField = 19; // the numbers arrive in 20-byte fields
constexpr int kShortestLinked = 8; // 7 characters or fewer: an extension or a fragment

// A null QString would be bound as SQL NULL; this binds an empty string instead.
QString Text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace

CallLinkStatement BuildCallLinkStatement(const QString &oid, const QString &name, const QString &office,
                                         const QStringList &numbers)
{
    CallLinkStatement st;
    QStringList tests;
    QVariantList patterns;
    // The limit counts list positions, so a skipped short number still uses up one of the five.
    for (int i = 0; i < numbers.size() && i < kMaxNumbers; ++i) {
        const QString number = numbers.at(i).left(kNumberField).trimmed();
        if (number.size() < kShortestLinked)
            continue;
        tests << QStringLiteral(" TELNO LIKE ? ");
        patterns << QVariant(QLatin1Char('%') + number + QLatin1Char('%'));
    }
    if (tests.isEmpty())
        return st;
    // AND binds tighter than OR: without the parentheses, the second and later numbers would also
    // match rows already linked.
    st.sql = QStringLiteral("UPDATE CTI SET ADDROID = ?, NAME = ?, OFFICE = ? WHERE ADDROID = '' AND (")
             + tests.join(QStringLiteral("OR")) + QStringLiteral(")");
    // Values are bound by position: the three SET values first, then one pattern per LIKE.
    st.values << Text(CutToBytes(oid, kAddroidWidth)) << Text(CutToBytes(name, kNameWidth))
              << Text(CutToBytes(office, kOfficeWidth));
    st.values += patterns;
    return st;
}

int LinkCallsOn(const QSqlDatabase &updateDb, const QString &oid, const QString &name, const QString &office,
                const QStringList &numbers)
{
    const CallLinkStatement st = BuildCallLinkStatement(oid, name, office, numbers);
    if (st.sql.isEmpty())
        return 0;
    QSqlDatabase db = updateDb;
    auto fail = [&db](const QSqlError &error) {
        if (db.isOpen())
            db.rollback();
        if (!ReportDatabaseError(error)) {
            const QString text = error.isValid() ? error.text() : QStringLiteral("the database connection is not open");
            qWarning("Linking earlier calls to a contact failed: %s", qUtf8Printable(text));
        }
        return -1;
    };
    if (!db.transaction())
        return fail(db.lastError());
    int linked = 0;
    {
        // The inner scope destroys the query before the commit, so no statement is still open on
        // the connection.
        QSqlQuery q(db);
        if (!q.prepare(st.sql))
            return fail(q.lastError());
        for (const QVariant &v : st.values)
            q.addBindValue(v);
        if (!q.exec())
            return fail(q.lastError());
        linked = q.numRowsAffected();
    }
    if (!db.commit())
        return fail(db.lastError());
    return linked;
}

void TTelephonySubsystem::LinkCallsToCustomer(const QString &oid, const QString &name, const QString &office,
                                              const QStringList &numbers)
{
    if (!Dm || Dm->CtiSettings.autorun != 1 || !Dm->IsDatabaseConnected())
        return;
    // The result is dropped: callers learn neither the row count nor a failure.
    LinkCallsOn(Dm->fdbAddr_update, oid, name, office, numbers);
}

void RegisterTelephonySubsystem()
{
    RegisterTelephony(std::make_unique<TTelephonySubsystem>());
}
