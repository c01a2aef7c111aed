#pragma once
// The account service: accounts and sign-in, one document per studio with an atomic
// version check, teacher accounts, the room-conflict check, password resets by a mailed
// code, and the two public pages. The same library runs inside kavri-crm (on a random
// loopback port, SQLite in the user's data folder) and as the kavri-server program.
//
//   kavri::server::ServiceOptions options;
//   options.databasePath = dataDir + "/kavri.sqlite";
//   QString error;
//   auto service = kavri::server::AccountService::start(options, &error);
//   if (!service) { ... error ... }
//   QUrl base = service->baseUrl();          // e.g. http://127.0.0.1:41234
//   service->createDemoAccount("demo", "demo-pass", demo::Size::Small, 1, &error);
//
// The service runs on a thread of its own; start() returns once it listens and the
// destructor stops it. Every public call may be made from any thread.

#include "server/api.h"
#include "server/database.h"
#include "server/demo.h"
#include "server/mail.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kavri::server {

struct ServiceOptions {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;                      // 0: any free port
    QString databasePath;                  // SQLite file (created when missing); ":memory:"
                                           // keeps everything in a temporary file until stop
    std::optional<DatabaseConfig> database; // when set, used instead of databasePath
    QString mailOutboxPath;                // reset codes are appended here; empty: the file
                                           // "mail-outbox.txt" beside the database (or in
                                           // the application's data folder)
    std::optional<SmtpSettings> smtp;      // when set, reset codes are mailed, not put in the outbox
    qint64 bodyLimit = kDefaultBodyLimit;  // larger request bodies get 413
    // Request bodies above 1 MiB are written to owner-only temporary files here while they
    // arrive (removed once answered); empty: the system's temporary folder.
    QString tempFolder;
    // Plain http is served only on loopback addresses; any other address needs both.
    QString tlsCertificatePath;            // PEM
    QString tlsKeyPath;                    // PEM, RSA or EC, without a pass phrase
    std::function<qint64()> clock;         // ms since the epoch; empty: the system clock
    // Password hashes (64 MiB each) run on this many threads of their own, never on the
    // thread that answers polls and saves; 0: one fewer than the processor cores the
    // process may run on, at least one.
    int hashThreads = 0;
    // Requests waiting for a hashing thread beyond this many get 429 at once.
    int hashQueue = 64;
    qint64 tokenIdleMs = ApiSettings{}.tokenIdleMs;
    qint64 tokenMaxAgeMs = ApiSettings{}.tokenMaxAgeMs;
    AbuseLimits limits;
    // Proxies whose X-Forwarded-For names the caller (for the abuse limits).
    QList<QHostAddress> trustedProxies;
    // Called with each issued reset code (see ResetCodeHook), besides the mail.
    ResetCodeHook onResetCode;
    // A document changed by patches is rewritten whole, on a thread of its own, after
    // this many patches or bytes of patches (see ApiSettings).
    int journalPatches = ApiSettings{}.journalPatches;
    qint64 journalBytes = ApiSettings{}.journalBytes;
    // The key secret links are made under. Changing it revokes every link made under the
    // old one. Empty: read from linkKeyFile.
    QByteArray linkKey;
    // A file whose first line is the key (text of 32 characters or more, or "hex:" and
    // the key's bytes in hex). A missing file is made owner-only, holding the key the
    // database kept until then (which leaves the database) or a new one, so that a copy of
    // the database alone cannot rebuild anyone's link. Empty: "link.key" beside a SQLite
    // database file; on PostgreSQL (and ":memory:") the key stays in the database.
    QString linkKeyFile;
    // SQLite: each connection's page cache, in KiB; 0 keeps SQLite's own (2 MiB).
    int sqliteCacheKiB = 0;
    // Connections (see FrontSettings): a request's head within headTimeoutMs (408 and a
    // close), its body at minBodyBytesPerSecond at least, a connection idle between
    // requests closed after idleTimeoutMs; at most maxConnections open (0: what the
    // descriptor limit leaves) and maxConnectionsPerAddress from one address (0: no cap),
    // past which a new connection gets 503.
    qint64 headTimeoutMs = 30'000;
    qint64 idleTimeoutMs = 60'000;
    qint64 minBodyBytesPerSecond = 16 * 1024;
    int maxConnections = 0;
    int maxConnectionsPerAddress = 512;
    // When set, every request must carry it in X-Kavri-Secret, else 403: the service
    // kavri-crm starts inside itself answers that program only, not every local user.
    QByteArray requestSecret;
    // Students' reminders go out only with `smtp`. The address links in them start with
    // (scheme, host and port, as students reach the service); empty: the listening address
    // (the machine's host name for 0.0.0.0 and ::).
    QString publicUrl;
    // How often the reminder pass runs; 0: only when runReminders() is called (tests).
    qint64 reminderIntervalMs = 60'000;
    // When set, each studio's document is copied here per day on which it changed (see
    // backups.h).
    QString backupDir;
};

class AccountService {
public:
    // nullptr with *error set when the store cannot be opened, the address cannot be
    // bound, or plain http was asked for off loopback.
    static std::unique_ptr<AccountService> start(const ServiceOptions &options, QString *error);
    ~AccountService();

    AccountService(const AccountService &) = delete;
    AccountService &operator=(const AccountService &) = delete;

    quint16 port() const;
    QUrl baseUrl() const;                  // scheme, host and port, no trailing slash
    QString mailOutboxPath() const;        // empty when mail goes out by SMTP
    // True when students' reminders go out (a mail server is configured).
    bool sendsReminders() const;
    // Runs one reminder pass now and waits for it: what was sent, failed and refused.
    struct ReminderPass {
        int sent = 0, failed = 0, refused = 0;
    };
    ReminderPass runReminders();

    // Registers an owner account whose studio is a generated demo studio (see demo.h).
    // False with *error when the login is taken or the store fails.
    bool createDemoAccount(const QString &login, const QString &password, demo::Size size,
                           quint32 seed, QString *error);

private:
    AccountService();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kavri::server
