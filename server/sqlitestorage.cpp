/*
 * Keeps studios, accounts, sign-in tokens and reset codes in one SQLite database, with each
 * studio's document stored whole beside its version number. open() must succeed first: it
 * registers the named Qt connection and creates the tables, and the other methods look that
 * connection up by name. Most of them bind values to a Statement and turn its rows or its
 * affected-row count into the result. Changes that span several tables run in a transaction, while
 * a document save relies on a single conditional UPDATE.
 */
#include "server/sqlitestorage.h"

#include "server/log.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kavri::server {

namespace {

const char *const kSchema[] = {
    "PRAGMA foreign_keys = ON",
    "CREATE TABLE IF NOT EXISTS studios ("
    " id INTEGER PRIMARY KEY,"
    " document BLOB NOT NULL,"
    " version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id INTEGER PRIMARY KEY,"
    " studio_id INTEGER NOT NULL REFERENCES studios(id),"
    " role TEXT NOT NULL,"
    " login TEXT NOT NULL,"
    " login_key TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " email TEXT NOT NULL,"
    " email_key TEXT NOT NULL,"
    " password_hash BLOB NOT NULL)",
    "CREATE INDEX IF NOT EXISTS accounts_email ON accounts(email_key)",
    "CREATE INDEX IF NOT EXISTS accounts_studio ON accounts(studio_id)",
    "CREATE TABLE IF NOT EXISTS tokens ("
    " hash BLOB PRIMARY KEY,"
    " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " created_ms INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS tokens_account ON tokens(account_id)",
    "CREATE TABLE IF NOT EXISTS reset_codes ("
    " account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
    " code_hash BLOB NOT NULL,"
    " expires_ms INTEGER NOT NULL,"
    " tries INTEGER NOT NULL)",
};

// A null QString binds as SQL NULL; the text columns hold "" instead.
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// These words are stored in the role column; accountFrom() and the DELETE in deleteTeacher()
// compare against the same spelling.
const char *roleName(Role r) { return r == Role::Teacher ? "teacher" : "owner"; }

// A prepared statement bound in order; reports failures to the diagnostic log without
// the bound values (they may be hashes of secrets).
struct Statement {
    QSqlQuery q;
    explicit Statement(const QSqlDatabase &db, const char *sql) : q(db)
    {
        // A failed prepare is only logged here; exec() then fails as well, so callers need to
        // check just that.
        if (!q.prepare(QString::fromLatin1(sql)))
            qCWarning(lcServer) << "prepare failed:" << q.lastError().text();
    }
    // Fills the placeholders from left to right, so the order of the calls must follow the
    // question marks in the SQL.
    Statement &bind(const QVariant &v)
    {
        q.addBindValue(v);
        return *this;
    }
    bool exec()
    {
        if (q.exec())
            return true;
        qCWarning(lcServer) << "query failed:" << q.lastError().text();
        return false;
    }
};

// Reads columns by position, so the query must select them in the order of ACCOUNT_COLUMNS. A role
// other than "teacher" reads as Owner.
Account accountFrom(const QSqlQuery &q)
{
    Account a;
    a.id = q.value(0).toLongLong();
    a.studioId = q.value(1).toLongLong();
    a.role = q.value(2).toString() == QLatin1String("teacher") ? Role::Teacher : Role::Owner;
    a.login = q.value(3).toString();
    a.name = q.value(4).toString();
    a.email = q.value(5).toString();
    a.passwordHash = q.value(6).toByteArray();
    return a;
}

// A macro rather than a constant, so that it joins neighbouring string literals at compile time.
// Changing the order means changing the indexes in accountFrom() too.
#define ACCOUNT_COLUMNS "id, studio_id, role, login, name, email, password_hash"

bool isUniqueViolation(const QSqlQuery &q)
{
    // SQLite reports constraint failures with extended code 2067 (SQLITE_CONSTRAINT_UNIQUE)
    // or 19; the text is the reliable part across driver versions.
    return q.lastError().text().contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive);
}

} // namespace

SqliteStorage::SqliteStorage(QString path) : m_path(std::move(path))
{
    // Qt finds connections by name across the process, so a shared counter gives each instance of
    // this class a name of its own.
    static QAtomicInteger<int> counter;
    m_connection = QStringLiteral("kavri-server-%1").arg(counter.fetchAndAddRelaxed(1));
}

