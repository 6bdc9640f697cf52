#pragma once
// A read that runs many times a day and must answer at once (a ring's caller look-up): its
// statement stays prepared on one attachment, and it runs in one read-only read-committed
// transaction held open between runs. Every transaction start on a file with forced writes
// costs a synchronous write of the header page (5 ms and more on an office disk), and a
// prepare reads the tables' metadata again; neither is paid per run here. Read committed
// with record versions, the transaction sees every change committed since, by any PC, and
// being read-only it never holds back the server's garbage collection.
// Text columns and text parameters only (the connection's character set is UTF-8); a
// statement with any other column type is refused at its first run, so the caller takes its
// general way. One thread owns an object and the attachment it reads on.
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QSqlDatabase;

class KeptRead
{
public:
    // On the attachment `db` has open now (a Firebird connection); `sql` is prepared at the first
    // run. The object outlives neither that attachment nor its thread.
    KeptRead(const QSqlDatabase &db, QString sql);
    ~KeptRead();
    KeptRead(const KeptRead &) = delete;
    KeptRead &operator=(const KeptRead &) = delete;

    // Runs the statement with the given text parameters; every row goes to `rows`, its fields
    // named as the statement names its columns, NULL as a null text. False on any failure
    // (the statement and transaction are then let go, to be made again at the next run).
    bool Run(const QStringList &parameters, std::vector<QSqlRecord> &rows);
    // Lets the statement and the transaction go (the transaction is committed: it changed
    // nothing). Run before the attachment ends; a later Run makes them again.
    void Release();
    // Whether a statement and its transaction are held now.
    bool Held() const;
    // The ms since the last run (or since the object was made).
    qint64 IdleMs() const;

    // The owner's note that what the read needs of the database (a table, a version) was
    // found there: it holds as long as the attachment.
    bool checked = false;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
