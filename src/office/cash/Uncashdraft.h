#pragma once
// Cash entries that could not be saved when the program ended unasked (a quit signal): an
// entry without its date, account item or amount is refused by the ledger's rules, so it is
// kept in a file of the user's folder instead, and the cash book offers it back at its next
// opening. It goes once it is saved or dropped there.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

struct CashDraft
{
    QString id;
    QString user;    // the login that typed it: only that login is offered it
    QDateTime saved;
    QString oid;     // the entry being changed; empty for a new one
    int inoutFlag = 0; // 0 income, 1 expense
    QVariantMap fields; // the entry's fields as typed (CASH columns)
};

namespace cashdraft {

// "system/cashdraft.json" of the program folder.
QString DraftFile();

// The kept entries, oldest first. A file that cannot be read as drafts is moved aside (its
// new name in `movedAside`) and gives none; a link in the file's place is neither read nor
// written through, and gives none with `error` set.
QList<CashDraft> Load(QString *error = nullptr, QString *movedAside = nullptr);

// Keeps the entry, replacing one of the same id; the file is replaced whole, readable by the
// user only. False, with `error` set, when it could not be written.
bool Put(const CashDraft &draft, QString *error = nullptr);

// Removes the entry of that id.
bool Remove(const QString &id);

} // namespace cashdraft
