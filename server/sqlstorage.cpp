/*
 * Keeps accounts, sign-in tokens, reset codes, secret links, versioned studio documents and
 * reminder records in SQLite or PostgreSQL through one set of SQL. open() connects and brings the
 * schema up to date, and must succeed before other calls. Statements go through query(), which
 * keeps them prepared and reports failures to noteFailure(); that counts store faults and marks a
 * lost PostgreSQL connection, which the next query() or begin() opens again. A document is a base
 * text plus a journal of patches: saves pass lockVersion() and raise the version by one,
 * document() replays the journal, and compactDocument() folds it into the base.
 */
#include "server/sqlstorage.h"

#include "server/log.h"
#include "service/json/diff.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

namespace kavri::server {

// What differs between the two databases; everything else is shared SQL.
struct Dialect {
    // The Qt driver's name, which open() passes to addDatabase; the driver must be installed.
    const char *driver;
    const char *begin;        // a transaction that writes: SQLite takes the write lock at once
    // Null where `begin` alone already keeps other writers out, as on SQLite; migrate() then skips
    // this step.
    const char *migrationLock; // serialises schema changes of instances starting together
    // Column types of the schema, by placeholder.
    const char *id, *integer, *blob;
    // Tells a duplicate key from other errors, so that insertAccount can answer LoginTaken instead
    // of Failed.
    bool (*isUniqueViolation)(const QSqlError &);
};

namespace {

// Accepts either the extended code or the message text, so a driver that reports only the primary
// code is still understood.
bool sqliteUnique(const QSqlError &e)
{
    // SQLITE_CONSTRAINT_UNIQUE (2067) or SQLITE_CONSTRAINT_PRIMARYKEY (1555).
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("2067") || code == QLatin1String("1555")
           || e.text().contains(QLatin1String("UNIQUE constraint"), Qt::CaseInsensitive);
}

bool postgresUnique(const QSqlError &e)
{
    return e.nativeErrorCode() == QLatin1String("23505");   // unique_violation
}

// Failures of the store itself, which pass: the disk, the file and its locks, memory. A
// statement the schema does not take or a broken constraint is this program's own fault.
bool sqliteFault(const QSqlError &e)
{
    bool numeric = false;
    // The low byte of an extended code is its primary code: 778 (a failed write) gives 10 and
    // counts as a fault, while 2067 (a unique constraint) gives 19 and does not.
    const int code = e.nativeErrorCode().toInt(&numeric) & 0xff;   // the primary of an extended code
    if (!numeric)
        return false;
    switch (code) {
    case 5:    // SQLITE_BUSY: another writer held the file past the busy timeout
    case 6:    // SQLITE_LOCKED
    case 7:    // SQLITE_NOMEM
    case 8:    // SQLITE_READONLY
    case 10:   // SQLITE_IOERR
    case 13:   // SQLITE_FULL
    case 14:   // SQLITE_CANTOPEN
    case 15:   // SQLITE_PROTOCOL
        return true;
    default:
        return false;
    }
}

// The first two characters of a PostgreSQL error code name its class, so "53100" (disk full)
// matches "53". A unique violation, "23505", matches nothing here and is no fault of the store.
bool postgresFault(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    // Connection (08), insufficient resources such as a full disk (53), the server going
    // down or a statement cancelled (57), system I/O (58), a serialization failure or
    // deadlock (40), a lock not to be had (55P03), a read-only standby (25006).
    for (const char *cls : {"08", "53", "57", "58", "40"})
        if (code.startsWith(QLatin1String(cls)))
            return true;
    return code == QLatin1String("55P03") || code == QLatin1String("25006");
}

// BEGIN IMMEDIATE takes the write lock before the first read. With a plain BEGIN, two savers could
// both read the same version, and one would then fail when it came to write.
const Dialect kSqlite{"QSQLITE", "BEGIN IMMEDIATE", nullptr,
                      "INTEGER PRIMARY KEY", "INTEGER", "BLOB", sqliteUnique};
// The advisory lock ends with the transaction, so neither a commit nor a rollback has to release
// it. Instances exclude each other only while they all use the same number.
const Dialect kPostgres{"QPSQL", "BEGIN", "SELECT pg_advisory_xact_lock(7466823501)",
                        "BIGSERIAL PRIMARY KEY", "BIGINT", "BYTEA", postgresUnique};

// The schema, one list of statements per version. {id}, {int} and {blob} are the
// dialect's types. Version 1 is also what databases made before versioning hold, hence
// IF NOT EXISTS there.
const std::vector<std::vector<const char *>> kMigrations = {
    {
        "CREATE TABLE IF NOT EXISTS studios ("
        " id {id},"
        " document {blob} NOT NULL,"
        " version {int} NOT NULL)",
        "CREATE TABLE IF NOT EXISTS accounts ("
        " id {id},"
        " studio_id {int} NOT NULL REFERENCES studios(id),"
        " role TEXT NOT NULL,"
        " login TEXT NOT NULL,"
        " login_key TEXT NOT NULL UNIQUE,"
        " name TEXT NOT NULL,"
        " email TEXT NOT NULL,"
        " email_key TEXT NOT NULL,"
        " password_hash {blob} NOT NULL)",
        "CREATE INDEX IF NOT EXISTS accounts_email ON accounts(email_key)",
        "CREATE INDEX IF NOT EXISTS accounts_studio ON accounts(studio_id)",
        "CREATE TABLE IF NOT EXISTS tokens ("
        " hash {blob} PRIMARY KEY,"
        " account_id {int} NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
        " created_ms {int} NOT NULL)",
        "CREATE INDEX IF NOT EXISTS tokens_account ON tokens(account_id)",
        "CREATE TABLE IF NOT EXISTS reset_codes ("
        " account_id {int} PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
        " code_hash {blob} NOT NULL,"
        " expires_ms {int} NOT NULL,"
        " tries {int} NOT NULL)",
    },
    {
        // Idle tokens expire: existing ones count as used when they were made.
        "ALTER TABLE tokens ADD COLUMN last_used_ms {int} NOT NULL DEFAULT 0",
        "UPDATE tokens SET last_used_ms = created_ms",
        "CREATE TABLE attempts ("
        " key TEXT PRIMARY KEY,"
        " window_ms {int} NOT NULL,"
        " count {int} NOT NULL)",
    },
    {
        // A change is a patch in the journal; the base text is rewritten only when the
        // journal is folded into it. The text has a table of its own: a row is written
        // whole, and a save must not rewrite 17 MB to count its version.
        "CREATE TABLE document_bases ("
        " studio_id {int} PRIMARY KEY REFERENCES studios(id),"
        " base_version {int} NOT NULL,"
        " document {blob} NOT NULL)",
        "INSERT INTO document_bases (studio_id, base_version, document)"
        " SELECT id, version, document FROM studios",
        "ALTER TABLE studios DROP COLUMN document",
        "CREATE TABLE document_patches ("
        " studio_id {int} NOT NULL REFERENCES studios(id),"
        " version {int} NOT NULL,"
        " patch {blob} NOT NULL,"
        " PRIMARY KEY (studio_id, version))",
    },
    {
        // Secret links (a student's page, calendar feeds) are found by their token's hash.
        "CREATE TABLE secret_links ("
        " hash {blob} PRIMARY KEY,"
        " studio_id {int} NOT NULL REFERENCES studios(id),"
        " kind TEXT NOT NULL,"
        " subject_id {int} NOT NULL,"
        " salt {blob} NOT NULL,"
        " time_zone TEXT NOT NULL,"
        " UNIQUE (studio_id, kind, subject_id))",
        "CREATE TABLE service_secrets ("
        " name TEXT PRIMARY KEY,"
        " secret {blob} NOT NULL)",
    },
    {
        // The ids of applied saves with the version each made: a retry is answered as
        // the save was. Old ones are found by their age.
        "CREATE TABLE applied_saves ("
        " studio_id {int} NOT NULL REFERENCES studios(id),"
        " save_id {blob} NOT NULL,"
        " version {int} NOT NULL,"
        " applied_ms {int} NOT NULL,"
        " PRIMARY KEY (studio_id, save_id))",
        "CREATE INDEX applied_saves_age ON applied_saves(studio_id, applied_ms)",
    },
    {
        // Reminder mails to students and parents: one record per lesson, address (its
        // hash) and kind, claimed before the mail goes, so no instance sends it twice.
        "CREATE TABLE sent_reminders ("
        " studio_id {int} NOT NULL REFERENCES studios(id),"
        " lesson_id {int} NOT NULL,"
        " address_hash {blob} NOT NULL,"
        " kind TEXT NOT NULL,"
        " student_id {int} NOT NULL,"
        " recipient TEXT NOT NULL,"
        " lesson_ms {int} NOT NULL,"
        " status TEXT NOT NULL,"
        " tries {int} NOT NULL,"
        " claimed_ms {int} NOT NULL,"
        " next_try_ms {int} NOT NULL,"
        " PRIMARY KEY (studio_id, lesson_id, address_hash, kind))",
        "CREATE INDEX sent_reminders_latest ON sent_reminders(studio_id, claimed_ms)",
        "CREATE INDEX sent_reminders_age ON sent_reminders(lesson_ms)",
        "CREATE TABLE refused_addresses ("
        " studio_id {int} NOT NULL REFERENCES studios(id),"
        " address_hash {blob} NOT NULL,"
        " refused_ms {int} NOT NULL,"
        " PRIMARY KEY (studio_id, address_hash))",
        "CREATE TABLE reminder_settings ("
        " studio_id {int} PRIMARY KEY REFERENCES studios(id),"
        " mode TEXT NOT NULL,"
        " time_zone TEXT NOT NULL)",
    },
};

// Fills in the dialect's column types: "version {int} NOT NULL" becomes "version INTEGER NOT NULL"
// on SQLite and "version BIGINT NOT NULL" on PostgreSQL. The replacement is plain text, so the
// schema must not use these placeholders for anything else.
QString withTypes(const char *sql, const Dialect &d)
{
    QString s = QString::fromLatin1(sql);
    s.replace(QLatin1String("{id}"), QLatin1String(d.id));
    s.replace(QLatin1String("{int}"), QLatin1String(d.integer));
    s.replace(QLatin1String("{blob}"), QLatin1String(d.blob));
    return s;
}

// A null QString binds as SQL NULL; the text columns hold "" instead.
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// These words are stored in accounts.role and compared literally in the SQL of teachersOf and
// deleteTeacher, so changing one means migrating existing rows.
const char *roleName(Role r) { return r == Role::Teacher ? "teacher" : "owner"; }

// Reads seven columns by position, starting at `first`, in the order of ACCOUNT_COLUMNS. useToken
// spells out the same order with table prefixes, so a new column has to be added in all three
// places.
Account accountFrom(const QSqlQuery &q, int first = 0)
{
    Account a;
    a.id = q.value(first + 0).toLongLong();
    a.studioId = q.value(first + 1).toLongLong();
    a.role = q.value(first + 2).toString() == QLatin1String("teacher") ? Role::Teacher : Role::Owner;
    a.login = q.value(first + 3).toString();
    a.name = q.value(first + 4).toString();
    a.email = q.value(first + 5).toString();
    a.passwordHash = q.value(first + 6).toByteArray();
    return a;
}

#define ACCOUNT_COLUMNS "id, studio_id, role, login, name, email, password_hash"

// A result without a refusal. `version` stays 0 for outcomes that have none to report, such as
// Failed and NotFound.
SaveResult saved(Outcome outcome, qint64 version = 0)
{
    return SaveResult{outcome, version, 0, {}};
}

// 86,400,000 ms, one day. countAttempt removes windows that began longer than this before the
// current one.
constexpr qint64 kAttemptHistoryMs = 24 * 60 * 60 * 1000;

} // namespace

// A prepared statement of this connection, bound in order. Failures go to the diagnostic
// log without the bound values (they may be hashes of secrets). The statement is
// finished when the Query goes, so no read stays open on the connection.
class SqlStorage::Query {
public:
    // Shares the statement with m_prepared, so a Query in use keeps it alive when reconnect()
    // clears that map. Two live Query objects with the same SQL would share one statement and
    // overwrite each other's values and rows; hence the inner scopes in the methods below.
    Query(std::shared_ptr<QSqlQuery> q, SqlStorage *owner) : m_q(std::move(q)), m_owner(owner) {}
    Query(Query &&) = default;
    // A moved-from Query holds no statement and has nothing to finish.
    ~Query()
    {
        if (!m_q)
            return;
        m_q->finish();
        // The kept statement would hold its last bound values and its last row until it
        // runs again: a whole document (tens of MB) is let go now, at the price of one
        // prepare at its next use.
        if (m_large) {
            // The text is saved first because clear() forgets it along with the values and the
            // result.
            const QString sql = m_q->lastQuery();
            m_q->clear();
            m_q->prepare(sql);
        }
    }
    // Fills the placeholders from left to right, so the order of the bind() calls must match the
    // question marks in the SQL. The position starts at 0 with each new Query and is never reset,
    // so one object is bound once.
    Query &bind(const QVariant &v)
    {
        noteSize(v);
        m_q->bindValue(m_next++, v);
        return *this;
    }
    bool exec()
    {
        if (m_q->exec())
            return true;
        m_error = m_q->lastError();
        // quiet() silences only this log line; noteFailure still hears of the error, so a fault of
        // the store is counted either way.
        if (!m_quiet)
            qCWarning(lcServer) << "query failed:" << m_error.text();
        m_owner->noteFailure(m_error);
        return false;
    }
    // For statements where an error can be an ordinary answer, such as an insert that finds its
    // login taken. The caller then logs what it did not expect.
    Query &quiet()
    {
        m_quiet = true;
        return *this;
    }
    bool next() { return m_q->next(); }
    // Looks at the size on reading as well as on binding, because a large document stays in the
    // statement's current row too.
    QVariant value(int i)
    {
        QVariant v = m_q->value(i);
        noteSize(v);
        return v;
    }
    const QSqlQuery &q() const { return *m_q; }
    int rowsAffected() const { return m_q->numRowsAffected(); }
    const QSqlError &error() const { return m_error; }

private:
    // Marks the statement for release when a byte array exceeds 1 MiB (1 << 20 = 1,048,576 bytes);
    // one of exactly that size is still kept.
    void noteSize(const QVariant &v)
    {
        if (v.typeId() == QMetaType::QByteArray && v.toByteArray().size() > kLargeValue)
            m_large = true;
    }
    static constexpr qsizetype kLargeValue = 1 << 20;

