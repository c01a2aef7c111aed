#pragma once
// What the account service keeps, behind one interface. Every call is one short operation,
// and every check-and-change (a document save, a sign-up with its studio, a reset-code
// try, a token's use, an attempt counter) is atomic in the database itself, so several
// service instances can share one store and the request logic never holds a transaction
// open. Results are explicit: a taken login, a stale version or a failed store each have
// their own outcome.

#include <QByteArray>
#include <QList>
#include <QPair>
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
// Repeated: a save whose id was applied before (see SaveTag).
enum class Outcome { Done, LoginTaken, NotFound, Stale, Refused, Repeated, Failed };

struct Created {
    Outcome outcome = Outcome::Failed;   // Done, LoginTaken or Failed
    qint64 id = 0;                       // the new account when Done
};

// A change of a stored document, decided inside the save's transaction once the version
// check has passed (the row locked): the text to store, or a refusal with the answer's
// status and text. It gets the current version, not the stored text, so that a change
// that does not need the text (a whole save, a patch checked against a tree held in
// memory) never reads 17 MB of it.
struct DocumentChange {
    std::optional<QByteArray> json;      // nullopt: refused
    int refusalStatus = 400;
    QString refusal;
};
using DocumentChanger = std::function<DocumentChange(qint64 currentVersion)>;

// The document is kept as a base text at baseVersion and a journal: one patch (json/diff.h,
// on the stored document, service members included) per version after it, up to `version`.
struct DocumentBase {
    QByteArray json;
    qint64 baseVersion = 0;
    qint64 version = 0;
};

struct JournalEntry {
    qint64 version = 0;    // the patch turns version - 1 into this one
    QByteArray patch;
};

// The client's id of one save (sent again on a retry of the same save), remembered with
// the version the save made in the save's own transaction: a save whose id the studio
// already has is not applied again but answered with that version, so a retry after a
// lost reply is no conflict. The ids of the last kSavesKept versions are kept, and every
// id for kSaveKeptMs at least. An empty id: none sent, nothing remembered.
struct SaveTag {
    QByteArray id;
    qint64 nowMs = 0;
    static constexpr qint64 kSavesKept = 200;
    static constexpr qint64 kSaveKeptMs = 24LL * 60 * 60 * 1000;
};

struct SaveResult {
    Outcome outcome = Outcome::Failed;   // Done, Stale, Refused, Repeated, NotFound or Failed
    qint64 version = 0;                  // Done: the new version; Stale: the stored one;
                                         // Repeated: the version the first save made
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

// A secret link: a student's page or a calendar feed. The token itself is never stored:
// it is derived again from the service's secret and the link's salt (so the owner can be
// shown the same link twice), and only its SHA-256 is kept to find the link.
struct SecretLink {
    qint64 studioId = 0;
    QString kind;          // "student", "studio" or "teacher"
    qint64 subjectId = 0;  // the student's id in the document, the teacher's account; 0 for the studio
    QByteArray salt;       // random, new for every link made
    QByteArray hash;       // SHA-256 of the token
    QString timeZone;      // IANA name of the studio's zone when the link was made
};

struct LinkLookup {
    Outcome outcome = Outcome::Failed;   // Done, NotFound or Failed
    SecretLink link;
};

// One reminder mail, recorded once per lesson, address and kind ("remind" or "cancel")
// for the studio: the record is claimed before the mail goes, so a restart, a second
// instance or an edited lesson never sends it twice. The address itself is not kept, only
// its hash (reminders::addressHash).
struct ReminderRecord {
    qint64 studioId = 0;
    qint64 lessonId = 0;
    QByteArray addressHash;
    QString kind;            // "remind" or "cancel"
    qint64 studentId = 0;
    QString recipient;       // "student" or "parent"
    qint64 lessonMs = 0;     // when the lesson starts
    QString status;          // "sending", "sent", "retry", "refused", "failed"
    int tries = 0;
    qint64 claimedMs = 0;    // the latest attempt
    qint64 nextTryMs = 0;    // "retry": not before
};

enum class Claim {
    Mine,     // this caller sends it now (a new record, a retry that is due, or an
              // attempt left unfinished past the stale time)
    Taken,    // sent, refused, given up, or in another's hands
    Failed,
};

struct ReminderSettings {
    QString mode;            // "evening", "24h" or "3h"; empty: never set
    QString timeZone;        // IANA name; empty: never set
};

struct StudioState {
    qint64 studioId = 0;
    qint64 version = 0;
    ReminderSettings reminders;
};

struct TokenUse {
    Outcome outcome = Outcome::Failed;   // Done, NotFound (unknown or idle too long) or Failed
    Account account;                     // whose token it is, when Done
    qint64 studioVersion = 0;            // the studio's document version, read with the token
};

class Storage {
public:
    virtual ~Storage() = default;

