#pragma once
// A file of the user's kept drafts ({"drafts": [...]}), for typed work a program end would
// otherwise lose. Only the user may read it, not even for the moment before it takes its name,
// and a link put in its place is never read or written through: it could lead anywhere, and
// writing through it would change the mode of whatever it points at.
#include <QJsonArray>
#include <QString>

namespace platform {

enum class DraftRead { Missing, Ok, Broken, Link };

// The sentence a refused link is told with.
QString DraftLinkRefusedText();

// The file's drafts into `drafts`. Broken (with `error` naming the file and why) when it is not
// a plain file, cannot be read, is larger than `maxBytes` or holds no draft list; Link when a
// link stands in its place.
DraftRead ReadDraftFile(const QString &name, qint64 maxBytes, QJsonArray &drafts, QString *error);

// Writes the drafts whole in place of the old file, readable by the user only; no drafts
// removes the file. False, with `error` set, when that failed or a link stands in its place.
bool WriteDraftFile(const QString &name, const QJsonArray &drafts, QString *error);

// What an unreadable file holds may still be read by hand: it (a link as a link) is renamed
// to a free "<name>.broken-<time>" name, given in `movedAside`. False, with `error` set, when
// it could not be moved.
bool MoveDraftFileAside(const QString &name, QString *error, QString *movedAside = nullptr);

} // namespace platform
