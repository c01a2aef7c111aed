#include "server/server.h"

#include "server/api.h"
#include "server/backups.h"
#include "server/crypto.h"
#include "server/httpfront.h"
#include "server/log.h"
#include "server/mail.h"
#include "server/reminderscheduler.h"
#include "server/sqlstorage.h"
#include "service/freedmemory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <vector>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kavri::server {

Q_LOGGING_CATEGORY(lcServer, "kavri.server")

namespace {

// A file database gets its outbox beside it: /srv/k/kavri.sqlite gives /srv/k/mail-outbox.txt. An
// empty path, which setUp passes for PostgreSQL and for the temporary store, leads to the data
// folder.
QString defaultOutbox(const QString &databasePath)
{
    if (!databasePath.isEmpty() && databasePath != QLatin1String(":memory:"))
        return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("mail-outbox.txt"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("mail-outbox.txt"));
}

#if QT_CONFIG(ssl)
// QSslKey has to be told the algorithm, so RSA is tried and then EC. An unreadable file and a key
// of neither kind both give nullopt.
std::optional<QSslKey> readKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray pem = file.readAll();
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        QSslKey key(pem, algorithm);
        if (!key.isNull())
            return key;
    }
    return std::nullopt;
}
#endif

// Enough to keep the HTTP thread busy while each waits for a round trip to the database.
constexpr int kPollThreads = 2;

constexpr qsizetype kLinkKeyBytes = 32;
const QString kLinkKeyName = QStringLiteral("link-key");

// The database holds every studio's document and the password hashes: owner-only, whatever
// the umask, also when an older version made its files readable to all. SQLite makes its
// -wal and -shm files with the mode of the database file.
bool ownerOnlyDatabase(const QString &path, QString *error)
{
#if defined(Q_OS_UNIX)
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot open database %1").arg(path);
        return false;
    }
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            ::chmod((name + suffix).constData(), 0600);
    if (!ok) {
        *error = QStringLiteral("cannot make the database %1 owner-only").arg(path);
        return false;
    }
#else
    Q_UNUSED(path);
    Q_UNUSED(error);
#endif
    return true;
}

std::optional<QByteArray> readLinkKey(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the link key file %1").arg(path);
        return std::nullopt;
    }
    const QByteArray line = file.readLine().trimmed();
    const QByteArray key = line.startsWith("hex:") ? QByteArray::fromHex(line.mid(4)) : line;
    if (line.startsWith("hex:") ? key.size() < 16 : key.size() < 32) {
        *error = QStringLiteral("the link key in %1 must be 32 characters or more").arg(path);
        return std::nullopt;
    }
    return key;
}

// Writes a new key file, owner-only from its first byte; false when it exists already.
bool writeLinkKey(const QString &path, const QByteArray &key)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray text = "hex:" + key.toHex() + '\n';
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        QFile::remove(path);
    return ok;
#else
    QFile file(path);
    if (file.exists() || !file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write("hex:" + key.toHex() + '\n') > 0 && file.flush();
#endif
}

// The key of a key file, made when missing from the key the database held (which then
// leaves the database: links already handed out keep working) or a new one.
std::optional<QByteArray> linkKeyFrom(const QString &path, const DatabaseConfig &db, QString *error)
{
    if (QFileInfo::exists(path))
        return readLinkKey(path, error);
    SqlStorage storage(db);
    if (!storage.open(error))
        return std::nullopt;
    const QByteArray key = storage.serviceSecret(kLinkKeyName, crypto::randomBytes(kLinkKeyBytes));
    if (key.isEmpty()) {
        *error = QStringLiteral("cannot read the link key from the database");
        return std::nullopt;
    }
    if (!writeLinkKey(path, key)) {
        // Another instance starting at the same moment may have written it first.
        if (QFileInfo::exists(path))
            return readLinkKey(path, error);
        *error = QStringLiteral("cannot write the link key file %1").arg(path);
        return std::nullopt;
    }
    if (storage.dropServiceSecret(kLinkKeyName) == Outcome::Failed)
        qCWarning(lcServer) << "the link key moved to" << path << "but could not be removed from the database";
    qCInfo(lcServer) << "the link key is kept in" << path;
    return key;
}

} // namespace

