/*
 * Declares a store for accounts, tokens, reset codes and studio documents in SQLite. A caller
 * constructs it, calls open() once, and may use the rest only after that succeeded, because they
 * work on the connection it registers. Failures come back as false, nullopt or an empty list
 * rather than as exceptions.
 */
#pragma once
// The SQLite implementation of Storage (Qt SQL, prepared statements only). One instance
// owns one connection and must be used from the thread that opened it.

#include "server/storage.h"

#include <QSqlDatabase>

namespace kavri::server {

class SqliteStorage final : public Storage {
public:
    // path: a database file (created when missing), or ":memory:".
    explicit SqliteStorage(QString path);
    ~SqliteStorage() override;

    // Also creates missing tables, so a new file is usable at once.
    bool open(QString *error) override;

    std::optional<qint64> createOwner(const NewAccount &account, const QByteArray &initialDocument,
                                      QString *error) override;
    std::optional<qint64> createTeacher(qint64 studioId, const NewAccount &account,
                                        QString *error) override;
    std::optional<Account> accountByLoginKey(const QString &loginKey) override;
    std::optional<Account> accountById(qint64 id) override;
    QList<Account> accountsByEmailKey(const QString &emailKey) override;
    QList<Account> teachersOf(qint64 studioId) override;
    bool deleteTeacher(qint64 studioId, qint64 teacherId) override;
    // Also ends the account's sign-ins and cancels its reset code.
    bool setPassword(qint64 accountId, const QByteArray &passwordHash) override;

    bool addToken(qint64 accountId, const QByteArray &tokenHash, qint64 nowMs) override;
    std::optional<qint64> accountIdByToken(const QByteArray &tokenHash) override;

    bool putResetCode(qint64 accountId, const ResetCode &code) override;
    std::optional<ResetCode> resetCode(qint64 accountId) override;
    bool countResetTry(qint64 accountId) override;
    bool dropResetCode(qint64 accountId) override;

    std::optional<StoredDocument> document(qint64 studioId) override;
    // Stores json only if the studio is still at baseVersion, and then counts one up.
    std::optional<SaveResult> saveDocument(qint64 studioId, qint64 baseVersion,
                                           const QByteArray &json) override;

private:
    // Shared by createOwner(), which calls it inside a transaction, and createTeacher(), which
    // does not.
    std::optional<qint64> insertAccount(qint64 studioId, const NewAccount &account, QString *error);
    QList<Account> accountsWhere(const char *where, const QVariant &value);

    QString m_path;
    // The key under which Qt holds the connection; the methods look it up instead of keeping a
    // handle.
    QString m_connection;
};

} // namespace kavri::server
