#include "core/users/Unpassword.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
// OWASP's figure for PBKDF2-HMAC-SHA256 (2023). Older hashes carry their own count and
// still verify; the login stores a new hash for them.
constexpr int kIterations = 600000;
constexpr int kKeyLength = 32;

QByteArray Derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyLength);
}
} // namespace

QString HashPassword(const QString &password)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(Derive(password, salt, kIterations).toHex()));
}

int PasswordHashIterations(const QString &stored)
{
    const QStringList parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return 0;
    return parts[1].toInt();
}

bool PasswordNeedsRehash(const QString &stored)
{
    return PasswordHashIterations(stored) < kIterations;
}

bool VerifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    if (salt.isEmpty() || expected.size() != kKeyLength)
        return false;
    const QByteArray actual = Derive(password, salt, iterations);
    // Compare every byte so the time taken says nothing about where they differ.
    unsigned char diff = 0;
    for (int i = 0; i < kKeyLength; ++i)
        diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return diff == 0;
}

QString StoredDocumentPassword(const QString &typed)
{
    return typed.isEmpty() ? QString() : HashPassword(typed);
}

bool DocumentPasswordOpens(const QString &typed, const QString &stored, QString *replacement)
{
    if (replacement)
        replacement->clear();
    if (stored.isEmpty())
        return true; // no password
    if (PasswordHashIterations(stored) > 0)
        return VerifyPassword(typed, stored);
    if (typed != stored)
        return false;
    if (replacement)
        *replacement = HashPassword(typed);
    return true;
}
