#pragma once
// Typed work that the program keeps for a later start when it ends where no one can be asked
// (a quit signal, the end of the session, the display gone) and the database could not take it
// at that moment: a day memo, a work log entry, a contact, a cash entry. The window that owns
// such work offers it back when it is opened next, to the login that typed it; a draft goes
// once taken or declined.
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

class SqlDataSet;

struct WorkDraft
{
    QString id;   // the typing window's; a later keep of the same window replaces it
    QString kind; // which window takes it back: "daymemo", "worklog", "contact", "cash"
    QString user; // the login that typed it: only that login is offered it
    QDateTime saved;
    QString title;      // a line that names it in the offer
    QJsonObject fields; // what the window needs to show it again
};

namespace workdraft {

// "system/workdraft.json" of the program folder.
QString DraftFile();

// The kept drafts, oldest first. A file that cannot be read as drafts (or that is a link)
// gives none, with `error` set; it is never written over (a keep moves it aside first).
QList<WorkDraft> Load(QString *error = nullptr);
// Those of one kind for one login.
QList<WorkDraft> Waiting(const QString &kind, const QString &user);

// Keeps the draft, replacing one of the same id; the file is replaced whole (a crash leaves
// the old one) and only the user may read it. False, with `error` set, when it could not be
// written.
bool Put(const WorkDraft &draft, QString *error = nullptr);

// Removes the draft of that id; true when none is left of it.
bool Remove(const QString &id);

// A draft taken back into a window stays kept until that window is done with it, so that a
// kill between the take and the save loses nothing: marked taken here, then removed by
// RemoveTaken once the window's work is saved or dropped by the user, unless the window kept
// it again meanwhile under the same id (an end that could not save came while it was open).
void MarkTaken(WorkDraft &draft);
bool RemoveTaken(const WorkDraft &taken);

// The values of the current row of `data` as a draft holds them (text, or the bytes of a blob):
// every value that is set, or with `readAt` only those that differ from it (what was typed
// over a stored row).
QJsonObject RowValues(const SqlDataSet &data, const QHash<QString, QVariant> *readAt = nullptr);
// Puts them back into the current row of `data` (in insert or edit), the key only when
// `keepKey`; fields the set does not have are left out.
void PutRowValues(SqlDataSet &data, const QJsonObject &values, bool keepKey);

} // namespace workdraft
