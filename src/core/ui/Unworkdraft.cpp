/*
 * Keeps typed but unsaved work in one JSON file, so that a window can offer it again at a later
 * start. Each change reads the whole list, alters it in memory and writes it all back through the
 * platform draft file functions. Put replaces by id, and Remove drops by id. RowValues and
 * PutRowValues turn a dataset row into JSON fields and back. A draft taken back into a window goes
 * through MarkTaken first and RemoveTaken later, with a random mark telling whether it was kept
 * again in between.
 */
#include "core/ui/Unworkdraft.h"

#include "core/data/Undataset.h"
#include "core/platform/DraftFile.h"
#include "core/settings/Unpathfunction.h"

#include <QJsonArray>
#include <QUuid>

namespace {

// Far beyond any real set of kept work (a memo is bounded by what an edit holds): a larger
// file is not a draft file.
constexpr qint64 kMaxFileBytes = 64 << 20;

// The keys must stay the same as those FromJson reads. Qt::ISODate writes whole seconds, so the
// milliseconds of the saved time are lost.
QJsonObject ToJson(const WorkDraft &d)
{
    return QJsonObject{{QStringLiteral("id"), d.id},
                       {QStringLiteral("kind"), d.kind},
                       {QStringLiteral("user"), d.user},
                       {QStringLiteral("saved"), d.saved.toString(Qt::ISODate)},
                       {QStringLiteral("title"), d.title},
                       {QStringLiteral("fields"), d.fields}};
}

// A missing key gives an empty value, not an error; ReadDrafts then drops entries that lack an id
// or a kind.
WorkDraft FromJson(const QJsonObject &o)
{
    WorkDraft d;
    d.id = o.value(QStringLiteral("id")).toString();
    d.kind = o.value(QStringLiteral("kind")).toString();
    d.user = o.value(QStringLiteral("user")).toString();
    d.saved = QDateTime::fromString(o.value(QStringLiteral("saved")).toString(), Qt::ISODate);
    d.title = o.value(QStringLiteral("title")).toString();
    d.fields = o.value(QStringLiteral("fields")).toObject();
    return d;
}

using Read = platform::DraftRead;

Read ReadDrafts(QList<WorkDraft> &drafts, QString *error)
{
    drafts.clear();
    QJsonArray all;
    const Read read = platform::ReadDraftFile(workdraft::DraftFile(), kMaxFileBytes, all, error);
    for (const QJsonValue &v : std::as_const(all)) {
        const WorkDraft d = FromJson(v.toObject());
        if (!d.id.isEmpty() && !d.kind.isEmpty())
            drafts.append(d);
    }
    return read;
}

bool WriteDrafts(const QList<WorkDraft> &drafts, QString *error)
{
    // The typed work is the user's.
    QJsonArray all;
    for (const WorkDraft &d : drafts)
        all.append(ToJson(d));
    return platform::WriteDraftFile(workdraft::DraftFile(), all, error);
}

} // namespace

