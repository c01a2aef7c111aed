#pragma once
// What the account service keeps, behind one interface. Every call is one short operation,
// and every check-and-change (a document save, a sign-up with its studio, a reset-code
// try, a token's use, an attempt counter) is atomic in the database itself, so several
// service instances can share one store and the request logic never holds a transaction
// open. Results are explicit: a taken login, a stale version or a failed store each have
// their own outcome.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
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

// How a storage call ended. Failed means the store itself failed (logged there).
enum class Outcome { Done, LoginTaken, NotFound, Stale, Refused, Failed };

struct Created {
    Outcome outcome = Outcome::Failed;   // Done, LoginTaken or Failed
    qint64 id = 0;                       // the new account when Done
};

// A change of a stored document, decided inside the save's transaction with the stored
// document in hand (and the row locked): the document to store, or a refusal with the
// answer's status and text. A whole-document save ignores `current`; a save that sends
// only what changed, or merges a partial view, builds its result from it.
struct DocumentChange {
    std::optional<QByteArray> json;      // nullopt: refused
    int refusalStatus = 400;
    QString refusal;
};
using DocumentChanger = std::function<DocumentChange(const StoredDocument &current)>;

struct SaveResult {
    Outcome outcome = Outcome::Failed;   // Done, Stale, Refused, NotFound or Failed
    qint64 version = 0;                  // Done: the new version; Stale: the stored one
    int refusalStatus = 0;               // Refused: what the changer said
    QString refusal;
};

// A reset code's state; the budget of tries belongs to the account, not to one code.
struct ResetCode {
    QByteArray codeHash;
    qint64 expiresAtMs = 0;
    int tries = 0;
};

enum class ResetTry {
    Granted,    // a try was counted; compare the code now
    Exhausted,  // no tries left in this code's window
    None,       // no code, or it has expired
    Failed,
};

struct TokenUse {
    Outcome outcome = Outcome::Failed;   // Done, NotFound (unknown or idle too long) or Failed
    Account account;                     // whose token it is, when Done
};

class Storage {
public:
    virtual ~Storage() = default;

    // Connects and brings the schema to the current version. Must be called on the thread
    // that uses the storage; one instance is one connection.
    virtual bool open(QString *error) = 0;

    // An owner account together with its studio and the studio's first document, in one
    // transaction.
    virtual Created createOwner(const NewAccount &account, const QByteArray &initialDocument) = 0;
    virtual Created createTeacher(qint64 studioId, const NewAccount &account) = 0;
    virtual std::optional<Account> accountByLoginKey(const QString &loginKey) = 0;
    virtual std::optional<Account> accountById(qint64 id) = 0;
    virtual QList<Account> accountsByEmailKey(const QString &emailKey) = 0;
    virtual QList<Account> teachersOf(qint64 studioId) = 0;
    // Removes a teacher of that studio with its tokens and codes: Done or NotFound.
    virtual Outcome deleteTeacher(qint64 studioId, qint64 teacherId) = 0;
    // Sets a new password and drops every token and reset code of the account.
    virtual Outcome setPassword(qint64 accountId, const QByteArray &passwordHash) = 0;

    virtual Outcome addToken(qint64 accountId, const QByteArray &tokenHash, qint64 nowMs) = 0;
    // The account of a token that was used within idleMs (one query on the polling path); a token idle longer is deleted.
    // The last use is recorded at most every touchEveryMs, so polling costs no write.
    virtual TokenUse useToken(const QByteArray &tokenHash, qint64 nowMs, qint64 idleMs,
                              qint64 touchEveryMs) = 0;
    virtual Outcome dropToken(const QByteArray &tokenHash) = 0;

    // Stores a new code. While the previous code is still valid its count of tries is
    // kept, so asking for new codes does not buy new guesses.
    virtual Outcome putResetCode(qint64 accountId, const QByteArray &codeHash, qint64 nowMs,
                                 qint64 expiresAtMs) = 0;
    // Counts one try against a valid code when tries remain (at most maxTries, across
    // every instance), and hands back the code's hash to compare.
    virtual ResetTry takeResetTry(qint64 accountId, qint64 nowMs, int maxTries,
                                  QByteArray *codeHash) = 0;

    // Counts one attempt under `key` in the fixed window starting at windowStartMs and
    // returns the count including this one (0 on failure). Old windows are dropped.
    virtual int countAttempt(const QString &key, qint64 windowStartMs) = 0;

    virtual std::optional<StoredDocument> document(qint64 studioId) = 0;
    virtual std::optional<qint64> documentVersion(qint64 studioId) = 0;
    // Stores change(current) when the stored version still equals baseVersion; the new
    // version is baseVersion + 1. The check, the change and the write are one transaction
    // with the row locked against every other writer of the same database.
    virtual SaveResult changeDocument(qint64 studioId, qint64 baseVersion,
                                      const DocumentChanger &change) = 0;
    SaveResult saveDocument(qint64 studioId, qint64 baseVersion, const QByteArray &json)
    {
        return changeDocument(studioId, baseVersion,
                              [&json](const StoredDocument &) { return DocumentChange{json, 0, {}}; });
    }
};

} // namespace kavri::server