// A thread with its own database connection and Api: Qt SQL connections belong to the
// thread that opened them.
class ServingThread {
public:
    explicit ServingThread(const QString &name)
    {
        thread.setObjectName(name);
        // Has no parent, as moveToThread requires. Living in the thread, it makes calls invoked on
        // it run there.
        context = new QObject;
        context->moveToThread(&thread);
        thread.start();
    }
    // Closes the connection on the thread that opened it, and Api goes first because it was built
    // on *storage. The blocking call queues behind calls already posted, so those finish
    // beforehand. The context is deleted only after the thread has ended.
    ~ServingThread()
    {
        run([this] {
            api.reset();
            storage.reset();
        });
        thread.quit();
        thread.wait();
        delete context;
    }

    // Returns once f has finished, so f may capture the caller's locals by reference. On the
    // thread itself f is called directly, since a blocking queued call to one's own thread would
    // deadlock.
    template <class F>
    void run(F &&f)
    {
        if (QThread::currentThread() == &thread)
            f();
        else
            QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }

    // When the storage does not open, api stays null and the result is false.
    bool open(const DatabaseConfig &db, Mailer &mailer, const ApiSettings &settings, QString *error)
    {
        bool ok = false;
        run([&] {
            storage = std::make_unique<SqlStorage>(db);
            ok = storage->open(error);
            if (ok)
                api = std::make_unique<Api>(*storage, mailer, settings);
        });
        return ok;
    }

    QThread thread;
    QObject *context = nullptr;
    std::unique_ptr<SqlStorage> storage;
    std::unique_ptr<Api> api;
    // Requests posted to this thread and not yet finished; offload() compares these to choose a
    // hasher.
    std::atomic<int> pending{0};
};

// The backups' own thread: savers hand over the owner's tree (immutable, shared safely);
// copies due later are written by a timer there, and what is pending when it stops.
class BackupThread {
public:
    BackupThread(const QString &dir, std::function<qint64()> clock) : backups(dir, std::move(clock))
    {
        thread.setObjectName(QStringLiteral("kavri-backup"));
        context = new QObject;
        context->moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(context, [this] {
            timer = new QTimer(context);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, context, [this] {
                backups.writeDue();
                arm();
            });
        }, Qt::BlockingQueuedConnection);
    }
    ~BackupThread()
    {
        QMetaObject::invokeMethod(context, [this] {
            backups.writeDue(true);
            delete timer;
        }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        delete context;
    }
    void changed(qint64 studioId, json::Value doc)
    {
        QMetaObject::invokeMethod(context, [this, studioId, doc = std::move(doc)]() mutable {
            backups.changed(studioId, std::move(doc));
            arm();
        });
    }

private:
    void arm()
    {
        if (const auto in = backups.nextDueIn())
            timer->start(int(std::min<qint64>(*in, StudioBackups::intervalMs)));
    }

    StudioBackups backups;
    QThread thread;
    QObject *context = nullptr;
    QTimer *timer = nullptr;
};

