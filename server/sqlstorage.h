#pragma once
// Storage over Qt SQL, for SQLite and PostgreSQL alike: the queries are written once and a
// small dialect covers what differs (column types, how a transaction takes its locks, how
// a taken unique key is reported). One instance owns one connection and must be used from
// the thread that opened it; give each serving thread an instance of its own.

#include "server/database.h"
#include "server/storage.h"

#include <QHash>
#include <QSqlQuery>

#include <memory>

namespace kavri::server {

struct Dialect;

class SqlStorage final : public Storage {
public:
    explicit SqlStorage(DatabaseConfig config);
    ~SqlStorage() override;

    bool open(QString *error) override;
    bool connectionLost() const override { return m_lost; }
    quint64 storeFaults() const override { return m_faults; }
    // The schema version this program writes.
    static int schemaVersion();

    Created createOwner(const NewAccount &account, const QByteArray &initialDocument) override;
    Created createTeacher(qint64 studioId, const NewAccount &account) override;
    std::optional<Account> accountByLoginKey(const QString &loginKey) override;
    std::optional<Account> accountById(qint64 id) override;
    QList<Account> accountsByEmailKey(const QString &emailKey) override;
    QList<Account> teachersOf(qint64 studioId) override;
    Outcome deleteTeacher(qint64 studioId, qint64 teacherId) override;
    Outcome setPassword(qint64 accountId, const QByteArray &passwordHash) override;

    Outcome addToken(qint64 accountId, const QByteArray &tokenHash, qint64 nowMs) override;
    TokenUse useToken(const QByteArray &tokenHash, qint64 nowMs, qint64 idleMs, qint64 maxAgeMs,
                      qint64 touchEveryMs) override;
    Outcome dropToken(const QByteArray &tokenHash) override;

    Outcome putResetCode(qint64 accountId, const QByteArray &codeHash, qint64 nowMs,
                         qint64 expiresAtMs) override;
    ResetTry takeResetTry(qint64 accountId, qint64 nowMs, int maxTries,
                          QByteArray *codeHash) override;

    int countAttempt(const QString &key, qint64 windowStartMs) override;

    QByteArray serviceSecret(const QString &name, const QByteArray &fresh) override;
    Outcome dropServiceSecret(const QString &name) override;
    Outcome addSecretLink(const SecretLink &link) override;
    LinkLookup secretLink(qint64 studioId, const QString &kind, qint64 subjectId) override;
    LinkLookup secretLinkByHash(const QByteArray &hash) override;
    Outcome dropSecretLink(qint64 studioId, const QString &kind, qint64 subjectId) override;

    Claim claimReminder(const ReminderRecord &record, qint64 nowMs, qint64 staleBeforeMs,
                        ReminderRecord *stored) override;
    Outcome finishReminder(const ReminderRecord &record) override;
    std::optional<bool> reminderSent(qint64 studioId, qint64 lessonId, const QByteArray &addressHash) override;
    std::optional<QList<ReminderRecord>> latestReminders(qint64 studioId, int count) override;
    std::optional<QList<QByteArray>> refusedAddresses(qint64 studioId) override;
    Outcome addRefusedAddress(qint64 studioId, const QByteArray &addressHash, qint64 nowMs) override;
    Outcome dropOldReminders(qint64 beforeMs) override;
    std::optional<ReminderSettings> reminderSettings(qint64 studioId) override;
    Outcome putReminderSettings(qint64 studioId, const ReminderSettings &settings) override;
    std::optional<QList<StudioState>> studioStates() override;

    std::optional<StoredDocument> document(qint64 studioId) override;
    std::optional<qint64> documentVersion(qint64 studioId) override;
    std::optional<DocumentBase> documentBase(qint64 studioId) override;
    std::optional<QList<JournalEntry>> journal(qint64 studioId, qint64 afterVersion) override;
    SaveResult changeDocument(qint64 studioId, qint64 baseVersion,
                              const DocumentChanger &change, const SaveTag &tag = {}) override;
    SaveResult appendPatch(qint64 studioId, qint64 baseVersion,
                           const DocumentChanger &change, const SaveTag &tag = {}) override;
    Outcome compactDocument(qint64 studioId, qint64 version, const QByteArray &json) override;

private:
    class Query;
    Query query(const char *sql);
    // After a failed statement: is the connection gone, or the store unable to write for
    // now (rather than the statement wrong)?
    void noteFailure(const QSqlError &error);
    // Connects again when the connection was lost, at most once a second.
    void reconnect();
    bool connect(QString *error);
    bool begin();
    bool commit();
    void rollback();
    bool migrate(QString *error);
    Created insertAccount(qint64 studioId, const NewAccount &account);
    QList<Account> accountsWhere(const char *sql, const QVariant &value);
    // Begins a writing transaction and checks the version under the row's lock: Done
    // with the transaction open, or the outcome with it rolled back.
    // A tag applied before is Repeated.
    SaveResult lockVersion(qint64 studioId, qint64 baseVersion, const SaveTag &tag);
    // Inside the save's transaction: the tag's id with the version it made, and ids
    // past keeping dropped.
    bool rememberSave(qint64 studioId, qint64 version, const SaveTag &tag);
    LinkLookup linkWhere(Query &query);

    DatabaseConfig m_config;
    const Dialect &m_dialect;
    QString m_connection;
    // Prepared once per connection: PostgreSQL would otherwise prepare and drop a
    // statement on the server around every single query.
    QHash<const char *, std::shared_ptr<QSqlQuery>> m_prepared;
    int m_attemptCalls = 0;
    bool m_lost = false;
    quint64 m_faults = 0;
    qint64 m_lastReconnectMs = 0;
};

} // namespace kavri::server