// The inner block destroys the local handle before removeDatabase(), which warns about a
// connection still in use while a QSqlDatabase copy exists. The false argument keeps the lookup
// from opening the database.
SqliteStorage::~SqliteStorage()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool SqliteStorage::open(QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // In milliseconds: a statement that meets another connection's lock waits up to 5 seconds
    // before it fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        if (error)
            *error = QStringLiteral("cannot open database %1: %2").arg(m_path, db.lastError().text());
        return false;
    }
    QSqlQuery q(db);
    // Write-ahead logging lets readers go on while another connection writes. An in-memory
    // database has no file to log for.
    if (m_path != QLatin1String(":memory:"))
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    // Each array entry is executed separately because the SQLite driver runs one statement per
    // exec().
    for (const char *sql : kSchema) {
        if (!q.exec(QString::fromLatin1(sql))) {
            if (error)
                *error = QStringLiteral("cannot create schema: %1").arg(q.lastError().text());
            return false;
        }
    }
    return true;
}

// Returns the new row id. A login_key already in use gives nullopt with *error untouched and
// nothing in the log; another failure is logged and described in *error.
std::optional<qint64> SqliteStorage::insertAccount(qint64 studioId, const NewAccount &a,
                                                   QString *error)
{
    Statement s(QSqlDatabase::database(m_connection),
                "INSERT INTO accounts (studio_id, role, login, login_key, name, email, email_key,"
                " password_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(studioId).bind(QString::fromLatin1(roleName(a.role))).bind(text(a.login)).bind(text(a.loginKey))
        .bind(text(a.name)).bind(text(a.email)).bind(text(a.emailKey)).bind(a.passwordHash);
    // Calls the inner query directly, since Statement::exec() would log a taken login as a failed
    // query.
    if (!s.q.exec()) {
        if (!isUniqueViolation(s.q)) {
            qCWarning(lcServer) << "account insert failed:" << s.q.lastError().text();
            if (error)
                *error = s.q.lastError().text();
        }
        return std::nullopt;
    }
    return s.q.lastInsertId().toLongLong();
}

// Creates the studio first, because the account row refers to its id, and the owner second. The
// transaction keeps a taken login from leaving a studio without an owner. The document starts at
// version 0, so the first save must name 0 as its base.
std::optional<qint64> SqliteStorage::createOwner(const NewAccount &account,
                                                 const QByteArray &initialDocument, QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return std::nullopt;
    }
    Statement studio(db, "INSERT INTO studios (document, version) VALUES (?, 0)");
    studio.bind(initialDocument);
    if (!studio.exec()) {
        db.rollback();
        if (error)
            *error = studio.q.lastError().text();
        return std::nullopt;
    }
    const qint64 studioId = studio.q.lastInsertId().toLongLong();
    const auto id = insertAccount(studioId, account, error);
    if (!id || !db.commit()) {
        db.rollback();
        return std::nullopt;
    }
    return id;
}

std::optional<qint64> SqliteStorage::createTeacher(qint64 studioId, const NewAccount &account,
                                                   QString *error)
{
    return insertAccount(studioId, account, error);
}

// The where text becomes part of the SQL, so it must be a fixed condition with one placeholder;
// outside values belong in value, which is bound. A failed query is logged and gives an empty
// list, the same as no match.
QList<Account> SqliteStorage::accountsWhere(const char *where, const QVariant &value)
{
    const QByteArray sql = QByteArray("SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE ") + where
                           + " ORDER BY id";
    Statement s(QSqlDatabase::database(m_connection), sql.constData());
    s.bind(value);
    QList<Account> out;
    if (s.exec())
        while (s.q.next())
            out.append(accountFrom(s.q));
    return out;
}

// login_key is unique, so the list holds at most one account. nullopt covers both an unknown login
// and a failed query.
std::optional<Account> SqliteStorage::accountByLoginKey(const QString &loginKey)
{
    const auto list = accountsWhere("login_key = ?", loginKey);
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

std::optional<Account> SqliteStorage::accountById(qint64 id)
{
    const auto list = accountsWhere("id = ?", id);
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

// May return several accounts, since one address can belong to more than one login.
QList<Account> SqliteStorage::accountsByEmailKey(const QString &emailKey)
{
    return accountsWhere("email_key = ?", emailKey);
}

// Reads all accounts of the studio, the owner included, and keeps the teachers in id order.
QList<Account> SqliteStorage::teachersOf(qint64 studioId)
{
    QList<Account> out;
    for (const Account &a : accountsWhere("studio_id = ?", studioId))
        if (a.role == Role::Teacher)
            out.append(a);
    return out;
}

// Studio and role are part of the condition, so an owner's id or a teacher of another studio
// matches no row and gives false. The teacher's tokens and reset code go by cascade.
bool SqliteStorage::deleteTeacher(qint64 studioId, qint64 teacherId)
{
    Statement s(QSqlDatabase::database(m_connection),
                "DELETE FROM accounts WHERE id = ? AND studio_id = ? AND role = 'teacher'");
    s.bind(teacherId).bind(studioId);
    return s.exec() && s.q.numRowsAffected() == 1;
}

// Changes the hash and removes the account's tokens and reset code in one transaction: whoever was
// signed in with the old password must sign in again, and a code mailed earlier stops working.
bool SqliteStorage::setPassword(qint64 accountId, const QByteArray &passwordHash)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.transaction())
        return false;
    Statement set(db, "UPDATE accounts SET password_hash = ? WHERE id = ?");
    set.bind(passwordHash).bind(accountId);
    Statement tokens(db, "DELETE FROM tokens WHERE account_id = ?");
    tokens.bind(accountId);
    Statement codes(db, "DELETE FROM reset_codes WHERE account_id = ?");
    codes.bind(accountId);
    // The chain stops at the first failure, and the rollback below then undoes the steps that had
    // succeeded.
    if (set.exec() && tokens.exec() && codes.exec() && db.commit())
        return true;
    db.rollback();
    return false;
}