struct AccountService::Impl {
    std::unique_ptr<QTemporaryDir> memoryDir;   // the ":memory:" store, shared by the threads
    std::unique_ptr<Mailer> mailer;
    QString outboxPath;
    std::unique_ptr<ServingThread> main;        // HTTP and polls
    std::unique_ptr<ServingThread> documents;   // reads, saves and checks of documents
    // PostgreSQL: polls wait for the database server, so a few threads with connections
    // of their own wait side by side. SQLite answers a poll in microseconds on the HTTP
    // thread itself, and a hand-over would cost more than the query.
    std::vector<std::unique_ptr<ServingThread>> pollers;
    size_t nextPoller = 0;
    std::vector<std::unique_ptr<ServingThread>> hashers;
    std::unique_ptr<ServingThread> compactor;   // folds journals into their base texts
    std::unique_ptr<ServingThread> remindThread;   // students' reminders, with mail sent from there
    std::unique_ptr<ReminderScheduler> scheduler;
    QTimer *remindTimer = nullptr;
    std::unique_ptr<BackupThread> backups;      // --backup-dir
    // Accepted hashing requests, waiting or running, over the hashers together.
    std::atomic<int> queued{0};
    int queueLimit = 64;
    // A plain pointer: created on the main serving thread and deleted there by the destructor.
    HttpFront *front = nullptr;
    quint16 port = 0;
    QUrl baseUrl;

    bool setUp(const ServiceOptions &options, QString *error);
    bool startReminders(const ServiceOptions &options, const DatabaseConfig &db, const ApiSettings &api,
                        QString *error);
    bool offload(const ApiRequest &request, std::function<void(const ApiReply &)> done);
};

bool AccountService::Impl::offload(const ApiRequest &request,
                                   std::function<void(const ApiReply &)> done)
{
    const Api::Lane lane = Api::lane(request.method, request.path);
    if (lane == Api::Lane::Polls) {
        ServingThread *at = pollers.empty() ? main.get() : pollers[nextPoller++ % pollers.size()].get();
        const auto serve = [at, request, done = std::move(done)] {
            ApiReply reply;
            try {
                reply = at->api ? at->api->handle(request) : internalError();
            } catch (const std::exception &e) {
                qCWarning(lcServer) << "request failed:" << e.what();
                reply = internalError();
            }
            done(reply);
        };
        if (at == main.get())
            serve();   // called on the HTTP thread: answered at once
        else
            QMetaObject::invokeMethod(at->context, serve);
        return true;
    }
    if (lane == Api::Lane::Documents) {
        // Never refused for being queued: a save waits its turn, in order.
        QMetaObject::invokeMethod(documents->context, [this, request, done = std::move(done)] {
            ApiReply reply;
            try {
                reply = documents->api ? documents->api->handle(request) : internalError();
            } catch (const std::exception &e) {
                qCWarning(lcServer) << "request failed:" << e.what();
                reply = internalError();
            }
            const bool large = request.body.size() >= freedmemory::kLargeText;
            done(reply);
            // A whole document's tree, parse buffers and texts are gone: the pages go back to
            // the system, rather than staying resident until the next large save.
            if (large) {
                reply = ApiReply();
                freedmemory::giveBack();
            }
        });
        return true;
    }
    if (queued.fetch_add(1) >= queueLimit) {
        queued.fetch_sub(1);
        return false;
    }
    ServingThread *least = hashers.front().get();
    for (const auto &h : hashers)
        if (h->pending < least->pending)
            least = h.get();
    ++least->pending;
    QMetaObject::invokeMethod(least->context, [this, least, request, done = std::move(done)] {
        ApiReply reply;
        try {
            reply = least->api ? least->api->handle(request) : internalError();
        } catch (const std::exception &e) {
            qCWarning(lcServer) << "request failed:" << e.what();
            reply = internalError();
        }
        --least->pending;
        queued.fetch_sub(1);
        done(reply);
    });
    return true;
}

