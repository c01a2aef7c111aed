#pragma once
// What the account service keeps, behind one interface: SQLite today, PostgreSQL later as
// a second implementation of the same calls. Every call is one short operation; the ones
// that must be atomic (a document save, a sign-up with its studio) are atomic here, so
// the request logic above never holds a transaction open.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kavri::server {

enum class Role { Owner, Teacher };

struct Account {
    qint64 id = 0;
    qint64 studioId = 0;
    Role role = Role::Owner;
    QString login;          // as registered
    QString name;           // teachers: display name
    QString email;          // owners: for password resets
    QByteArray passwordHash; // libsodium crypto_pwhash_str form
};

struct NewAccount {
    Role role = Role::Owner;
    QString login;
    QString loginKey;       // the case-insensitive form that must be unique
    QString name;
    QString email;
    QString emailKey;
    QByteArray passwordHash;
};

struct StoredDocument {
    QByteArray json;        // the document as last written, without service members' values
    qint64 version = 0;
};

struct ResetCode {
    QByteArray codeHash;
    qint64 expiresAtMs = 0;
    int tries = 0;
};

// Outcome of a conditional save.
struct SaveResult {
    bool saved = false;
    qint64 version = 0;     // the new version when saved, the current one otherwise
};

class Storage {
public:
    virtual ~Storage() = default;

    // Creates the schema when missing. Must be called on the thread that uses the storage.
    virtual bool open(QString *error) = 0;

    // An owner account together with its studio and the studio's first document, in one
    // transaction. nullopt when the login key is taken (or the store failed: *error says).
    virtual std::optional<qint64> createOwner(const NewAccount &account,
                                              const QByteArray &initialDocument,
                                              QString *error) = 0;
    virtual std::optional<qint64> createTeacher(qint64 studioId, const NewAccount &account,
                                                QString *error) = 0;
    virtual std::optional<Account> accountByLoginKey(const QString &loginKey) = 0;
    virtual std::optional<Account> accountById(qint64 id) = 0;
    virtual QList<Account> accountsByEmailKey(const QString &emailKey) = 0;
    virtual QList<Account> teachersOf(qint64 studioId) = 0;
    // Removes a teacher of that studio with its tokens and codes; false when none matched.
    virtual bool deleteTeacher(qint64 studioId, qint64 teacherId) = 0;
    // Sets a new password and drops every token and reset code of the account.
    virtual bool setPassword(qint64 accountId, const QByteArray &passwordHash) = 0;

    virtual bool addToken(qint64 accountId, const QByteArray &tokenHash, qint64 nowMs) = 0;
    virtual std::optional<qint64> accountIdByToken(const QByteArray &tokenHash) = 0;

    virtual bool putResetCode(qint64 accountId, const ResetCode &code) = 0;
    virtual std::optional<ResetCode> resetCode(qint64 accountId) = 0;
    virtual bool countResetTry(qint64 accountId) = 0;
    virtual bool dropResetCode(qint64 accountId) = 0;

    virtual std::optional<StoredDocument> document(qint64 studioId) = 0;
    // Stores the document only when the stored version still equals baseVersion; the new
    // version is baseVersion + 1. Atomic against every other writer of the same store.
    virtual std::optional<SaveResult> saveDocument(qint64 studioId, qint64 baseVersion,
                                                   const QByteArray &json) = 0;
};

} // namespace kavri::server
