/*
 * Keeps a list of drafts in a JSON file, refusing to follow a symbolic link in its place. Reading
 * sorts the outcome into four results, writing goes through a temporary file that replaces the old
 * one on commit, and a file that can't be used can be renamed out of the way. Failures are worded
 * by Told, which hands back the caller's result so that each check ends in one return.
 */
#include "core/platform/DraftFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace platform {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// "<file>: <why>", as the caller tells it.
template <typename Result>
Result Told(QString *error, const QString &name, const QString &why, Result result)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), why);
    return result;
}

} // namespace

QString DraftLinkRefusedText()
{
    return QString::fromUtf8("링크로 바뀌어 있어 읽지도 쓰지도 않습니다");
}

DraftRead ReadDraftFile(const QString &name, qint64 maxBytes, QJsonArray &drafts, QString *error)
{
    // Emptied first, so a failed read never leaves the caller's earlier drafts in place.
    drafts = QJsonArray();
    const QFileInfo info(name);
    // Tested before exists(), which follows links: a link to nothing would otherwise count as
    // Missing.
    if (info.isSymLink())
        return Told(error, name, DraftLinkRefusedText(), DraftRead::Link);
    if (!info.exists())
        return DraftRead::Missing;
    if (!info.isFile())
        return Told(error, name, QStringLiteral("not a plain file"), DraftRead::Broken);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return Told(error, name, file.errorString(), DraftRead::Broken);
    // Checked before readAll, so an oversized file is not loaded; exactly maxBytes still passes.
    if (file.size() > maxBytes)
        return Told(error, name, QStringLiteral("too large"), DraftRead::Broken);
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parsed);
    if (parsed.error != QJsonParseError::NoError)
        return Told(error, name, parsed.errorString(), DraftRead::Broken);
    if (!doc.isObject() || !doc.object().value(QStringLiteral("drafts")).isArray())
        return Told(error, name, QStringLiteral("not a draft file"), DraftRead::Broken);
    drafts = doc.object().value(QStringLiteral("drafts")).toArray();
    return DraftRead::Ok;
}

bool WriteDraftFile(const QString &name, const QJsonArray &drafts, QString *error)
{
    // A save file writes to the target of a link: a link found before or at the open is
    // refused.
    if (QFileInfo(name).isSymLink())
        return Told(error, name, DraftLinkRefusedText(), false);
    // With nothing to keep, a file that is already absent counts as success.
    if (drafts.isEmpty()) {
        if (QFile::exists(name) && !QFile::remove(name))
            return Told(error, name, QStringLiteral("cannot be removed"), false);
        return true;
    }
    QDir().mkpath(QFileInfo(name).absolutePath());
    QSaveFile save(name);
    if (!save.open(QIODevice::WriteOnly))
        return Told(error, name, save.errorString(), false);
    // Looks again because a link may have appeared between the first test and the open.
    if (QFileInfo(name).isSymLink()) {
        save.cancelWriting();
        return Told(error, name, DraftLinkRefusedText(), false);
    }
    // Set on the temporary file before any draft text goes into it.
    save.setPermissions(kOwnerOnly);
    save.write(QJsonDocument(QJsonObject{{QStringLiteral("drafts"), drafts}}).toJson(QJsonDocument::Indented));
    if (!save.commit())
        return Told(error, name, save.errorString(), false);
    QFile::setPermissions(name, kOwnerOnly);
    return true;
}

bool MoveDraftFileAside(const QString &name, QString *error, QString *movedAside)
{
    const QString stem = name + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = stem;
    // A name held by a dangling link is taken too, though exists() denies it. Further files in the
    // same second get -1, -2 and so on.
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(name, aside))
        return Told(error, name, QStringLiteral("unreadable and cannot be moved aside"), false);
    if (movedAside)
        *movedAside = aside;
    return true;
}

} // namespace platform
