#include "messaging/Unsmsdraft.h"

#include "core/settings/Unpathfunction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Far beyond any real set of kept messages (a thousand recipients is some 40 kB): a file
// larger than this is not a draft file.
constexpr qint64 kMaxFileBytes = 16 << 20;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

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

enum class Read { Missing, Ok, Broken, Link };

QString LinkRefusedText()
{
    return QString::fromUtf8("링크로 바뀌어 있어 읽지도 쓰지도 않습니다");
}

Read ReadDrafts(QList<SmsDraft> &drafts, QString *error)
{
    drafts.clear();
    const QString name = smsdraft::DraftFile();
    QFile file(name);
    if (QFileInfo(name).isSymLink()) {
        // Someone put a link where the drafts are kept: it is neither read nor written through.
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), LinkRefusedText());
        return Read::Link;
    }
    if (!file.exists())
        return Read::Missing;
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
    if (parsed.error != QJsonParseError::NoError || !doc.isObject()
        || !doc.object().value(QStringLiteral("drafts")).isArray())
        return broken(parsed.error != QJsonParseError::NoError ? parsed.errorString() : QStringLiteral("not a draft file"));
    const QJsonArray all = doc.object().value(QStringLiteral("drafts")).toArray();
    for (const QJsonValue &v : all) {
        const SmsDraft d = FromJson(v.toObject());
        if (!d.id.isEmpty())
            drafts.append(d);
    }
    return Read::Ok;
}

bool WriteDrafts(const QList<SmsDraft> &drafts, QString *error)
{
    const QString name = smsdraft::DraftFile();
    const auto failed = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), why);
        return false;
    };
    if (drafts.isEmpty()) {
        if (QFileInfo(name).isSymLink())
            return failed(LinkRefusedText());
        if (QFile::exists(name) && !QFile::remove(name))
            return failed(QStringLiteral("cannot be removed"));
        return true;
    }
    QJsonArray all;
    for (const SmsDraft &d : drafts)
        all.append(ToJson(d));
    QDir().mkpath(QFileInfo(name).absolutePath());
    // The messages and their numbers are the user's: the file is never readable by others,
    // not even for the moment before it takes its name.
    // A save file writes to the target of a link: a link found before or at the open is
    // refused, so the kept messages never go where the link points and its mode stays.
    if (QFileInfo(name).isSymLink())
        return failed(LinkRefusedText());
    QSaveFile save(name);
    if (!save.open(QIODevice::WriteOnly))
        return failed(save.errorString());
    if (QFileInfo(name).isSymLink()) {
        save.cancelWriting();
        return failed(LinkRefusedText());
    }
    save.setPermissions(kOwnerOnly);
    save.write(QJsonDocument(QJsonObject{{QStringLiteral("drafts"), all}}).toJson(QJsonDocument::Indented));
    if (!save.commit())
        return failed(save.errorString());
    QFile::setPermissions(name, kOwnerOnly);
    return true;
}

// What an unreadable file holds may still be read by hand: it is moved aside, not lost, and
// the caller says where it went.
bool MoveAside(QString *error, QString *movedAside)
{
    const QString name = smsdraft::DraftFile();
    QString aside = name + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = name + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))
                + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(name, aside)) {
        if (error)
            *error = QStringLiteral("%1: unreadable and cannot be moved aside").arg(QDir::toNativeSeparators(name));
        return false;
    }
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
    if (read == Read::Link)
        return false;
    if (read == Read::Broken) {
        if (!MoveAside(error, movedAside))
            return false;
        drafts.clear();
    }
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
    const qsizetype before = drafts.size();
    drafts.removeIf([&id](const SmsDraft &d) { return d.id == id; });
    if (drafts.size() == before)
        return true;
    return WriteDrafts(drafts, nullptr);
}

} // namespace smsdraft
