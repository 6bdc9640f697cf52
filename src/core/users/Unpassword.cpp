#include "core/users/Unpassword.h"

#include <QCryptographicHash>
#include <QLibrary>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace {
// OWASP's figure for PBKDF2-HMAC-SHA256 (2023). Older hashes carry their own count and
// still verify; the login stores a new hash for them.
constexpr int kIterations = 600000;
constexpr int kKeyLength = 32;

std::atomic<int> g_testIterations{0};

// libcrypto's derivation runs about four times faster than QPasswordDigestor's for the same
// result, which is most of what a login costs. It is loaded with the first password to check,
// not linked: a start with a stored login never needs it. Without it Qt's derivation gives
// the same key, only slower.
using Pbkdf2Fn = int (*)(const char *, int, const unsigned char *, int, int, const void *, int, unsigned char *);
using DigestFn = const void *(*)();

struct LibCrypto
{
    Pbkdf2Fn pbkdf2 = nullptr;
    DigestFn sha256 = nullptr;
};

const LibCrypto &Crypto()
{
    static LibCrypto loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        QLibrary library(QStringLiteral("crypto"), 3);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load())
            return;
        const auto pbkdf2 = reinterpret_cast<Pbkdf2Fn>(library.resolve("PKCS5_PBKDF2_HMAC"));
        const auto sha256 = reinterpret_cast<DigestFn>(library.resolve("EVP_sha256"));
        if (pbkdf2 && sha256)
            loaded = {pbkdf2, sha256};
    });
    return loaded;
}

// An empty result means it failed.
QByteArray Derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    const LibCrypto &crypto = Crypto();
    if (!crypto.pbkdf2)
        return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret, salt, iterations, kKeyLength);
    QByteArray key(kKeyLength, '\0');
    if (crypto.pbkdf2(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                      int(salt.size()), iterations, crypto.sha256(), kKeyLength,
                      reinterpret_cast<unsigned char *>(key.data()))
        != 1)
        return {};
    return key;
}
} // namespace

int PasswordIterations()
{
    const int test = g_testIterations.load();
    return test > 0 ? test : kIterations;
}

void SetPasswordIterationsForTests(int iterations)
{
    g_testIterations.store(iterations > 0 ? iterations : 0);
}

QString HashPassword(const QString &password)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    const int iterations = PasswordIterations();
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(Derive(password, salt, iterations).toHex()));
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
    return PasswordHashIterations(stored) < PasswordIterations();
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
    if (actual.size() != kKeyLength)
        return false;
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