    // Connects and brings the schema to the current version. Must be called on the thread
    // that uses the storage; one instance is one connection.
    virtual bool open(QString *error) = 0;
    // True while the connection to the database is known to be gone (the database server
    // restarted): the calls fail until it is back, and the next call after a second tries
    // to connect again.
    virtual bool connectionLost() const { return false; }
    // How many calls have failed for the store's own reasons so far: a full disk, a
    // read-only or locked file, a lost connection. Such a failure passes, so the answer
    // says to try again rather than that the request failed.
    virtual quint64 storeFaults() const { return 0; }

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
    // The account of a token that was used within idleMs and made within maxAgeMs, and
    // its studio's version (one query on the polling path); any other token is deleted.
    // The last use is recorded at most every touchEveryMs, so polling costs no write.
    virtual TokenUse useToken(const QByteArray &tokenHash, qint64 nowMs, qint64 idleMs, qint64 maxAgeMs,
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

    // The secret named `name`: the stored one, or `fresh` once stored (the first instance
    // to store one wins, every instance reads that). Empty on failure.
    virtual QByteArray serviceSecret(const QString &name, const QByteArray &fresh) = 0;
    // Forgets the secret `name` (it moved to a file of its own): Done or NotFound.
    virtual Outcome dropServiceSecret(const QString &name) = 0;
    // Adds a link unless that studio already has one for the kind and subject: Done
    // either way; read it back with secretLink.
    virtual Outcome addSecretLink(const SecretLink &link) = 0;
    virtual LinkLookup secretLink(qint64 studioId, const QString &kind, qint64 subjectId) = 0;
    // One indexed lookup by the token's hash.
    virtual LinkLookup secretLinkByHash(const QByteArray &hash) = 0;
    // Revokes: Done or NotFound.
    virtual Outcome dropSecretLink(qint64 studioId, const QString &kind, qint64 subjectId) = 0;

    // Reminders. Claims `record` (its key: studio, lesson, address hash, kind) with status
    // "sending" and one more try, in one statement: a new key, a "retry" whose time has
    // come, or a "sending" claimed before staleBeforeMs is the caller's; anything else is
    // Taken, across every instance.
    // *stored: the record as it now is (when Mine, its tries count this one).
    virtual Claim claimReminder(const ReminderRecord &record, qint64 nowMs, qint64 staleBeforeMs,
                                ReminderRecord *stored) = 0;
    // After an attempt: "sent", "refused", "failed" (given up), or "retry" at nextTryMs.
    virtual Outcome finishReminder(const ReminderRecord &record) = 0;
    // Whether the studio's reminder of that lesson went to that address.
    virtual std::optional<bool> reminderSent(qint64 studioId, qint64 lessonId, const QByteArray &addressHash) = 0;
    // The studio's latest records, newest attempt first.
    virtual std::optional<QList<ReminderRecord>> latestReminders(qint64 studioId, int count) = 0;
    // Address hashes a server refused for good (the owner sees them until the address
    // changes), and adding one.
    virtual std::optional<QList<QByteArray>> refusedAddresses(qint64 studioId) = 0;
    virtual Outcome addRefusedAddress(qint64 studioId, const QByteArray &addressHash, qint64 nowMs) = 0;
    // Records of lessons that started before `beforeMs` go.
    virtual Outcome dropOldReminders(qint64 beforeMs) = 0;
    virtual std::optional<ReminderSettings> reminderSettings(qint64 studioId) = 0;
    virtual Outcome putReminderSettings(qint64 studioId, const ReminderSettings &settings) = 0;
    // Every studio with its document version and reminder settings.
    virtual std::optional<QList<StudioState>> studioStates() = 0;

    // The document at its current version: the base with the journal applied.
    virtual std::optional<StoredDocument> document(qint64 studioId) = 0;
    virtual std::optional<qint64> documentVersion(qint64 studioId) = 0;
    virtual std::optional<DocumentBase> documentBase(qint64 studioId) = 0;
    // The journal's patches of versions after afterVersion, in order; nullopt when the
    // store failed.
    virtual std::optional<QList<JournalEntry>> journal(qint64 studioId, qint64 afterVersion) = 0;

    // Stores change(current) as the whole text when the stored version still equals
    // baseVersion, and empties the journal; the new version is baseVersion + 1. The
    // check, the change and the write are one transaction with the row locked against
    // every other writer of the same database. A tag whose id was applied before is
    // answered Repeated before the version is checked.
    virtual SaveResult changeDocument(qint64 studioId, qint64 baseVersion,
                                      const DocumentChanger &change, const SaveTag &tag = {}) = 0;
    SaveResult saveDocument(qint64 studioId, qint64 baseVersion, const QByteArray &json,
                            const SaveTag &tag = {})
    {
        return changeDocument(studioId, baseVersion,
                              [&json](qint64) { return DocumentChange{json, 0, {}}; }, tag);
    }
    // The same check, but change(current) gives the patch from the current version to
    // the next, which is added to the journal: the base text is not touched.
    virtual SaveResult appendPatch(qint64 studioId, qint64 baseVersion,
                                   const DocumentChanger &change, const SaveTag &tag = {}) = 0;
    // Folds the journal into the base: `json` is the document at `version`. Does nothing
    // when the base is already at or past it (a whole save came in between). Patches up
    // to the previous base are dropped; those after it stay, for readers a little behind.
    virtual Outcome compactDocument(qint64 studioId, qint64 version, const QByteArray &json) = 0;
};

} // namespace kavri::server
