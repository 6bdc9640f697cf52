#pragma once
// Stored user passwords: a salted PBKDF2-SHA256 hash, never the password itself.
// Form: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#include <QString>

QString HashPassword(const QString &password);
bool VerifyPassword(const QString &password, const QString &stored);
// The iteration count a stored hash was made with (0 when it is not a hash of ours).
int PasswordHashIterations(const QString &stored);
// True when a stored hash was made with fewer iterations than new hashes get: the login
// replaces it once the password has passed.
bool PasswordNeedsRehash(const QString &stored);

// The iteration count new hashes get (600,000 unless a test lowered it).
int PasswordIterations();
// For test programs only: new hashes get `iterations` (0 restores the real count), so a
// suite that makes hundreds of users does not spend its time deriving keys. Stored hashes
// keep verifying with the count they carry.
void SetPasswordIterationsForTests(int iterations);

// Reading passwords of documents: what is stored for a typed password (empty stays empty,
// meaning no password), and whether a typed password opens a stored one. A stored clear
// value from older data still opens; *replacement then holds the hash to store instead.
QString StoredDocumentPassword(const QString &typed);
bool DocumentPasswordOpens(const QString &typed, const QString &stored, QString *replacement = nullptr);
