/*
 * Keeps unsent text messages as an array of JSON objects in one file and turns them back into
 * SmsDraft values. Nothing stays in memory between calls: an operation reads the whole list
 * through ReadDrafts, and one that changes it writes the whole list back through WriteDrafts. How
 * the read ended decides what follows: a broken file is moved aside by Take and Put, while Load
 * leaves it where it is. A draft is known by its id alone, both when it is replaced and when it is
 * removed.
 */
#include "messaging/Unsmsdraft.h"

#include "core/platform/DraftFile.h"
#include "core/settings/Unpathfunction.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Far beyond any real set of kept messages (a thousand recipients is some 40 kB): a file
// larger than this is not a draft file.
constexpr qint64 kMaxFileBytes = 16 << 20;

QJsonObject ToJson(const SmsDraft &d)
{
    QJsonArray recipients;
    for (const SmsRecipient &r : d.recipients)
        recipients.append(QJsonObject{{QStringLiteral("name"), r.name}, {QStringLiteral("number"), r.number}});
    QJsonObject uncertain;
    for (auto it = d.maybeQueued.cbegin(); it != d.maybeQueued.cend(); ++it)
        uncertain.insert(it.key(), it.value());
    return QJsonObject{{QStringLiteral("maybeQueued"), uncertain},
                       {QStringLiteral("id"), d.id},
                       {QStringLiteral("user"), d.user},
                       {QStringLiteral("saved"), d.saved.toString(Qt::ISODate)},
                       {QStringLiteral("title"), d.title},
                       {QStringLiteral("text"), d.text},
                       {QStringLiteral("recipients"), recipients}};
}

// A missing field or one of the wrong JSON type comes back empty, because toString, toArray and
// toObject fall back to empty values; one odd entry does not fail the whole file.
SmsDraft FromJson(const QJsonObject &o)
{
    SmsDraft d;
    d.id = o.value(QStringLiteral("id")).toString();
    d.user = o.value(QStringLiteral("user")).toString();
    d.saved = QDateTime::fromString(o.value(QStringLiteral("saved")).toString(), Qt::ISODate);
    d.title = o.value(QStringLiteral("title")).toString();
    d.text = o.value(QStringLiteral("text")).toString();
    const QJsonArray recipients = o.value(QStringLiteral("recipients")).toArray();
    for (const QJsonValue &v : recipients) {
        const QJsonObject r = v.toObject();
        d.recipients.append({r.value(QStringLiteral("name")).toString(), r.value(QStringLiteral("number")).toString()});
    }
    const QJsonObject uncertain = o.value(QStringLiteral("maybeQueued")).toObject();
    for (auto it = uncertain.constBegin(); it != uncertain.constEnd(); ++it)
        d.maybeQueued.insert(it.key(), it.value().toString());
    return d;
}

using Read = platform::DraftRead;

Read ReadDrafts(QList<SmsDraft> &drafts, QString *error)
{
    drafts.clear();
    QJsonArray all;
    const Read read = platform::ReadDraftFile(smsdraft::DraftFile(), kMaxFileBytes, all, error);
    for (const QJsonValue &v : std::as_const(all)) {
        const SmsDraft d = FromJson(v.toObject());
        // An entry without an id could be neither replaced nor removed later, so it is left out
        // here and is gone from the file after the next write.
        if (!d.id.isEmpty())
            drafts.append(d);
    }
    return read;
}

bool WriteDrafts(const QList<SmsDraft> &drafts, QString *error)
{
    // The messages and their numbers are the user's.
    QJsonArray all;
    for (const SmsDraft &d : drafts)
        all.append(ToJson(d));
    return platform::WriteDraftFile(smsdraft::DraftFile(), all, error);
}

bool MoveAside(QString *error, QString *movedAside)
{
    QString aside;
    if (!platform::MoveDraftFileAside(smsdraft::DraftFile(), error, &aside))
        return false;
    qWarning("unreadable message drafts moved to %s", qUtf8Printable(aside));
    if (movedAside)
        *movedAside = aside;
    return true;
}

} // namespace

namespace smsdraft {

QString DraftFile()
{
    return GetExeRelativePath(QStringLiteral(".\\system\\smsdraft.json"));
}

QList<SmsDraft> Load(QString *error)
{
    QList<SmsDraft> drafts;
    ReadDrafts(drafts, error);
    return drafts;
}

QList<SmsDraft> Take(QString *error, QString *movedAside)
{
    QList<SmsDraft> drafts;
    if (ReadDrafts(drafts, error) == Read::Broken)
        MoveAside(error, movedAside);
    return drafts;
}

bool Put(const SmsDraft &draft, QString *error, QString *movedAside)
{
    QList<SmsDraft> drafts;
    const Read read = ReadDrafts(drafts, error);
    // Both refusals come before any change. A broken file has to be out of the way first, since
    // WriteDrafts would otherwise put the new list in its place and lose what it held.
    if (read == Read::Link)
        return false;
    if (read == Read::Broken) {
        if (!MoveAside(error, movedAside))
            return false;
        drafts.clear();
    }
    // A replaced draft keeps its place in the list and a new one goes to the end, which is what
    // keeps the list in the order of first keeping.
    bool replaced = false;
    for (SmsDraft &d : drafts) {
        if (d.id == draft.id) {
            d = draft;
            replaced = true;
        }
    }
    if (!replaced)
        drafts.append(draft);
    return WriteDrafts(drafts, error);
}

bool Remove(const QString &id)
{
    QList<SmsDraft> drafts;
    if (ReadDrafts(drafts, nullptr) != Read::Ok)
        return true;
    // An id that is not in the list counts as removed, and the file is then not written again.
    const qsizetype before = drafts.size();
    drafts.removeIf([&id](const SmsDraft &d) { return d.id == id; });
    if (drafts.size() == before)
        return true;
    return WriteDrafts(drafts, nullptr);
}

} // namespace smsdraft