namespace workdraft {

QString DraftFile()
{
    return GetExeRelativePath(QStringLiteral(".\\system\\workdraft.json"));
}

QList<WorkDraft> Load(QString *error)
{
    QList<WorkDraft> drafts;
    ReadDrafts(drafts, error);
    return drafts;
}

// The kind must match exactly, the login in either case: a draft typed by "Kim" is offered to
// "kim". A read error is only logged, so the caller sees it as fewer or no drafts.
QList<WorkDraft> Waiting(const QString &kind, const QString &user)
{
    QString error;
    QList<WorkDraft> drafts = Load(&error);
    if (!error.isEmpty())
        qWarning("work drafts not read: %s", qUtf8Printable(error));
    drafts.removeIf([&](const WorkDraft &d) { return d.kind != kind || d.user.compare(user, Qt::CaseInsensitive) != 0; });
    return drafts;
}

// An unreadable file or a link is moved aside before a new list is written. If the move fails,
// nothing is written, so the old content is not lost under the new draft.
bool Put(const WorkDraft &draft, QString *error)
{
    QList<WorkDraft> drafts;
    const Read read = ReadDrafts(drafts, error);
    if (read == Read::Broken || read == Read::Link) {
        // A link is moved aside as a link, never followed.
        QString aside;
        if (!platform::MoveDraftFileAside(DraftFile(), error, &aside))
            return false;
        qWarning("unreadable work drafts moved to %s", qUtf8Printable(aside));
        drafts.clear();
    }
    bool replaced = false;
    for (WorkDraft &d : drafts) {
        if (d.id == draft.id) {
            d = draft;
            replaced = true;
        }
    }
    // A replaced draft keeps its place in the list and a new one goes to the end.
    if (!replaced)
        drafts.append(draft);
    return WriteDrafts(drafts, error);
}

// Null values are left out in both modes. With readAt, a field read as "A" that now holds "B" is
// kept, while one that still holds "A" is skipped.
QJsonObject RowValues(const SqlDataSet &data, const QHash<QString, QVariant> *readAt)
{
    QJsonObject values;
    for (const QString &field : data.FieldNames()) {
        const QVariant now = data.Value(field);
        if (now.isNull())
            continue;
        if (readAt) {
            const QVariant read = readAt->value(field);
            if (now.isNull() == read.isNull() && now == read)
                continue;
            // A field left empty reads back as empty text from its control: nothing was typed.
            if (read.isNull() && now.typeId() == QMetaType::QString && now.toString().isEmpty())
                continue;
        }
        // JSON has no byte type, so a blob becomes a small object with base64 text: the bytes 01
        // 02 are stored as {"bytes": "AQI="}. The object form is what lets PutRowValues tell a
        // blob from plain text.
        if (now.typeId() == QMetaType::QByteArray)
            values.insert(field, QJsonObject{{QStringLiteral("bytes"), QString::fromLatin1(now.toByteArray().toBase64())}});
        else
            values.insert(field, now.toString());
    }
    return values;
}

void PutRowValues(SqlDataSet &data, const QJsonObject &values, bool keepKey)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!keepKey && it.key().compare(QLatin1String("OID"), Qt::CaseInsensitive) == 0)
            continue; // a new row has a key of its own
        if (data.FieldIndex(it.key()) < 0)
            continue;
        if (it.value().isObject())
            data.SetValue(it.key(), QByteArray::fromBase64(it.value().toObject().value(QStringLiteral("bytes")).toString().toLatin1()));
        else
            data.SetValue(it.key(), it.value().toString());
    }
}

// The mark goes into the caller's draft too, through the reference. The caller must hand that same
// draft to RemoveTaken, which compares its mark with the one in the file.
void MarkTaken(WorkDraft &draft)
{
    draft.fields.insert(QStringLiteral("taken"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    QString error;
    if (!Put(draft, &error))
        qWarning("a taken draft could not be marked: %s", qUtf8Printable(error));
}

// A keep under the same id writes new fields without this mark, so a differing mark means the
// stored draft is newer and must stay. KeepTakenUntilSettled offers the next draft only when this
// returns true.
bool RemoveTaken(const WorkDraft &taken)
{
    const QString mark = taken.fields.value(QStringLiteral("taken")).toString();
    for (const WorkDraft &d : Load()) {
        if (d.id == taken.id && d.fields.value(QStringLiteral("taken")).toString() != mark)
            return false; // kept again by the window that took it
    }
    return Remove(taken.id);
}

bool Remove(const QString &id)
{
    QList<WorkDraft> drafts;
    if (ReadDrafts(drafts, nullptr) != Read::Ok)
        return true;
    const qsizetype before = drafts.size();
    drafts.removeIf([&id](const WorkDraft &d) { return d.id == id; });
    // Nothing was dropped, so the file need not be rewritten.
    if (drafts.size() == before)
        return true;
    return WriteDrafts(drafts, nullptr);
}

} // namespace workdraft
