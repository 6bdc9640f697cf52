#pragma once
// Stored user passwords: a salted PBKDF2-SHA256 hash, never the password itself.
// Form: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#include <QString>

QString HashPassword(const QString &password);
bool VerifyPassword(const QString &password, const QString &stored);