bool AccountService::Impl::setUp(const ServiceOptions &options, QString *error)
{
    const bool tls = !options.tlsCertificatePath.isEmpty() || !options.tlsKeyPath.isEmpty();
    if (!tls && !options.address.isLoopback()) {
        *error = QStringLiteral("plain http is served only on loopback addresses; give "
                                "--tls-cert and --tls-key to listen on %1")
                     .arg(options.address.toString());
        return false;
    }

    DatabaseConfig db;
    if (options.database) {
        db = *options.database;
    } else {
        db.path = options.databasePath.isEmpty() ? QStringLiteral(":memory:") : options.databasePath;
        if (db.path == QLatin1String(":memory:")) {
            // Every serving thread has a connection of its own, and each SQLite memory
            // connection would be a database of its own: a temporary file is shared.
            memoryDir = std::make_unique<QTemporaryDir>();
            if (!memoryDir->isValid()) {
                *error = QStringLiteral("cannot make a temporary folder for the database");
                return false;
            }
            db.path = memoryDir->filePath(QStringLiteral("kavri.sqlite"));
        } else {
            const QString folder = QFileInfo(db.path).absolutePath();
            if (!QFileInfo::exists(folder)) {
                QDir().mkpath(folder);
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            }
            if (!ownerOnlyDatabase(db.path, error))
                return false;
        }
    }

    if (db.kind == DatabaseConfig::Kind::Sqlite)
        db.sqliteCacheKiB = options.sqliteCacheKiB;

    if (options.smtp) {
        if (!plausibleEmail(options.smtp->from)) {
            *error = QStringLiteral("mail needs a sender address (--smtp-from)");
            return false;
        }
        const QHostAddress mailHost(QUrl(options.smtp->url).host());
        if (options.smtp->plain && !mailHost.isLoopback()) {
            *error = QStringLiteral("mail without TLS is sent only to a server on this machine");
            return false;
        }
        mailer = std::make_unique<SmtpMailer>(*options.smtp);
    } else {
        outboxPath = options.mailOutboxPath.isEmpty()
                     ? defaultOutbox(db.kind == DatabaseConfig::Kind::Sqlite && !memoryDir
                                         ? db.path
                                         : QString())
                     : options.mailOutboxPath;
        mailer = std::make_unique<OutboxMailer>(outboxPath);
    }

    ApiSettings settings;
    settings.bodyLimit = options.bodyLimit;
    settings.nowMs = options.clock;
    settings.tokenIdleMs = options.tokenIdleMs;
    settings.tokenMaxAgeMs = options.tokenMaxAgeMs;
    settings.limits = options.limits;
    settings.onResetCode = options.onResetCode;
    settings.journalPatches = options.journalPatches;
    settings.journalBytes = options.journalBytes;
    settings.linkKey = options.linkKey;
    settings.reminders = options.smtp.has_value();
    QString keyFile = options.linkKeyFile;
    if (keyFile.isEmpty() && db.kind == DatabaseConfig::Kind::Sqlite && !memoryDir)
        keyFile = QFileInfo(db.path).absoluteDir().filePath(QStringLiteral("link.key"));
    if (settings.linkKey.isEmpty() && !keyFile.isEmpty()) {
        const auto key = linkKeyFrom(keyFile, db, error);
        if (!key)
            return false;
        settings.linkKey = *key;
    }
    if (!options.backupDir.isEmpty()) {
        backups = std::make_unique<BackupThread>(options.backupDir, options.clock);
        settings.saved = [this](qint64 studioId, json::Value doc) { backups->changed(studioId, std::move(doc)); };
    }
    compactor = std::make_unique<ServingThread>(QStringLiteral("kavri-compact"));
    // Writing 17 MB takes a while: the thread that answers polls and saves only hands
    // the tree over (trees are immutable and shared safely between threads).
    settings.compact = [this](qint64 studioId, qint64 version, json::Value stored) {
        QMetaObject::invokeMethod(compactor->context, [this, studioId, version, stored] {
            if (compactor->storage)
                compactor->storage->compactDocument(studioId, version, json::stringify(stored));
        });
    };
    main = std::make_unique<ServingThread>(QStringLiteral("kavri-server"));
    if (!main->open(db, *mailer, settings, error))
        return false;   // the schema is in place once the first connection is open
    if (!compactor->open(db, *mailer, settings, error))
        return false;
    documents = std::make_unique<ServingThread>(QStringLiteral("kavri-documents"));
    if (!documents->open(db, *mailer, settings, error))
        return false;
    if (db.kind == DatabaseConfig::Kind::PostgreSql) {
        for (int i = 0; i < kPollThreads; ++i) {
            pollers.push_back(std::make_unique<ServingThread>(QStringLiteral("kavri-poll-%1").arg(i)));
            if (!pollers.back()->open(db, *mailer, settings, error))
                return false;
        }
    }
    // One core stays free of hashing, so a sign-in flood cannot take the thread that
    // answers polls and saves off every core (on two cores: one hashing thread).
    const int hashThreads = options.hashThreads > 0
                                ? options.hashThreads
                                : std::max(1, QThread::idealThreadCount() - 1);
    queueLimit = std::max(1, options.hashQueue);
    for (int i = 0; i < hashThreads; ++i) {
        hashers.push_back(std::make_unique<ServingThread>(QStringLiteral("kavri-hash-%1").arg(i)));
        // Hashing takes whatever the others leave: a flood of sign-ins waits for the
        // polls and saves, not the other way round (on Linux: SCHED_IDLE).
        hashers.back()->thread.setPriority(QThread::IdlePriority);
        if (!hashers.back()->open(db, *mailer, settings, error))
            return false;
    }

    std::optional<QSslConfiguration> tlsConfiguration;
    if (tls) {
#if QT_CONFIG(ssl)
        if (options.tlsCertificatePath.isEmpty() || options.tlsKeyPath.isEmpty()) {
            *error = QStringLiteral("TLS needs both --tls-cert and --tls-key");
            return false;
        }
        if (!QSslSocket::supportsSsl()) {
            *error = QStringLiteral("TLS is not available in this Qt build");
            return false;
        }
        const auto certs = QSslCertificate::fromPath(options.tlsCertificatePath);
        const auto key = readKey(options.tlsKeyPath);
        if (certs.isEmpty() || !key) {
            *error = QStringLiteral("cannot read the TLS certificate or key");
            return false;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(certs);
        configuration.setPrivateKey(*key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);   // clients bring no certificate
        tlsConfiguration = configuration;
#else
        *error = QStringLiteral("TLS is not available in this Qt build");
        return false;
#endif
    }

    FrontSettings frontSettings;
    frontSettings.reader.bodyLimit = options.bodyLimit;
    frontSettings.secret = options.requestSecret;
    frontSettings.headTimeoutMs = options.headTimeoutMs;
    frontSettings.idleTimeoutMs = options.idleTimeoutMs;
    frontSettings.minBodyBytesPerSecond = options.minBodyBytesPerSecond;
    frontSettings.maxConnections = options.maxConnections;
    frontSettings.maxConnectionsPerAddress = options.maxConnectionsPerAddress;
    frontSettings.reader.spoolFolder = options.tempFolder.isEmpty() ? QDir::tempPath() : options.tempFolder;
    main->run([&] {
        front = new HttpFront(
            *main->api,
            [this](const ApiRequest &r, std::function<void(const ApiReply &)> done) {
                return offload(r, std::move(done));
            },
            options.trustedProxies, frontSettings);
        port = front->listen(options.address, options.port, tlsConfiguration);
    });
    if (port == 0) {
        *error = QStringLiteral("cannot listen on %1:%2")
                     .arg(options.address.toString())
                     .arg(options.port);
        return false;
    }
    baseUrl.setScheme(tls ? QStringLiteral("https") : QStringLiteral("http"));
    baseUrl.setHost(options.address.toString());
    baseUrl.setPort(port);
    if (options.smtp && !startReminders(options, db, settings, error))
        return false;
    return true;
}

bool AccountService::Impl::startReminders(const ServiceOptions &options, const DatabaseConfig &db,
                                          const ApiSettings &api, QString *error)
{
    QString publicUrl = options.publicUrl;
    if (publicUrl.isEmpty()) {
        QUrl url = baseUrl;
        if (options.address == QHostAddress::AnyIPv4 || options.address == QHostAddress::AnyIPv6
            || options.address == QHostAddress::Any)
            url.setHost(QHostInfo::localHostName());
        publicUrl = url.toString();
    }
    while (publicUrl.endsWith(QLatin1Char('/')))
        publicUrl.chop(1);
    remindThread = std::make_unique<ServingThread>(QStringLiteral("kavri-reminders"));
    if (!remindThread->open(db, *mailer, api, error))
        return false;
    const SmtpSettings smtp = *options.smtp;
    remindThread->run([&] {
        SchedulerSettings s;
        s.nowMs = api.nowMs;
        s.send = [smtp](const MailMessage &m) { return smtpDeliver(smtp, m); };
        s.publicUrl = publicUrl;
        s.linkKey = api.linkKey.isEmpty()
                        ? remindThread->storage->serviceSecret(kLinkKeyName, crypto::randomBytes(kLinkKeyBytes))
                        : api.linkKey;
        scheduler = std::make_unique<ReminderScheduler>(*remindThread->storage, s);
        if (options.reminderIntervalMs > 0) {
            remindTimer = new QTimer(remindThread->context);
            QObject::connect(remindTimer, &QTimer::timeout, remindThread->context, [this] { scheduler->runOnce(); });
            remindTimer->start(int(std::min<qint64>(options.reminderIntervalMs, 24LL * 3600 * 1000)));
        }
    });
    qCInfo(lcServer).noquote() << "reminders go out by mail; their links start with" << publicUrl;
    return true;
}

AccountService::AccountService() : d(std::make_unique<Impl>()) {}

AccountService::~AccountService()
{
    // Hashing and document threads first: their answers are posted to the front, which
    // goes next.
    if (d->remindThread) {
        d->remindThread->run([this] {
            delete d->remindTimer;
            d->remindTimer = nullptr;
            d->scheduler.reset();
        });
        d->remindThread.reset();
    }
    d->hashers.clear();
    d->documents.reset();
    d->pollers.clear();
    if (d->main) {
        d->main->run([this] {
            delete d->front;
            d->front = nullptr;
        });
        d->main.reset();
    }
    // Last: the serving thread hands it work until it stops; the backups then write what
    // is pending.
    d->compactor.reset();
    d->backups.reset();
}

std::unique_ptr<AccountService> AccountService::start(const ServiceOptions &options,
                                                      QString *error)
{
    QString localError;
    // Callers may pass no error pointer; setUp writes through its pointer without a test, so it
    // gets a local string instead.
    QString &err = error ? *error : localError;
    if (!crypto::init()) {
        err = QStringLiteral("libsodium failed to start");
        return nullptr;
    }
    std::unique_ptr<AccountService> service(new AccountService);
    if (!service->d->setUp(options, &err))
        return nullptr;   // the destructor tears down whatever was built
    return service;
}

quint16 AccountService::port() const { return d->port; }

QUrl AccountService::baseUrl() const { return d->baseUrl; }

// Empty when mail goes through SMTP.
QString AccountService::mailOutboxPath() const { return d->outboxPath; }

bool AccountService::sendsReminders() const { return d->scheduler != nullptr; }

AccountService::ReminderPass AccountService::runReminders()
{
    ReminderPass out;
    if (!d->remindThread)
        return out;
    d->remindThread->run([&] {
        if (!d->scheduler)
            return;
        const ReminderScheduler::Pass pass = d->scheduler->runOnce();
        out = {pass.sent, pass.failed, pass.refused};
    });
    return out;
}

bool AccountService::createDemoAccount(const QString &login, const QString &password,
                                       demo::Size size, quint32 seed, QString *error)
{
    bool ok = false;
    QString err;
    const QDate today = QDateTime::currentDateTimeUtc().date();
    d->main->run([&] {
        ok = demo::seedStudio(*d->main->storage, login, password, size, seed, today, &err);
        // The generated studio's tree and text are gone: a large one leaves ~100 MB free.
        freedmemory::giveBack();
    });
    if (!ok && error)
        *error = err;
    return ok;
}

} // namespace kavri::server