    std::shared_ptr<QSqlQuery> m_q;
    SqlStorage *m_owner;
    bool m_large = false;
    int m_next = 0;
    bool m_quiet = false;
    QSqlError m_error;
};

// Only picks a dialect and a name; the database is not touched before open(). Qt keeps connections
// in one table for the whole process, so each storage needs a name of its own: the first is
// "kavri-server-0", the next "kavri-server-1".
SqlStorage::SqlStorage(DatabaseConfig config)
    : m_config(std::move(config)),
      m_dialect(m_config.kind == DatabaseConfig::Kind::PostgreSql ? kPostgres : kSqlite)
{
    static QAtomicInteger<int> counter;
    m_connection = QStringLiteral("kavri-server-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Qt wants no query or QSqlDatabase object left when a connection is removed. So the prepared
// statements go first, and the inner block ends the local handle before removeDatabase.
SqlStorage::~SqlStorage()
{
    m_prepared.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// One list in kMigrations is one version, at present 6. A schema change is appended as a new list:
// a database that has recorded a version never runs that list again, so edits to an old one would
// not reach it.
int SqlStorage::schemaVersion() { return int(kMigrations.size()); }

// Called with each error of a Query, a begin or a commit. On SQLite it only counts faults of the
// store. On PostgreSQL it also finds out whether the connection is gone; setting m_lost makes the
// next query() or begin() reconnect.
void SqlStorage::noteFailure(const QSqlError &error)
{
    if (m_config.kind != DatabaseConfig::Kind::PostgreSql) {
        if (sqliteFault(error))
            ++m_faults;
        return;
    }
    const bool fault = postgresFault(error);
    if (!m_lost) {
        // Connection errors (class 08) and the server going down (57P01-57P03) say so; a
        // connection that broke silently fails even a trivial statement, except inside a
        // transaction that failed (25P02), which only says the transaction is spoilt.
        const QString code = error.nativeErrorCode();
        bool lost = error.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08"))
                    || code.startsWith(QLatin1String("57P0"));
        if (!lost) {
            // An error that does not itself speak of the connection is checked with a trivial
            // statement. After a taken login inside createOwner's transaction, for example, the
            // probe fails with 25P02, which shows that the server still answers.
            QSqlQuery probe(QSqlDatabase::database(m_connection, false));
            lost = !probe.exec(QStringLiteral("SELECT 1"))
                   && probe.lastError().nativeErrorCode() != QLatin1String("25P02");
        }
        if (lost) {
            qCWarning(lcServer) << "the connection to the database is lost; connecting again";
            m_lost = true;
            // Zero lies far enough in the past for reconnect()'s one-second limit to let the first
            // attempt through at once.
            m_lastReconnectMs = 0;
        }
    }
    if (fault || m_lost)
        ++m_faults;
}

// Tries to open the connection again, at most once a second, so that a burst of requests during an
// outage does not wait for one connection attempt each. On failure m_lost stays set: the present
// statement fails, and a later call tries again.
void SqlStorage::reconnect()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastReconnectMs < 1000)
        return;
    // Set before the attempt, so failed attempts are spaced out as well.
    m_lastReconnectMs = now;
    // Prepared statements belong to the connection that is gone.
    m_prepared.clear();
    QSqlDatabase::database(m_connection, false).close();
    QString error;
    if (!connect(&error)) {
        qCWarning(lcServer).noquote() << error;
        return;
    }
    m_lost = false;
    qCInfo(lcServer) << "connected to the database again";
}

// Returns the statement ready for binding, preparing it at its first use on this connection. It
// always gives back a usable object: when preparing fails, the error shows up at exec(), so
// callers check in one place.
SqlStorage::Query SqlStorage::query(const char *sql)
{
    if (m_lost)
        reconnect();
    auto &slot = m_prepared[sql];
    if (!slot) {
        auto q = std::make_shared<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        // A statement that failed to prepare is not kept, so the next call prepares it afresh, for
        // example once the database answers again.
        if (!q->prepare(QString::fromLatin1(sql)))
            qCWarning(lcServer) << "prepare failed:" << q->lastError().text();
        else
            slot = q;
        if (!slot)
            return Query(q, this);   // fails again on exec, with the reason in the log
    }
    return Query(slot, this);
}

// Starts a writing transaction. Callers must end it with commit() or rollback() on every path,
// because the connection is shared by the calls that follow and cannot nest transactions.
bool SqlStorage::begin()
{
    if (m_lost)
        reconnect();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (q.exec(QString::fromLatin1(m_dialect.begin)))
        return true;
    qCWarning(lcServer) << "cannot begin a transaction:" << q.lastError().text();
    noteFailure(q.lastError());
    return false;
}

// On failure it has already rolled back, so callers just return Failed. SQLite can leave a
// transaction open after a failed COMMIT, and the next begin() would then be rejected.
bool SqlStorage::commit()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (q.exec(QStringLiteral("COMMIT")))
        return true;
    qCWarning(lcServer) << "commit failed:" << q.lastError().text();
    noteFailure(q.lastError());
    rollback();
    return false;
}

// The result is ignored on purpose: after a lost connection, or an error that already ended the
// transaction, there is nothing left to undo.
void SqlStorage::rollback()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.exec(QStringLiteral("ROLLBACK"));
}

