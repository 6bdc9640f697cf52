/*
 * Keeps a list of cash entries in one JSON file; a change reads the whole list, alters it in
 * memory and writes the whole list back. ReadDrafts sorts what it finds into missing, readable,
 * broken or link, and Load, Put and Remove act on that result. Load and Put rename a broken file
 * away, Remove leaves it in place, and a link is left untouched by all three. No list is held
 * between calls, so the file is the only state they share.
 */
#include "office/cash/Uncashdraft.h"

#include "core/settings/Unpathfunction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// 4 << 20 is 4 * 1,048,576 = 4,194,304 bytes; a file of exactly that size is still read, one byte
// more counts as broken.
constexpr qint64 kMaxFileBytes = 4 << 20;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString LinkRefused(const QString &name)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name),
                                        QString::fromUtf8("링크로 바뀌어 있어 읽지도 쓰지도 않습니다"));
}

QJsonObject ToJson(const CashDraft &d)
{
    return QJsonObject{{QStringLiteral("id"), d.id},
                       {QStringLiteral("user"), d.user},
                       {QStringLiteral("saved"), d.saved.toString(Qt::ISODate)},
                       {QStringLiteral("oid"), d.oid},
                       {QStringLiteral("inout"), d.inoutFlag},
                       {QStringLiteral("fields"), QJsonObject::fromVariantMap(d.fields)}};
}

// Absent or wrongly typed values fall back to empty ones instead of failing the read. An "inout"
// other than the number 1 becomes 0, so 2 or a missing key is read as income.
CashDraft FromJson(const QJsonObject &o)
{
    CashDraft d;
    d.id = o.value(QStringLiteral("id")).toString();
    d.user = o.value(QStringLiteral("user")).toString();
    d.saved = QDateTime::fromString(o.value(QStringLiteral("saved")).toString(), Qt::ISODate);
    d.oid = o.value(QStringLiteral("oid")).toString();
    d.inoutFlag = o.value(QStringLiteral("inout")).toInt() == 1 ? 1 : 0;
    d.fields = o.value(QStringLiteral("fields")).toObject().toVariantMap();
    return d;
}

// Missing and Ok both leave a list that may be written back; Broken needs the file moved aside
// first, and Link forbids the write.
enum class Read { Missing, Ok, Broken, Link };

Read ReadDrafts(QList<CashDraft> &drafts, QString *error)
{
    drafts.clear();
    const QString name = cashdraft::DraftFile();
    if (QFileInfo(name).isSymLink()) {
        if (error)
            *error = LinkRefused(name);
        return Read::Link;
    }
    QFile file(name);
    if (!file.exists())
        return Read::Missing;
    // Ends the read with the file's name and the reason; `drafts` is still empty at each place
    // that calls it.
    const auto broken = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), why);
        return Read::Broken;
    };
    if (!file.open(QIODevice::ReadOnly))
        return broken(file.errorString());
    if (file.size() > kMaxFileBytes)
        return broken(QStringLiteral("too large"));
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parsed);
    // A root that is not an object has no "entries" either, so an array or an empty document is
    // refused here along with real syntax errors.
    if (parsed.error != QJsonParseError::NoError || !doc.object().value(QStringLiteral("entries")).isArray())
        return broken(parsed.error != QJsonParseError::NoError ? parsed.errorString() : QStringLiteral("not a draft file"));
    for (const QJsonValue &v : doc.object().value(QStringLiteral("entries")).toArray()) {
        const CashDraft d = FromJson(v.toObject());
        // An entry without an id could be neither replaced nor removed later, so it is skipped,
        // and the next write leaves it out of the file.
        if (!d.id.isEmpty())
            drafts.append(d);
    }
    return Read::Ok;
}

// What an unreadable file holds may still be read by hand: it is moved aside, not lost.
bool MoveAside(QString *error, QString *movedAside)
{
    const QString name = cashdraft::DraftFile();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = name + QStringLiteral(".broken-") + stamp;
    // exists() follows a link and is false for one whose target is gone, so links are tested
    // separately. If the stamped name is taken, "-1" is added, then "-2", until a name is free.
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = name + QStringLiteral(".broken-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(name, aside)) {
        if (error)
            *error = QStringLiteral("%1: unreadable and cannot be moved aside").arg(QDir::toNativeSeparators(name));
        return false;
    }
    qWarning("unreadable cash drafts moved to %s", qUtf8Printable(aside));
    if (movedAside)
        *movedAside = aside;
    return true;
}

// An empty list removes the file, so no file and no drafts mean the same. Otherwise the list is
// written to a temporary file that takes the real name only at commit, and a failed write leaves
// the earlier list in place.
bool WriteDrafts(const QList<CashDraft> &drafts, QString *error)
{
    const QString name = cashdraft::DraftFile();
    const auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A save file writes to the target of a link: a link is refused before and at the open.
    if (QFileInfo(name).isSymLink())
        return failed(LinkRefused(name));
    if (drafts.isEmpty()) {
        if (QFile::exists(name) && !QFile::remove(name))
            return failed(QStringLiteral("%1: cannot be removed").arg(QDir::toNativeSeparators(name)));
        return true;
    }
    QJsonArray all;
    for (const CashDraft &d : drafts)
        all.append(ToJson(d));
    QDir().mkpath(QFileInfo(name).absolutePath());
    QSaveFile save(name);
    if (!save.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), save.errorString()));
    if (QFileInfo(name).isSymLink()) {
        save.cancelWriting();
        return failed(LinkRefused(name));
    }
    // The rights are narrowed before any content is written, and set once more on the final name
    // after the commit.
    save.setPermissions(kOwnerOnly);
    save.write(QJsonDocument(QJsonObject{{QStringLiteral("entries"), all}}).toJson(QJsonDocument::Indented));
    // The result of write() needs no check of its own: a save file remembers a write error and
    // commit() then fails.
    if (!save.commit())
        return failed(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), save.errorString()));
    QFile::setPermissions(name, kOwnerOnly);
    return true;
}

} // namespace

namespace cashdraft {

QString DraftFile()
{
    return GetExeRelativePath(QStringLiteral(".\\system\\cashdraft.json"));
}

QList<CashDraft> Load(QString *error, QString *movedAside)
{
    QList<CashDraft> drafts;
    if (ReadDrafts(drafts, error) == Read::Broken)
        MoveAside(error, movedAside);
    return drafts;
}

// The list must be read before it is written, since the write replaces everything. If a broken
// file cannot be moved aside, the new entry is refused, because writing would destroy what that
// file holds.
bool Put(const CashDraft &draft, QString *error)
{
    QList<CashDraft> drafts;
    const Read read = ReadDrafts(drafts, error);
    if (read == Read::Link)
        return false;
    if (read == Read::Broken) {
        if (!MoveAside(error, nullptr))
            return false;
        drafts.clear();
    }
    bool replaced = false;
    for (CashDraft &d : drafts) {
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
    QList<CashDraft> drafts;
    // With no readable list there is nothing to take out: the call returns true and leaves the
    // file as it is.
    if (ReadDrafts(drafts, nullptr) != Read::Ok)
        return true;
    const qsizetype before = drafts.size();
    drafts.removeIf([&id](const CashDraft &d) { return d.id == id; });
    // The file is rewritten only if an entry went; when the last one goes, WriteDrafts gets an
    // empty list and removes the file.
    return drafts.size() == before || WriteDrafts(drafts, nullptr);
}

} // namespace cashdraft
