#pragma once
// One running service shared by the contract tests, with a movable clock and a few
// accounts made once: owner "anna" with teacher "olga", and owner "boris" of another
// studio. Tests that change a document register an owner of their own.
//
// KAVRI_TEST_BACKEND chooses the store: "sqlite" (default), "postgresql", or "two" (two
// service instances on one PostgreSQL database, requests alternating between them). The
// PostgreSQL ones read the cluster that tests/server/pg-cluster started from the folder
// in KAVRI_TEST_PG_STATE, and make a fresh database of their own in it.

#include "http_client.h"
#include "server/server.h"

#include <QTemporaryDir>

#include <atomic>
#include <optional>
#include <memory>

struct World {
    QTemporaryDir dir;
    std::unique_ptr<kavri::server::AccountService> service;
    std::unique_ptr<kavri::server::AccountService> second;   // "two" only
    QString databaseName;                                     // PostgreSQL only
    std::unique_ptr<HttpClient> http;
    std::atomic<qint64> clockOffsetMs{0};

    QByteArray annaToken, olgaToken, borisToken;
    qint64 olgaId = 0;

    QString outboxPath() const { return dir.filePath(QStringLiteral("outbox.txt")); }
    // The address of instance i modulo the number of instances.
    QUrl base(int i) const;
    QList<QUrl> bases() const;
};

World &world();
HttpClient &http();

// Registers an owner and returns its token (empty on failure). A unique login is made
// from `prefix` unless `exact` is set.
QByteArray registerOwner(const QString &prefix, const QString &email = {},
                         const QString &password = QStringLiteral("password-1"), bool exact = false);
// Signs in; empty token on failure.
QByteArray signIn(const QString &login, const QString &password);
// The reset code most recently mailed to `email`, read from the outbox file.
QString lastMailedCode(const QString &email);

// The database the tests' services use: SQLite in `dir`, or a fresh PostgreSQL database
// (nullopt and a test failure when PostgreSQL is wanted but cannot be reached).
std::optional<kavri::server::DatabaseConfig> testDatabase(const QTemporaryDir &dir, QString *name);
// Drops a database made by testDatabase.
void dropTestDatabase(const QString &name);
// Runs one statement as the cluster's administrator (PostgreSQL only).
bool execAdmin(const QString &sql);
bool usesPostgres();