bool SqlStorage::open(QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(m_dialect.driver), m_connection);
    if (!db.isValid()) {
        *error = QStringLiteral("the Qt SQL driver %1 is not installed").arg(QLatin1String(m_dialect.driver));
        return false;
    }
    if (!connect(error) || !migrate(error))
        return false;
    if (m_config.kind == DatabaseConfig::Kind::Sqlite) {
        QSqlQuery q(db);
        for (const QString &pragma : m_config.sqlitePragmas)
            if (!q.exec(QStringLiteral("PRAGMA ") + pragma)) {
                *error = QStringLiteral("PRAGMA %1 failed: %2").arg(pragma, q.lastError().text());
                return false;
            }
    }
    return true;
}

// Opens the named connection and applies the settings that last only as long as it does, which is
// why reconnect() goes through here too. It expects open() to have added the connection.
bool SqlStorage::connect(QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (m_config.kind == DatabaseConfig::Kind::Sqlite) {
        db.setDatabaseName(m_config.path);
        // A writer waits up to 10 seconds for another connection's lock before it fails with
        // SQLITE_BUSY, which sqliteFault counts as a fault.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db.setHostName(m_config.host);
        db.setPort(m_config.port);
        db.setUserName(m_config.user);
        db.setPassword(m_config.password);
        db.setDatabaseName(m_config.name);
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=kavri-server"));
    }
    if (!db.open()) {
        // The driver's text names neither the password nor anything derived from it.
        *error = QStringLiteral("cannot open database %1: %2")
                     .arg(m_config.describe(), db.lastError().text());
        return false;
    }
    if (m_config.kind == DatabaseConfig::Kind::Sqlite) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // With write-ahead logging, readers go on while another connection writes. An in-memory
        // database has no file to log for.
        if (m_config.path != QLatin1String(":memory:"))
            q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // A negative cache_size is in KiB, a positive one in pages; hence the minus sign.
        if (m_config.sqliteCacheKiB > 0)
            q.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(m_config.sqliteCacheKiB));
    } else {
        QSqlQuery q(db);
        // Hides notices, such as the one PostgreSQL sends when CREATE TABLE IF NOT EXISTS finds
        // the table already there.
        q.exec(QStringLiteral("SET client_min_messages = warning"));
    }
    return true;
}

