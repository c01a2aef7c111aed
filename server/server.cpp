#include "server/server.h"

#include "server/api.h"
#include "server/crypto.h"
#include "server/httpfront.h"
#include "server/log.h"
#include "server/outbox.h"
#include "server/sqlitestorage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTcpServer>

namespace kavri::server {

Q_LOGGING_CATEGORY(lcServer, "kavri.server")

namespace {

QString defaultOutbox(const QString &databasePath)
{
    if (!databasePath.isEmpty() && databasePath != QLatin1String(":memory:"))
        return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("mail-outbox.txt"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("mail-outbox.txt"));
}

#if QT_CONFIG(ssl)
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

} // namespace

struct AccountService::Impl {
    QThread thread;
    QObject *context = nullptr;   // lives on `thread`; calls are queued to it
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<MailOutbox> outbox;
    std::unique_ptr<Api> api;
    HttpFront *front = nullptr;
    quint16 port = 0;
    QUrl baseUrl;

    template <class F>
    void run(F &&f)
    {
        if (QThread::currentThread() == &thread)
            f();
        else
            QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }

    bool setUp(const ServiceOptions &options, QString *error);
    void tearDown();
};

bool AccountService::Impl::setUp(const ServiceOptions &options, QString *error)
{
    const bool tls = !options.tlsCertificatePath.isEmpty() || !options.tlsKeyPath.isEmpty();
    if (!tls && !options.address.isLoopback()) {
        *error = QStringLiteral("plain http is served only on loopback addresses; give "
                                "--tls-cert and --tls-key to listen on %1")
                     .arg(options.address.toString());
        return false;
    }

    const QString dbPath = options.databasePath.isEmpty() ? QStringLiteral(":memory:")
                                                          : options.databasePath;
    if (dbPath != QLatin1String(":memory:"))
        QDir().mkpath(QFileInfo(dbPath).absolutePath());
    storage = std::make_unique<SqliteStorage>(dbPath);
    if (!storage->open(error))
        return false;
    outbox = std::make_unique<MailOutbox>(options.mailOutboxPath.isEmpty()
                                              ? defaultOutbox(options.databasePath)
                                              : options.mailOutboxPath);
    api = std::make_unique<Api>(*storage, *outbox, ApiSettings{options.bodyLimit, options.clock});
    front = new HttpFront(*api);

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

    port = front->listenGuarded(options.address, options.port, options.bodyLimit, tlsConfiguration);
    if (port == 0) {
        *error = QStringLiteral("cannot listen on %1:%2")
                     .arg(options.address.toString())
                     .arg(options.port);
        return false;
    }
    baseUrl.setScheme(tls ? QStringLiteral("https") : QStringLiteral("http"));
    baseUrl.setHost(options.address.toString());
    baseUrl.setPort(port);
    return true;
}

void AccountService::Impl::tearDown()
{
    delete front;
    front = nullptr;
    api.reset();
    outbox.reset();
    storage.reset();
}

AccountService::AccountService() : d(std::make_unique<Impl>()) {}

AccountService::~AccountService()
{
    d->run([this] { d->tearDown(); });
    d->thread.quit();
    d->thread.wait();
    delete d->context;
}

std::unique_ptr<AccountService> AccountService::start(const ServiceOptions &options,
                                                      QString *error)
{
    QString localError;
    QString &err = error ? *error : localError;
    if (!crypto::init()) {
        err = QStringLiteral("libsodium failed to start");
        return nullptr;
    }
    std::unique_ptr<AccountService> service(new AccountService);
    Impl &d = *service->d;
    d.thread.setObjectName(QStringLiteral("kavri-server"));
    d.context = new QObject;
    d.context->moveToThread(&d.thread);
    d.thread.start();
    bool ok = false;
    d.run([&] { ok = d.setUp(options, &err); });
    if (!ok)
        return nullptr;   // the destructor tears down whatever was built
    return service;
}

quint16 AccountService::port() const { return d->port; }

QUrl AccountService::baseUrl() const { return d->baseUrl; }

QString AccountService::mailOutboxPath() const { return d->outbox ? d->outbox->path() : QString(); }

bool AccountService::createDemoAccount(const QString &login, const QString &password,
                                       demo::Size size, quint32 seed, QString *error)
{
    bool ok = false;
    QString err;
    const QDate today = QDateTime::currentDateTimeUtc().date();
    d->run([&] { ok = demo::seedStudio(*d->storage, login, password, size, seed, today, &err); });
    if (!ok && error)
        *error = err;
    return ok;
}

} // namespace kavri::server
