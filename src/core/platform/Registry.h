#pragma once
// Per-user registry values (HKEY_CURRENT_USER) in place of the Windows registry: the
// native store on Windows, a per-user settings file elsewhere.
#include <QString>
#include <QVariant>

namespace platform {

// keyPath as written for the registry, e.g. "Software\\TarnwickExtOstel"; subKey and name
// below it.
void RegistryWrite(const QString &keyPath, const QString &subKey, const QString &name, const QVariant &value);
QVariant RegistryRead(const QString &keyPath, const QString &subKey, const QString &name, const QVariant &def = {});

} // namespace platform