// Brings the schema from its recorded version to schemaVersion() in one transaction, so a failure
// at any step leaves the database as it was. Of two instances starting together, the second waits
// at the lock, then reads the version the first one stored and finds nothing to do.
bool SqlStorage::migrate(QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // The message is built before the rollback and takes its reason from `q`, so the steps below
    // must run through that same query object.
    const auto failed = [&](const QString &what) {
        *error = QStringLiteral("cannot update the database schema (%1): %2").arg(what, q.lastError().text());
        rollback();
        return false;
    };
    if (!begin()) {
        *error = QStringLiteral("cannot lock the database for the schema check");
        return false;
    }
    if (m_dialect.migrationLock && !q.exec(QString::fromLatin1(m_dialect.migrationLock)))
        return failed(QStringLiteral("lock"));
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")))
        return failed(QStringLiteral("version table"));
    // A new database has no row yet and gives 0. The table gains a row per version, and the
    // highest one counts.
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM schema_version")) || !q.next())
        return failed(QStringLiteral("version"));
    const int current = q.value(0).toInt();
    // Ends the read, which would otherwise still be open on the connection while the statements
    // below alter tables.
    q.finish();
    // An older program must not write to tables whose layout it does not know, so it stops here
    // and changes nothing.
    if (current > schemaVersion()) {
        rollback();
        *error = QStringLiteral("the database has schema version %1, newer than this program's %2; "
                                "run a newer kavri-server")
                     .arg(current)
                     .arg(schemaVersion());
        return false;
    }
    // With version 4 recorded and 6 known, this runs the lists at indexes 4 and 5 and records
    // versions 5 and 6. Each version is recorded right after its own statements.
    for (int v = current + 1; v <= schemaVersion(); ++v) {
        for (const char *sql : kMigrations[size_t(v - 1)])
            if (!q.exec(withTypes(sql, m_dialect)))
                return failed(QStringLiteral("version %1").arg(v));
        if (!q.exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(v)))
            return failed(QStringLiteral("version %1").arg(v));
        if (current > 0 || v > 1)
            qCInfo(lcServer) << "database schema updated to version" << v;
    }
    return commit() || failed(QStringLiteral("commit"));
}

