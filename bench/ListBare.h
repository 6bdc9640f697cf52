#pragma once
// The bare statements of what the contact list shows, for the benchmarks that set a list
// beside them: the rows statement the list sent, read as the list reads it, or the condition
// alone, without the search keys and the tab's index, as a search by the condition costs.
// A paged list reads its first page and has the server count the rows; any other list reads
// every row at once and counts what it read.
#include "BenchSupport.h"

#include "contacts/Unlistdata.h"
#include "core/data/Undataset.h"

#include <QSqlError>
#include <QSqlQuery>

struct ListBareStatement
{
    ContactListQuery query;
    bool paged = false; // the first page read, then the rows counted by the server
    int fetch = 0;      // rows of the first page
};

// The statements of the list's last query; with plain, of its condition alone.
inline ListBareStatement BareStatementOf(const TfrmListdata &list, bool plain)
{
    ListBareStatement s{list.LastQuery(), list.fqrData->IsWindowed(), list.fqrData->PageSize()};
    ContactListQuery &query = s.query;
    if (!plain && s.paged) {
        // The list reads its first page in its order followed by the row's key.
        s.fetch = list.fqrData->PageSize();
        query.selectLine = QStringLiteral("SELECT FIRST %1 * ").arg(s.fetch);
        const std::optional<SortField> sort = SortOf(query.orderLine);
        QString order = QStringLiteral("ORDER BY ");
        if (sort)
            order += sort->field + (sort->descending ? " DESC NULLS LAST, " : " ASC NULLS FIRST, ");
        const char *direction = sort && sort->descending ? " DESC NULLS LAST" : " ASC NULLS FIRST";
        order += QStringLiteral("OID%1, USERID%1, OFFICEID%1").arg(QLatin1String(direction));
        query.serverOrderLine = order;
    }
    if (plain) {
        query.selectLine = QStringLiteral("SELECT * ");
        query.joinLine.clear();
        query.joinValues.clear();
        query.serverOrderLine = ServerOrderLine(query.orderLine, !query.whereLine.isEmpty());
    }
    return s;
}

struct ListBareResult
{
    int fetched = 0;
    int counted = 0;
};

// Runs the rows statement forward-only, reading every value of the rows fetched, then for a
// paged list the count.
inline ListBareResult RunBareStatement(QSqlDatabase db, const ListBareStatement &s)
{
    ListBareResult r;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(s.query.Sql());
    for (const QVariant &v : s.query.AllValues())
        q.addBindValue(v);
    if (!q.exec())
        qFatal("bare statement failed: %s", qUtf8Printable(q.lastError().text()));
    const int columns = q.record().count();
    while ((!s.paged || r.fetched < s.fetch) && q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++r.fetched;
    }
    if (!s.paged) {
        r.counted = r.fetched;
        return r;
    }
    QSqlQuery c(db);
    c.setForwardOnly(true);
    c.prepare(s.query.CountSql());
    for (const QVariant &v : s.query.AllValues())
        c.addBindValue(v);
    if (!c.exec() || !c.next())
        qFatal("bare count failed: %s", qUtf8Printable(c.lastError().text()));
    r.counted = c.value(0).toInt();
    return r;
}