bool SqliteStorage::addToken(qint64 accountId, const QByteArray &tokenHash, qint64 nowMs)
{
    Statement s(QSqlDatabase::database(m_connection),
                "INSERT INTO tokens (hash, account_id, created_ms) VALUES (?, ?, ?)");
    s.bind(tokenHash).bind(accountId).bind(nowMs);
    return s.exec();
}

// Looks the token up by its hash, the only form stored. An unknown token and a failed query both
// give nullopt.
std::optional<qint64> SqliteStorage::accountIdByToken(const QByteArray &tokenHash)
{
    Statement s(QSqlDatabase::database(m_connection),
                "SELECT account_id FROM tokens WHERE hash = ?");
    s.bind(tokenHash);
    if (s.exec() && s.q.next())
        return s.q.value(0).toLongLong();
    return std::nullopt;
}

// account_id is the primary key, so a new code replaces the account's previous one, including its
// count of tries.
bool SqliteStorage::putResetCode(qint64 accountId, const ResetCode &code)
{
    Statement s(QSqlDatabase::database(m_connection),
                "INSERT OR REPLACE INTO reset_codes (account_id, code_hash, expires_ms, tries)"
                " VALUES (?, ?, ?, ?)");
    s.bind(accountId).bind(code.codeHash).bind(code.expiresAtMs).bind(code.tries);
    return s.exec();
}

std::optional<ResetCode> SqliteStorage::resetCode(qint64 accountId)
{
    Statement s(QSqlDatabase::database(m_connection),
                "SELECT code_hash, expires_ms, tries FROM reset_codes WHERE account_id = ?");
    s.bind(accountId);
    if (!s.exec() || !s.q.next())
        return std::nullopt;
    return ResetCode{s.q.value(0).toByteArray(), s.q.value(1).toLongLong(), s.q.value(2).toInt()};
}

// Adds to the stored count inside the UPDATE, so no earlier read can make it lose an increment. It
// does not compare the count with a limit.
bool SqliteStorage::countResetTry(qint64 accountId)
{
    Statement s(QSqlDatabase::database(m_connection),
                "UPDATE reset_codes SET tries = tries + 1 WHERE account_id = ?");
    s.bind(accountId);
    return s.exec();
}

bool SqliteStorage::dropResetCode(qint64 accountId)
{
    Statement s(QSqlDatabase::database(m_connection),
                "DELETE FROM reset_codes WHERE account_id = ?");
    s.bind(accountId);
    return s.exec();
}

std::optional<StoredDocument> SqliteStorage::document(qint64 studioId)
{
    Statement s(QSqlDatabase::database(m_connection),
                "SELECT document, version FROM studios WHERE id = ?");
    s.bind(studioId);
    if (!s.exec() || !s.q.next())
        return std::nullopt;
    return StoredDocument{s.q.value(0).toByteArray(), s.q.value(1).toLongLong()};
}

// nullopt means a failed query or an unknown studio; a version conflict is an ordinary result that
// carries the current version.
std::optional<SaveResult> SqliteStorage::saveDocument(qint64 studioId, qint64 baseVersion,
                                                      const QByteArray &json)
{
    // The version test and the write are one statement, so two writers that both read
    // version N cannot both succeed, whichever process or connection they come from.
    Statement s(QSqlDatabase::database(m_connection),
                "UPDATE studios SET document = ?, version = ? WHERE id = ? AND version = ?");
    s.bind(json).bind(baseVersion + 1).bind(studioId).bind(baseVersion);
    if (!s.exec())
        return std::nullopt;
    // With base 7 and stored version 7, the row matches and becomes version 8.
    if (s.q.numRowsAffected() == 1)
        return SaveResult{true, baseVersion + 1};
    // No row matched: either the studio does not exist or its version differs. With base 7 and
    // stored version 9, the result is false with 9.
    const auto current = document(studioId);
    if (!current)
        return std::nullopt;
    return SaveResult{false, current->version};
}

} // namespace kavri::server
