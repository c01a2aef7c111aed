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

// `n` random bytes.
QByteArray randomBytes(int n);
// The token of a secret link: HMAC-SHA-256 under the service's secret of everything that
// names the link, as 64 hex characters. The same inputs give the same token again.
QByteArray linkToken(const QByteArray &secret, const QByteArray &message);
// Equal contents, compared in time that does not depend on where they differ.
bool sameBytes(const QByteArray &a, const QByteArray &b);

// A uniformly drawn six-digit code, "000000" to "999999".
QString newResetCode();

} // namespace kavri::server::crypto