// Inserts the row and returns its new id. It opens no transaction itself: createOwner calls it
// inside one, while createTeacher relies on the single statement. RETURNING gives the id the same
// way on both databases.
Created SqlStorage::insertAccount(qint64 studioId, const NewAccount &a)
{
    Query s = query("INSERT INTO accounts (studio_id, role, login, login_key, name, email, email_key,"
                    " password_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
    s.quiet().bind(studioId).bind(QString::fromLatin1(roleName(a.role))).bind(text(a.login))
        .bind(text(a.loginKey)).bind(text(a.name)).bind(text(a.email)).bind(text(a.emailKey))
        .bind(a.passwordHash);
    if (!s.exec()) {
        // login_key is the only unique column besides the id, so a duplicate here means that the
        // login is in use. An email address may belong to several accounts.
        if (m_dialect.isUniqueViolation(s.error()))
            return {Outcome::LoginTaken};
        qCWarning(lcServer) << "account insert failed:" << s.error().text();
        return {Outcome::Failed};
    }
    if (!s.next())
        return {Outcome::Failed};
    return {Outcome::Done, s.value(0).toLongLong()};
}

// Creates studio, first document and owner account in one transaction, so a login that is taken
// leaves no studio without an owner. The rows go in this order because the later ones refer to the
// studio's id.
Created SqlStorage::createOwner(const NewAccount &account, const QByteArray &initialDocument)
{
    if (!begin())
        return {Outcome::Failed};
    qint64 studioId = 0;
    {
        Query studio = query("INSERT INTO studios (version) VALUES (0) RETURNING id");
        if (!studio.exec() || !studio.next()) {
            rollback();
            return {Outcome::Failed};
        }
        studioId = studio.value(0).toLongLong();
    }
    {
        // Base version 0 equals the studio's version 0, so document() returns this text as it is,
        // without looking for patches.
        Query base = query("INSERT INTO document_bases (studio_id, base_version, document) VALUES (?, 0, ?)");
        base.bind(studioId).bind(initialDocument);
        if (!base.exec()) {
            rollback();
            return {Outcome::Failed};
        }
    }
    const Created made = insertAccount(studioId, account);
    if (made.outcome != Outcome::Done) {
        rollback();
        return made;
    }
    if (!commit())
        return {Outcome::Failed};
    return made;
}

// The studio must exist already. Where foreign keys are enforced, an unknown id makes the insert
// fail, which comes back as Failed and not as LoginTaken.
Created SqlStorage::createTeacher(qint64 studioId, const NewAccount &account)
{
    return insertAccount(studioId, account);
}

// Runs a lookup with one bound value; `sql` must select ACCOUNT_COLUMNS. A failed query gives an
// empty list, just as no match does, so the failure shows only in the log and in the fault count.
QList<Account> SqlStorage::accountsWhere(const char *sql, const QVariant &value)
{
    Query s = query(sql);
    s.bind(value);
    QList<Account> out;
    if (s.exec())
        while (s.next())
            out.append(accountFrom(s.q()));
    return out;
}

// Expects the key in the form stored in login_key; nothing is normalised here. The column is
// unique, so the list has at most one entry.
std::optional<Account> SqlStorage::accountByLoginKey(const QString &loginKey)
{
    const auto list = accountsWhere("SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE login_key = ?", loginKey);
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

std::optional<Account> SqlStorage::accountById(qint64 id)
{
    const auto list = accountsWhere("SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE id = ?", id);
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

// Several accounts may share an address, so the answer is a list, in order of id.
QList<Account> SqlStorage::accountsByEmailKey(const QString &emailKey)
{
    return accountsWhere("SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE email_key = ? ORDER BY id",
                         emailKey);
}

QList<Account> SqlStorage::teachersOf(qint64 studioId)
{
    return accountsWhere("SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE studio_id = ?"
                         " AND role = 'teacher' ORDER BY id",
                         studioId);
}

// Removes a teacher with everything that hangs on the account, in one transaction. Each statement
// checks studio and role again, so an owner's id or an id from another studio matches no row and
// the answer is NotFound.
Outcome SqlStorage::deleteTeacher(qint64 studioId, qint64 teacherId)
{
    if (!begin())
        return Outcome::Failed;
    // Tokens and codes go explicitly: SQLite cascades only with foreign keys switched on,
    // which a database file opened by older tools may lack.
    Query tokens = query("DELETE FROM tokens WHERE account_id IN"
                         " (SELECT id FROM accounts WHERE id = ? AND studio_id = ? AND role = 'teacher')");
    tokens.bind(teacherId).bind(studioId);
    Query codes = query("DELETE FROM reset_codes WHERE account_id IN"
                        " (SELECT id FROM accounts WHERE id = ? AND studio_id = ? AND role = 'teacher')");
    codes.bind(teacherId).bind(studioId);
    // The teacher's calendar feed goes with the account (account ids may be used again).
    Query links = query("DELETE FROM secret_links WHERE kind = 'teacher' AND subject_id IN"
                        " (SELECT id FROM accounts WHERE id = ? AND studio_id = ? AND role = 'teacher')");
    links.bind(teacherId).bind(studioId);
    Query account = query("DELETE FROM accounts WHERE id = ? AND studio_id = ? AND role = 'teacher'");
    account.bind(teacherId).bind(studioId);
    // The account goes last: the other three statements find their rows by looking the account up,
    // and would match nothing once it was gone.
    if (!tokens.exec() || !codes.exec() || !links.exec() || !account.exec()) {
        rollback();
        return Outcome::Failed;
    }
    const bool removed = account.rowsAffected() == 1;
    if (!commit())
        return Outcome::Failed;
    return removed ? Outcome::Done : Outcome::NotFound;
}

// Changing the password also ends the account's sign-ins and cancels an outstanding reset code.
// All three happen together or not at all, so no old token outlives the password it was issued
// under. An unknown account gives NotFound.
Outcome SqlStorage::setPassword(qint64 accountId, const QByteArray &passwordHash)
{
    if (!begin())
        return Outcome::Failed;
    Query set = query("UPDATE accounts SET password_hash = ? WHERE id = ?");
    set.bind(passwordHash).bind(accountId);
    Query tokens = query("DELETE FROM tokens WHERE account_id = ?");
    tokens.bind(accountId);
    Query codes = query("DELETE FROM reset_codes WHERE account_id = ?");
    codes.bind(accountId);
    if (set.exec() && tokens.exec() && codes.exec()) {
        const bool found = set.rowsAffected() == 1;
        if (!commit())
            return Outcome::Failed;
        return found ? Outcome::Done : Outcome::NotFound;
    }
    rollback();
    return Outcome::Failed;
}

// Stores the hash it is given, not the token, so the caller must hash the same way here as for
// useToken. A new token counts as used at the moment it is made.
Outcome SqlStorage::addToken(qint64 accountId, const QByteArray &tokenHash, qint64 nowMs)
{
    Query s = query("INSERT INTO tokens (hash, account_id, created_ms, last_used_ms) VALUES (?, ?, ?, ?)");
    s.bind(tokenHash).bind(accountId).bind(nowMs).bind(nowMs);
    return s.exec() ? Outcome::Done : Outcome::Failed;
}

// Checks a token and returns its account together with the studio's current version, all from one
// read. Expired tokens are deleted on the way and answered as NotFound, the same as unknown ones.
// Failed is kept for the read itself; a failed clean-up or touch does not change the answer.
TokenUse SqlStorage::useToken(const QByteArray &tokenHash, qint64 nowMs, qint64 idleMs, qint64 maxAgeMs,
                              qint64 touchEveryMs)
{
    Account account;
    qint64 lastUsed = 0, version = 0, created = 0;
    {
        Query s = query("SELECT a.id, a.studio_id, a.role, a.login, a.name, a.email, a.password_hash,"
                        " t.last_used_ms, s.version, t.created_ms FROM tokens t JOIN accounts a ON a.id = t.account_id"
                        " JOIN studios s ON s.id = a.studio_id WHERE t.hash = ?");
        s.bind(tokenHash);
        if (!s.exec())
            return {Outcome::Failed, {}};
        if (!s.next())
            return {Outcome::NotFound, {}};
        account = accountFrom(s.q());
        // Columns 0 to 6 belong to accountFrom; the three extra ones follow them.
        lastUsed = s.value(7).toLongLong();
        version = s.value(8).toLongLong();
        created = s.value(9).toLongLong();
    }
    // A token idle for exactly idleMs is still good. With a limit of 1000 and a last use at 5000,
    // time 6000 passes and 6001 does not.
    if (nowMs - lastUsed > idleMs) {
        // The second condition spares a token that another instance has just touched: in that
        // example only a last use up to 5001 is deleted, so one at 6000 stays.
        Query drop = query("DELETE FROM tokens WHERE hash = ? AND last_used_ms <= ?");
        drop.bind(tokenHash).bind(nowMs - idleMs);
        drop.exec();
        return {Outcome::NotFound, {}};
    }
    // However often it is used, a sign-in ends: a stolen token does not live for ever.
    if (nowMs - created > maxAgeMs) {
        Query drop = query("DELETE FROM tokens WHERE hash = ?");
        drop.bind(tokenHash);
        drop.exec();
        return {Outcome::NotFound, {}};
    }
    // The time of last use is written only once it is touchEveryMs old, so frequent polls do not
    // each cost a write. The recorded time can therefore lag by up to that much, and idleMs should
    // be well above it.
    if (nowMs - lastUsed >= touchEveryMs) {
        // The last condition keeps an instance whose clock is behind from moving the time back.
        Query touch = query("UPDATE tokens SET last_used_ms = ? WHERE hash = ? AND last_used_ms < ?");
        touch.bind(nowMs).bind(tokenHash).bind(nowMs);
        touch.exec();
    }
    return {Outcome::Done, account, version};
}

// NotFound means that the token was already gone, for example after a password change.
Outcome SqlStorage::dropToken(const QByteArray &tokenHash)
{
    Query s = query("DELETE FROM tokens WHERE hash = ?");
    s.bind(tokenHash);
    if (!s.exec())
        return Outcome::Failed;
    return s.rowsAffected() > 0 ? Outcome::Done : Outcome::NotFound;
}

// Keeps one code per account; a new one replaces the old. Tries already spent carry over while the
// old code is still valid, so asking for another code does not buy more guesses: after 3 tries the
// new code starts at 3. Once the old code has expired, the count starts at 0.
Outcome SqlStorage::putResetCode(qint64 accountId, const QByteArray &codeHash, qint64 nowMs,
                                 qint64 expiresAtMs)
{
    Query s = query("INSERT INTO reset_codes (account_id, code_hash, expires_ms, tries)"
                    " VALUES (?, ?, ?, 0) ON CONFLICT (account_id) DO UPDATE SET"
                    " code_hash = excluded.code_hash,"
                    " tries = CASE WHEN reset_codes.expires_ms > ? THEN reset_codes.tries ELSE 0 END,"
                    " expires_ms = excluded.expires_ms");
    s.bind(accountId).bind(codeHash).bind(expiresAtMs).bind(nowMs);
    return s.exec() ? Outcome::Done : Outcome::Failed;
}

// Spends one try and hands out the stored hash for the caller to compare. The try is counted
// before the comparison, so a wrong guess cannot go uncounted. With maxTries of 5, five calls are
// Granted and the sixth is Exhausted.
ResetTry SqlStorage::takeResetTry(qint64 accountId, qint64 nowMs, int maxTries, QByteArray *codeHash)
{
    {
        // The count and the test are one statement: instances racing for the last try
        // cannot both get it.
        Query take = query("UPDATE reset_codes SET tries = tries + 1"
                           " WHERE account_id = ? AND expires_ms > ? AND tries < ? RETURNING code_hash");
        take.bind(accountId).bind(nowMs).bind(maxTries);
        if (!take.exec())
            return ResetTry::Failed;
        if (take.next()) {
            *codeHash = take.value(0).toByteArray();
            return ResetTry::Granted;
        }
    }
    // No row was updated, so this read finds out why: a code that is still valid has run out of
    // tries, while a missing or expired one gives None.
    Query state = query("SELECT expires_ms FROM reset_codes WHERE account_id = ?");
    state.bind(accountId);
    if (!state.exec())
        return ResetTry::Failed;
    if (state.next() && state.value(0).toLongLong() > nowMs)
        return ResetTry::Exhausted;
    return ResetTry::None;
}

// Counts one attempt for the key and returns the total in its window. Each key has a single row,
// so a call with another window start begins again at 1. A real count is therefore at least 1, and
// 0 means that the store failed.
int SqlStorage::countAttempt(const QString &key, qint64 windowStartMs)
{
    // Old rows are cleared on the first call and then on each 256th after it (1, 257, 513), which
    // keeps the table small without a delete per attempt.
    if (++m_attemptCalls % 256 == 1) {
        Query old = query("DELETE FROM attempts WHERE window_ms < ?");
        old.bind(windowStartMs - kAttemptHistoryMs);
        old.exec();
    }
    Query s = query("INSERT INTO attempts (key, window_ms, count) VALUES (?, ?, 1)"
                    " ON CONFLICT (key) DO UPDATE SET"
                    " count = CASE WHEN attempts.window_ms = excluded.window_ms"
                    " THEN attempts.count + 1 ELSE 1 END,"
                    " window_ms = excluded.window_ms RETURNING count");
    s.bind(key).bind(windowStartMs);
    if (!s.exec() || !s.next())
        return 0;
    return s.value(0).toInt();
}

// Returns the secret stored under the name, storing `fresh` first if there is none. The insert
// never overwrites, and the value is read back afterwards, so instances starting together all get
// the one that was stored first. Failure gives an empty array, which callers must not take for a
// secret.
QByteArray SqlStorage::serviceSecret(const QString &name, const QByteArray &fresh)
{
    {
        Query put = query("INSERT INTO service_secrets (name, secret) VALUES (?, ?) ON CONFLICT (name) DO NOTHING");
        put.bind(name).bind(fresh);
        if (!put.exec())
            return {};
    }
    Query read = query("SELECT secret FROM service_secrets WHERE name = ?");
    read.bind(name);
    if (!read.exec() || !read.next())
        return {};
    return read.value(0).toByteArray();
}

// After this, the next serviceSecret call under the same name stores and returns its own fresh
// value.
Outcome SqlStorage::dropServiceSecret(const QString &name)
{
    Query s = query("DELETE FROM service_secrets WHERE name = ?");
    s.bind(name);
    if (!s.exec())
        return Outcome::Failed;
    return s.rowsAffected() > 0 ? Outcome::Done : Outcome::NotFound;
}

// Adds a link unless the subject already has one of that kind. Done covers both cases, so a caller
// that needs the link in force must read it back with secretLink rather than rely on the values it
// passed.
Outcome SqlStorage::addSecretLink(const SecretLink &link)
{
    Query s = query("INSERT INTO secret_links (hash, studio_id, kind, subject_id, salt, time_zone)"
                    " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (studio_id, kind, subject_id) DO NOTHING");
    s.bind(link.hash).bind(link.studioId).bind(text(link.kind)).bind(link.subjectId).bind(link.salt)
        .bind(text(link.timeZone));
    return s.exec() ? Outcome::Done : Outcome::Failed;
}

#define LINK_COLUMNS "hash, studio_id, kind, subject_id, salt, time_zone"

// Runs an already bound query whose columns must follow LINK_COLUMNS, since they are read by
// position. Both lookups match a unique key, so one row is all there can be.
LinkLookup SqlStorage::linkWhere(Query &s)
{
    if (!s.exec())
        return {Outcome::Failed, {}};
    if (!s.next())
        return {Outcome::NotFound, {}};
    SecretLink link;
    link.hash = s.value(0).toByteArray();
    link.studioId = s.value(1).toLongLong();
    link.kind = s.value(2).toString();
    link.subjectId = s.value(3).toLongLong();
    link.salt = s.value(4).toByteArray();
    link.timeZone = s.value(5).toString();
    return {Outcome::Done, link};
}

LinkLookup SqlStorage::secretLink(qint64 studioId, const QString &kind, qint64 subjectId)
{
    Query s = query("SELECT " LINK_COLUMNS " FROM secret_links WHERE studio_id = ? AND kind = ? AND subject_id = ?");
    s.bind(studioId).bind(text(kind)).bind(subjectId);
    return linkWhere(s);
}

// Finds the link by its token's hash, the table's primary key. Studio, kind and subject come from
// the row, not from the caller.
LinkLookup SqlStorage::secretLinkByHash(const QByteArray &hash)
{
    Query s = query("SELECT " LINK_COLUMNS " FROM secret_links WHERE hash = ?");
    s.bind(hash);
    return linkWhere(s);
}

// Deleting the row ends the link, because secretLinkByHash no longer finds it, and leaves room for
// addSecretLink to store a new one.
Outcome SqlStorage::dropSecretLink(qint64 studioId, const QString &kind, qint64 subjectId)
{
    Query s = query("DELETE FROM secret_links WHERE studio_id = ? AND kind = ? AND subject_id = ?");
    s.bind(studioId).bind(text(kind)).bind(subjectId);
    if (!s.exec())
        return Outcome::Failed;
    return s.rowsAffected() > 0 ? Outcome::Done : Outcome::NotFound;
}

// Rebuilds the current document by applying the journal to the base. A base that is already
// current is returned as stored, without parsing. The result is empty when the studio is missing,
// a read or the base's JSON fails, a patch does not apply, or three attempts each met a changing
// journal.
std::optional<StoredDocument> SqlStorage::document(qint64 studioId)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto base = documentBase(studioId);
        if (!base)
            return std::nullopt;
        if (base->version == base->baseVersion)
            return StoredDocument{base->json, base->version};
        const auto patches = journal(studioId, base->baseVersion);
        if (!patches)
            return std::nullopt;
        // Another instance may fold the journal between the two reads: then read again.
        if (patches->isEmpty() || patches->first().version != base->baseVersion + 1)
            continue;
        auto doc = json::parse(base->json);
        if (!doc)
            return std::nullopt;
        qint64 version = base->baseVersion;
        // Patches must follow each other without a gap. At a gap the loop stops, and the text is
        // returned with the version it actually reached. Patches added after the base was read are
        // applied too, so the result may be newer than base->version.
        for (const JournalEntry &e : *patches) {
            const auto patch = json::parse(e.patch);
            if (e.version != version + 1 || !patch)
                break;
            auto next = json::applyDiff(*doc, *patch);
            if (!next) {
                qCWarning(lcServer) << "journal of studio" << studioId << "does not apply at version" << e.version;
                return std::nullopt;
            }
            doc = std::move(next);
            version = e.version;
        }
        return StoredDocument{json::stringify(*doc), version};
    }
    return std::nullopt;
}

// Reads only the small studios row, so asking whether anything changed does not load the document.
std::optional<qint64> SqlStorage::documentVersion(qint64 studioId)
{
    Query s = query("SELECT version FROM studios WHERE id = ?");
    s.bind(studioId);
    if (!s.exec() || !s.next())
        return std::nullopt;
    return s.value(0).toLongLong();
}

// Base text, base version and current version come from one statement, so they belong to the same
// moment. The difference between the two versions is the number of patches to replay.
std::optional<DocumentBase> SqlStorage::documentBase(qint64 studioId)
{
    Query s = query("SELECT b.document, b.base_version, s.version FROM studios s"
                    " JOIN document_bases b ON b.studio_id = s.id WHERE s.id = ?");
    s.bind(studioId);
    if (!s.exec() || !s.next())
        return std::nullopt;
    return DocumentBase{s.value(0).toByteArray(), s.value(1).toLongLong(), s.value(2).toLongLong()};
}

// Gives the patches after `afterVersion` in order. An empty list means that there are none;
// nullopt means that the read failed.
std::optional<QList<JournalEntry>> SqlStorage::journal(qint64 studioId, qint64 afterVersion)
{
    Query s = query("SELECT version, patch FROM document_patches WHERE studio_id = ? AND version > ?"
                    " ORDER BY version");
    s.bind(studioId).bind(afterVersion);
    if (!s.exec())
        return std::nullopt;
    QList<JournalEntry> out;
    while (s.next())
        out.append(JournalEntry{s.value(0).toLongLong(), s.value(1).toByteArray()});
    return out;
}

// The common start of both kinds of save. With Done, the transaction stays open and the version is
// locked, so the caller must commit or roll back. With any other outcome no transaction is left
// open, and the caller just passes the result on.
SaveResult SqlStorage::lockVersion(qint64 studioId, qint64 baseVersion, const SaveTag &tag)
{
    if (!begin())
        return saved(Outcome::Failed);
    // SQLite's write lock is already held (BEGIN IMMEDIATE); PostgreSQL locks the row,
    // and a writer that waited for it reads the version its rival stored.
    Query read = query(m_config.kind == DatabaseConfig::Kind::PostgreSql
                           ? "SELECT version FROM studios WHERE id = ? FOR UPDATE"
                           : "SELECT version FROM studios WHERE id = ?");
    read.bind(studioId);
    if (!read.exec()) {
        rollback();
        return saved(Outcome::Failed);
    }
    if (!read.next()) {
        rollback();
        return saved(Outcome::NotFound);
    }
    const qint64 current = read.value(0).toLongLong();
    // This check comes before the one for Stale. A save that went from 7 to 8 and lost its answer
    // is retried with base version 7; compared first, it would look like a conflict with itself.
    // Found here, it is answered as Repeated with version 8.
    if (!tag.id.isEmpty()) {
        // Under the lock: a retry that raced its first attempt sees it committed.
        std::optional<qint64> applied;
        {
            Query seen = query("SELECT version FROM applied_saves WHERE studio_id = ? AND save_id = ?");
            seen.bind(studioId).bind(tag.id);
            if (!seen.exec()) {
                rollback();
                return saved(Outcome::Failed);
            }
            if (seen.next())
                applied = seen.value(0).toLongLong();
        }
        if (applied) {
            rollback();
            return saved(Outcome::Repeated, *applied);
        }
    }
    // The caller worked from another version, so nothing is written. The current version goes back
    // with Stale, so that the caller knows what to catch up to.
    if (current != baseVersion) {
        rollback();
        return saved(Outcome::Stale, current);
    }
    return saved(Outcome::Done, current);
}

// Records the save's id in the same transaction as the save, so lockVersion can recognise a retry
// exactly when the save took effect. A save without an id is not recorded, and a retry of it
// cannot be recognised.
bool SqlStorage::rememberSave(qint64 studioId, qint64 version, const SaveTag &tag)
{
    if (tag.id.isEmpty())
        return true;
    Query add = query("INSERT INTO applied_saves (studio_id, save_id, version, applied_ms) VALUES (?, ?, ?, ?)");
    // The version stored is the one the save produced, because that is what a retry is answered
    // with.
    add.bind(studioId).bind(tag.id).bind(version).bind(tag.nowMs);
    // Only ids both old and out of the last versions go: the index finds the old ones.
    Query old = query("DELETE FROM applied_saves WHERE studio_id = ? AND applied_ms < ? AND version <= ?");
    old.bind(studioId).bind(tag.nowMs - SaveTag::kSaveKeptMs).bind(version - SaveTag::kSavesKept);
    return add.exec() && old.exec();
}

// Replaces the whole document: `change` supplies the full text, which becomes the new base. The
// change function runs with the transaction open, so the version cannot move under it, but other
// writers wait while it works.
SaveResult SqlStorage::changeDocument(qint64 studioId, qint64 baseVersion,
                                      const DocumentChanger &change, const SaveTag &tag)
{
    const SaveResult locked = lockVersion(studioId, baseVersion, tag);
    if (locked.outcome != Outcome::Done)
        return locked;
    const DocumentChange next = change(baseVersion);
    // No text means that the change was turned down. Its status and reason go back to the caller,
    // and the version stays as it was.
    if (!next.json) {
        rollback();
        return SaveResult{Outcome::Refused, baseVersion, next.refusalStatus, next.refusal};
    }
    Query version = query("UPDATE studios SET version = ? WHERE id = ?");
    version.bind(baseVersion + 1).bind(studioId);
    Query write = query("UPDATE document_bases SET document = ?, base_version = ? WHERE studio_id = ?");
    write.bind(*next.json).bind(baseVersion + 1).bind(studioId);
    // The new base already contains the old patches, so the journal is emptied. Base version and
    // studio version are now equal, and document() returns the text directly.
    Query drop = query("DELETE FROM document_patches WHERE studio_id = ?");
    drop.bind(studioId);
    if (!version.exec() || !write.exec() || !drop.exec() || !rememberSave(studioId, baseVersion + 1, tag)) {
        rollback();
        return saved(Outcome::Failed);
    }
    if (!commit())
        return saved(Outcome::Failed);
    return saved(Outcome::Done, baseVersion + 1);
}

// Saves a change as one journal entry. Here `change` must supply a patch against baseVersion, not
// a whole document. Only the patch and the small studios row are written, so the cost follows the
// size of the change and not of the document.
SaveResult SqlStorage::appendPatch(qint64 studioId, qint64 baseVersion, const DocumentChanger &change,
                                   const SaveTag &tag)
{
    const SaveResult locked = lockVersion(studioId, baseVersion, tag);
    if (locked.outcome != Outcome::Done)
        return locked;
    const DocumentChange next = change(baseVersion);
    if (!next.json) {
        rollback();
        return SaveResult{Outcome::Refused, baseVersion, next.refusalStatus, next.refusal};
    }
    Query add = query("INSERT INTO document_patches (studio_id, version, patch) VALUES (?, ?, ?)");
    // The patch is stored under the version it leads to: the entry with version 8 turns document 7
    // into document 8. document() relies on this when it looks for base version + 1.
    add.bind(studioId).bind(baseVersion + 1).bind(*next.json);
    Query write = query("UPDATE studios SET version = ? WHERE id = ?");
    write.bind(baseVersion + 1).bind(studioId);
    if (!add.exec() || !write.exec() || !rememberSave(studioId, baseVersion + 1, tag)) {
        rollback();
        return saved(Outcome::Failed);
    }
    if (!commit())
        return saved(Outcome::Failed);
    return saved(Outcome::Done, baseVersion + 1);
}

// Folds the journal into the base without changing the document's version. `json` must be the
// document exactly as of `version`; nothing here compares it with the journal. NotFound means that
// the base was already at or past that version, for example because another instance folded first.
Outcome SqlStorage::compactDocument(qint64 studioId, qint64 version, const QByteArray &json)
{
    if (!begin())
        return Outcome::Failed;
    // The patches since the previous base stay: a reader (or another instance's tree)
    // a little behind the new base still gets a difference from them.
    qint64 previousBase = 0;
    {
        Query read = query("SELECT base_version FROM document_bases WHERE studio_id = ?");
        read.bind(studioId);
        if (!read.exec() || !read.next()) {
            rollback();
            return Outcome::Failed;
        }
        // The old base version must be read before the update below replaces it, since it decides
        // which patches may go.
        previousBase = read.value(0).toLongLong();
    }
    // The base moves only forward, and only to a version the journal reached.
    Query fold = query("UPDATE document_bases SET document = ?, base_version = ?"
                       " WHERE studio_id = ? AND base_version < ?");
    fold.bind(json).bind(version).bind(studioId).bind(version);
    Query drop = query("DELETE FROM document_patches WHERE studio_id = ? AND version <= ?");
    // Folding at 20 over a base of 10 drops patches up to 10 and keeps 11 to 20; the next fold, at
    // 30, drops those up to 20. A reader that fetched base 10 just before the first fold still
    // finds patch 11.
    drop.bind(studioId).bind(std::min(previousBase, version));
    if (!fold.exec()) {
        rollback();
        return Outcome::Failed;
    }
    const bool folded = fold.rowsAffected() == 1;
    // The patches are dropped only if the base really moved; otherwise the transaction ends
    // without a change.
    if (folded && !drop.exec()) {
        rollback();
        return Outcome::Failed;
    }
    if (!commit())
        return Outcome::Failed;
    return folded ? Outcome::Done : Outcome::NotFound;
}

// ---- reminders ------------------------------------------------------------------------

Claim SqlStorage::claimReminder(const ReminderRecord &r, qint64 nowMs, qint64 staleBeforeMs, ReminderRecord *stored)
{
    // One statement decides: a new key is inserted, a due retry or a stale attempt is
    // taken over, anything else is left as it is and returns no row.
    Query s = query("INSERT INTO sent_reminders (studio_id, lesson_id, address_hash, kind, student_id, recipient,"
                    " lesson_ms, status, tries, claimed_ms, next_try_ms) VALUES (?, ?, ?, ?, ?, ?, ?, 'sending', 1, ?, 0)"
                    " ON CONFLICT (studio_id, lesson_id, address_hash, kind) DO UPDATE SET"
                    " status = 'sending', tries = sent_reminders.tries + 1, claimed_ms = excluded.claimed_ms,"
                    " student_id = excluded.student_id, recipient = excluded.recipient, lesson_ms = excluded.lesson_ms"
                    " WHERE (sent_reminders.status = 'retry' AND sent_reminders.next_try_ms <= ?)"
                    " OR (sent_reminders.status = 'sending' AND sent_reminders.claimed_ms < ?)"
                    " RETURNING tries");
    // nowMs is bound twice: first as the time of the claim, then as the limit for retries that are
    // due.
    s.bind(r.studioId).bind(r.lessonId).bind(r.addressHash).bind(text(r.kind)).bind(r.studentId)
        .bind(text(r.recipient)).bind(r.lessonMs).bind(nowMs).bind(nowMs).bind(staleBeforeMs);
    if (!s.exec())
        return Claim::Failed;
    *stored = r;
    // A row comes back only when the statement inserted or took over the record. `tries` is 1 for
    // a new record and one higher for each takeover.
    if (s.next()) {
        stored->status = QStringLiteral("sending");
        stored->tries = s.value(0).toInt();
        stored->claimedMs = nowMs;
        return Claim::Mine;
    }
    Query state = query("SELECT status, tries, claimed_ms, next_try_ms FROM sent_reminders"
                        " WHERE studio_id = ? AND lesson_id = ? AND address_hash = ? AND kind = ?");
    state.bind(r.studioId).bind(r.lessonId).bind(r.addressHash).bind(text(r.kind));
    if (!state.exec() || !state.next())
        return Claim::Failed;
    // Only the state fields come from the database; student, recipient and lesson time in *stored
    // remain those of `r`.
    stored->status = state.value(0).toString();
    stored->tries = state.value(1).toInt();
    stored->claimedMs = state.value(2).toLongLong();
    stored->nextTryMs = state.value(3).toLongLong();
    return Claim::Taken;
}

// Records how the attempt ended. Status 'retry' lets claimReminder hand the reminder out again
// once nextTryMs has come; a final status such as 'sent' keeps it from being claimed again.
// NotFound means that the record has been removed in the meantime.
Outcome SqlStorage::finishReminder(const ReminderRecord &r)
{
    Query s = query("UPDATE sent_reminders SET status = ?, next_try_ms = ?, claimed_ms = ?"
                    " WHERE studio_id = ? AND lesson_id = ? AND address_hash = ? AND kind = ?");
    s.bind(text(r.status)).bind(r.nextTryMs).bind(r.claimedMs).bind(r.studioId).bind(r.lessonId)
        .bind(r.addressHash).bind(text(r.kind));
    if (!s.exec())
        return Outcome::Failed;
    return s.rowsAffected() > 0 ? Outcome::Done : Outcome::NotFound;
}

// Looks only at the kind 'remind' and is true only for status 'sent', so one still in progress or
// waiting for a retry counts as not sent. nullopt means that the store could not say.
std::optional<bool> SqlStorage::reminderSent(qint64 studioId, qint64 lessonId, const QByteArray &addressHash)
{
    Query s = query("SELECT status FROM sent_reminders WHERE studio_id = ? AND lesson_id = ? AND address_hash = ?"
                    " AND kind = 'remind'");
    s.bind(studioId).bind(lessonId).bind(addressHash);
    if (!s.exec())
        return std::nullopt;
    return s.next() && s.value(0).toString() == QLatin1String("sent");
}

// The newest claims come first; the lesson id settles the order among those claimed in the same
// millisecond.
std::optional<QList<ReminderRecord>> SqlStorage::latestReminders(qint64 studioId, int count)
{
    Query s = query("SELECT lesson_id, address_hash, kind, student_id, recipient, lesson_ms, status, tries,"
                    " claimed_ms, next_try_ms FROM sent_reminders WHERE studio_id = ?"
                    " ORDER BY claimed_ms DESC, lesson_id DESC LIMIT ?");
    s.bind(studioId).bind(count);
    if (!s.exec())
        return std::nullopt;
    QList<ReminderRecord> out;
    while (s.next()) {
        ReminderRecord r;
        r.studioId = studioId;
        r.lessonId = s.value(0).toLongLong();
        r.addressHash = s.value(1).toByteArray();
        r.kind = s.value(2).toString();
        r.studentId = s.value(3).toLongLong();
        r.recipient = s.value(4).toString();
        r.lessonMs = s.value(5).toLongLong();
        r.status = s.value(6).toString();
        r.tries = s.value(7).toInt();
        r.claimedMs = s.value(8).toLongLong();
        r.nextTryMs = s.value(9).toLongLong();
        out.append(r);
    }
    return out;
}

// An empty list means that no address was refused, while nullopt means that the list could not be
// read. Callers should keep the two apart before they send anything.
std::optional<QList<QByteArray>> SqlStorage::refusedAddresses(qint64 studioId)
{
    Query s = query("SELECT address_hash FROM refused_addresses WHERE studio_id = ?");
    s.bind(studioId);
    if (!s.exec())
        return std::nullopt;
    QList<QByteArray> out;
    while (s.next())
        out.append(s.value(0).toByteArray());
    return out;
}

// An address refused again keeps its single row and gets the newer time.
Outcome SqlStorage::addRefusedAddress(qint64 studioId, const QByteArray &addressHash, qint64 nowMs)
{
    Query s = query("INSERT INTO refused_addresses (studio_id, address_hash, refused_ms) VALUES (?, ?, ?)"
                    " ON CONFLICT (studio_id, address_hash) DO UPDATE SET refused_ms = excluded.refused_ms");
    s.bind(studioId).bind(addressHash).bind(nowMs);
    return s.exec() ? Outcome::Done : Outcome::Failed;
}

// Goes by the lesson's time, not by when the mail went out. Removing a record also removes the
// block against sending that reminder again, so beforeMs must lie before any lesson that can still
// be claimed.
Outcome SqlStorage::dropOldReminders(qint64 beforeMs)
{
    Query s = query("DELETE FROM sent_reminders WHERE lesson_ms < ?");
    s.bind(beforeMs);
    return s.exec() ? Outcome::Done : Outcome::Failed;
}

// A studio that never chose settings has no row and gets the defaults of ReminderSettings; nullopt
// is left for a failed read.
std::optional<ReminderSettings> SqlStorage::reminderSettings(qint64 studioId)
{
    Query s = query("SELECT mode, time_zone FROM reminder_settings WHERE studio_id = ?");
    s.bind(studioId);
    if (!s.exec())
        return std::nullopt;
    if (!s.next())
        return ReminderSettings{};
    return ReminderSettings{s.value(0).toString(), s.value(1).toString()};
}

// Writes both fields at once, so a caller that changes one must pass the other's present value as
// well.
Outcome SqlStorage::putReminderSettings(qint64 studioId, const ReminderSettings &settings)
{
    Query s = query("INSERT INTO reminder_settings (studio_id, mode, time_zone) VALUES (?, ?, ?)"
                    " ON CONFLICT (studio_id) DO UPDATE SET mode = excluded.mode, time_zone = excluded.time_zone");
    s.bind(studioId).bind(text(settings.mode)).bind(text(settings.timeZone));
    return s.exec() ? Outcome::Done : Outcome::Failed;
}

// Lists all studios with version and reminder settings in one query, so a pass over them need not
// ask for each. The outer join keeps studios without a settings row; their mode and time zone come
// back as null strings, not as the defaults that reminderSettings gives.
std::optional<QList<StudioState>> SqlStorage::studioStates()
{
    Query s = query("SELECT s.id, s.version, r.mode, r.time_zone FROM studios s"
                    " LEFT JOIN reminder_settings r ON r.studio_id = s.id ORDER BY s.id");
    if (!s.exec())
        return std::nullopt;
    QList<StudioState> out;
    while (s.next())
        out.append({s.value(0).toLongLong(), s.value(1).toLongLong(),
                    ReminderSettings{s.value(2).toString(), s.value(3).toString()}});
    return out;
}

} // namespace kavri::server
