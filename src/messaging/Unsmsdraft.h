#pragma once
// Messages written and not sent that the program keeps for a later start: its end, when no one
// can be asked (a quit signal), or the writer's own choice on closing the message window. A
// message is never sent without its writer's press, so it waits in a file of the user's folder
// until a message window offers it back, and it goes once taken or declined.
#include "core/services/Messaging.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

struct SmsDraft
{
    QString id;   // the writing window's; a later keep of the same window replaces it
    QString user; // the login that wrote it: only that login is offered it
    QDateTime saved;
    QString title;
    QString text;
    QList<SmsRecipient> recipients;
    // Recipients (by their list line) whose row of a batch cut off may have reached the queue,
    // with that batch's request time: asked about before they are sent again.
    QHash<QString, QString> maybeQueued;
};

namespace smsdraft {

// "system/smsdraft.json" of the program folder.
QString DraftFile();

// The kept messages, oldest first. A file that cannot be read as drafts gives none, with
// `error` set; it is never written over. A link in the file's place is neither read nor
// written through: it gives none, with `error` set.
QList<SmsDraft> Load(QString *error = nullptr);
// As Load, for the window that offers them: a file that cannot be read as drafts is moved
// aside, its new name in `movedAside`, so that the user can be told where it went.
QList<SmsDraft> Take(QString *error, QString *movedAside);

// Keeps the draft, replacing one of the same id; the file is replaced whole (a crash leaves the
// old one) and only the user may read it. An unreadable file is moved aside first (its new name
// in `movedAside`). False, with `error` set, when it could not be written (a link in its place
// is refused).
bool Put(const SmsDraft &draft, QString *error = nullptr, QString *movedAside = nullptr);

// Removes the draft of that id; true when none is left of it.
bool Remove(const QString &id);

} // namespace smsdraft
