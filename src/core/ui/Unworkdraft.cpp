#include "core/ui/Unworkdraft.h"

#include "core/data/Undataset.h"
#include "core/settings/Unpathfunction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// Far beyond any real set of kept work (a memo is bounded by what an edit holds): a larger
// file is not a draft file.
constexpr qint64 kMaxFileBytes = 64 << 20;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QJsonObject ToJson(const WorkDraft &d)
{
    return QJsonObject{{QStringLiteral("id"), d.id},
                       {QStringLiteral("kind"), d.kind},
                       {QStringLiteral("user"), d.user},
                       {QStringLiteral("saved"), d.saved.toString(Qt::ISODate)},
                       {QStringLiteral("title"), d.title},
                       {QStringLiteral("fields"), d.fields}};
}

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

enum class Read { Missing, Ok, Broken };

Read ReadDrafts(QList<WorkDraft> &drafts, QString *error)
{
    drafts.clear();
    const QString name = workdraft::DraftFile();
    const QFileInfo info(name);
    if (!info.exists() && !info.isSymLink())
        return Read::Missing;
    const auto broken = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), why);
        return Read::Broken;
    };
    // A link may lead anywhere: the drafts are read from and written to the file itself only.
    if (info.isSymLink() || !info.isFile())
        return broken(QStringLiteral("not a plain file"));
    QFile file(name);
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
        const WorkDraft d = FromJson(v.toObject());
        if (!d.id.isEmpty() && !d.kind.isEmpty())
            drafts.append(d);
    }
    return Read::Ok;
}

bool WriteDrafts(const QList<WorkDraft> &drafts, QString *error)
{
    const QString name = workdraft::DraftFile();
    const auto failed = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), why);
        return false;
    };
    if (drafts.isEmpty()) {
        if (QFile::exists(name) && !QFile::remove(name))
            return failed(QStringLiteral("cannot be removed"));
        return true;
    }
    QJsonArray all;
    for (const WorkDraft &d : drafts)
        all.append(ToJson(d));
    QDir().mkpath(QFileInfo(name).absolutePath());
    // The typed work is the user's: the file is never readable by others, not even for the
    // moment before it takes its name.
    QSaveFile save(name);
    if (!save.open(QIODevice::WriteOnly))
        return failed(save.errorString());
    save.setPermissions(kOwnerOnly);
    save.write(QJsonDocument(QJsonObject{{QStringLiteral("drafts"), all}}).toJson(QJsonDocument::Compact));
    if (!save.commit())
        return failed(save.errorString());
    QFile::setPermissions(name, kOwnerOnly);
    return true;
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

QList<WorkDraft> Waiting(const QString &kind, const QString &user)
{
    QString error;
    QList<WorkDraft> drafts = Load(&error);
    if (!error.isEmpty())
        qWarning("work drafts not read: %s", qUtf8Printable(error));
    drafts.removeIf([&](const WorkDraft &d) { return d.kind != kind || d.user.compare(user, Qt::CaseInsensitive) != 0; });
    return drafts;
}

bool Put(const WorkDraft &draft, QString *error)
{
    QList<WorkDraft> drafts;
    if (ReadDrafts(drafts, error) == Read::Broken) {
        // What it holds may still be read by hand: it is moved aside (a link as a link), not
        // lost and not followed.
        const QString name = DraftFile();
        const QString aside = name + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        if (!QFile::rename(name, aside)) {
            if (error)
                *error = QStringLiteral("%1: unreadable and cannot be moved aside").arg(QDir::toNativeSeparators(name));
            return false;
        }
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
    if (!replaced)
        drafts.append(draft);
    return WriteDrafts(drafts, error);
}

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
        }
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

bool Remove(const QString &id)
{
    QList<WorkDraft> drafts;
    if (ReadDrafts(drafts, nullptr) != Read::Ok)
        return true;
    const qsizetype before = drafts.size();
    drafts.removeIf([&id](const WorkDraft &d) { return d.id == id; });
    if (drafts.size() == before)
        return true;
    return WriteDrafts(drafts, nullptr);
}

} // namespace workdraft
