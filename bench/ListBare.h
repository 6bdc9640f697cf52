#pragma once
// The bare statements of what the contact list shows, for the benchmarks that set a list
// beside them: the rows statement the list sent, read as the list reads it, or the condition
// alone, without the search keys and the tab's index, as a search by the condition costs.
// A paged list shows its first screen once its first page is read (the server counts on the
// side), so its bare statement is exactly that page's statement; any other list reads every
// row at once and counts what it read.
#include "BenchSupport.h"

#include "contacts/Unlistdata.h"
#include "core/data/Undataset.h"

#include <QSqlError>
#include <QSqlQuery>

struct ListBareStatement
{
    ContactListQuery query;
    bool paged = false; // only the first page is read
    int fetch = 0;      // rows of the first page
    QString pageSql;    // the first page's statement, with pageValues bound
    QVariantList pageValues;
    QString Sql() const { return paged ? pageSql : query.Sql(); }
};

// The statements of the list's last query; with plain, of its condition alone.
inline ListBareStatement BareStatementOf(const TfrmListdata &list, bool plain)
{
    ListBareStatement s{list.LastQuery(), list.fqrData->IsWindowed() && !plain, list.fqrData->PageSize(), {}, {}};
    ContactListQuery &query = s.query;
    if (s.paged) {
        // The very statement the list sends for its first page.
        s.pageSql = list.fqrData->FirstPageSql();
        s.pageValues = list.fqrData->SelectValues();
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

// Runs the rows statement forward-only, reading every value of the rows fetched. A paged
// list's statement reads only its first page: nothing is counted (counted stays 0).
inline ListBareResult RunBareStatement(QSqlDatabase db, const ListBareStatement &s)
{
    ListBareResult r;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(s.Sql());
        for (const QVariant &v : s.paged ? s.pageValues : s.query.AllValues())
            q.addBindValue(v);
        if (!q.exec())
            qFatal("bare statement failed: %s", qUtf8Printable(q.lastError().text()));
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++r.fetched;
        }
    }
    if (!s.paged)
        r.counted = r.fetched;
    return r;
}

// The count the server gives for the list's last query, on its own.
inline int BareCount(QSqlDatabase db, const ListBareStatement &s)
{
    QSqlQuery c(db);
    c.setForwardOnly(true);
    c.prepare(s.query.CountSql());
    for (const QVariant &v : s.query.AllValues())
        c.addBindValue(v);
    if (!c.exec() || !c.next())
        qFatal("bare count failed: %s", qUtf8Printable(c.lastError().text()));
    return c.value(0).toInt();
}
