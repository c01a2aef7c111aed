#pragma once
// Where the service keeps its data: an SQLite file or a PostgreSQL database, as given on
// the command line (`sqlite:PATH`, `postgresql://USER[:PASSWORD]@HOST[:PORT]/DB`).

#include <QString>
#include <QStringList>

#include <optional>

namespace kavri::server {

struct DatabaseConfig {
    enum class Kind { Sqlite, PostgreSql };
    Kind kind = Kind::Sqlite;
    QString path;          // SQLite: a file (created when missing) or ":memory:"
    QString host;          // PostgreSQL
    int port = 5432;
    QString user;
    QString password;      // never logged; see describe()
    QString name;
    // SQLite: each connection's page cache, in KiB; 0 keeps SQLite's own (2 MiB).
    int sqliteCacheKiB = 0;
    // SQLite: pragmas ("max_page_count = 40") run on each connection once the schema is
    // up to date; the tests make a full disk or a read-only file of a database with them.
    QStringList sqlitePragmas;

    // For messages and the log: the address without the password.
    QString describe() const;
};

// nullopt with *error when the text is not one of the two forms. The password may come
// in the URL (percent-encoded); otherwise from passwordFile (its first line) or, failing
// that, the PGPASSWORD environment variable.
std::optional<DatabaseConfig> parseDatabaseUrl(const QString &url, const QString &passwordFile,
                                               QString *error);

} // namespace kavri::server
