/*
 * Keeps registry-style values in QSettings, opening the store afresh on each call, so no settings
 * object is shared between calls.
 */
#include "core/platform/Registry.h"

#include <QSettings>

namespace platform {

namespace {
QString GroupOf(const QString &keyPath, const QString &subKey)
{
    QString group = keyPath + '/' + subKey;
    // QSettings separates groups with '/', so "Software\App" with subKey "Main" becomes
    // "Software/App/Main". Reading and writing must both build the group here to meet at the same
    // key.
    group.replace('\\', '/');
    return group;
}

std::unique_ptr<QSettings> Open()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER"), QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Tarnwick"), QStringLiteral("registry"));
#endif
}
} // namespace

void RegistryWrite(const QString &keyPath, const QString &subKey, const QString &name, const QVariant &value)
{
    auto settings = Open();
    settings->beginGroup(GroupOf(keyPath, subKey));
    settings->setValue(name, value);
    settings->endGroup();
    settings->sync();
}

QVariant RegistryRead(const QString &keyPath, const QString &subKey, const QString &name, const QVariant &def)
{
    auto settings = Open();
    settings->beginGroup(GroupOf(keyPath, subKey));
    // The group needs no closing, as the settings object ends with this return.
    return settings->value(name, def);
}

} // namespace platform
