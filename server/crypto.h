#pragma once
// Secrets of the service: password hashes (Argon2id, libsodium's interactive limits),
// bearer tokens (256 random bits, kept only as a SHA-256 hash) and reset codes.

#include <QByteArray>
#include <QString>

namespace kavri::server::crypto {

// False when libsodium cannot start; nothing else here may be used then.
bool init();

// The crypto_pwhash_str form (algorithm, limits and salt inside). Empty on failure
// (out of memory).
QByteArray hashPassword(const QString &password);
bool verifyPassword(const QByteArray &hash, const QString &password);

// A fresh bearer token as 64 hex characters.
QByteArray newToken();
// What is stored for a token: its SHA-256.
QByteArray tokenHash(const QByteArray &token);

// A uniformly drawn six-digit code, "000000" to "999999".
QString newResetCode();

} // namespace kavri::server::crypto
