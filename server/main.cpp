// kavri-server: the account service as a program of its own, for a studio whose devices
// share one service.
#include "server/server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

namespace {

bool parseListen(const QString &text, QHostAddress *address, quint16 *port)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    *address = host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                  : QHostAddress(host);
    *port = quint16(p);
    return !address->isNull();
}

int fail(const QString &message)
{
    std::fprintf(stderr, "kavri-server: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavri-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kavri CRM account service"));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port (default 127.0.0.1:8080)."),
                                    QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Database, sqlite:PATH (default: the data folder)."),
                                QStringLiteral("url"));
    const QCommandLineOption outbox(QStringLiteral("mail-outbox"),
                                    QStringLiteral("File that outgoing mail is appended to."),
                                    QStringLiteral("file"));
    const QCommandLineOption cert(QStringLiteral("tls-cert"),
                                  QStringLiteral("TLS certificate (PEM)."), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("tls-key"), QStringLiteral("TLS private key (PEM)."),
                                 QStringLiteral("file"));
    const QCommandLineOption limit(QStringLiteral("body-limit"),
                                   QStringLiteral("Largest request body in bytes (default 16 MiB)."),
                                   QStringLiteral("bytes"));
    parser.addOptions({listen, db, outbox, cert, key, limit});
    parser.process(app);

    kavri::server::ServiceOptions options;
    if (!parseListen(parser.value(listen), &options.address, &options.port))
        return fail(QStringLiteral("--listen wants host:port, e.g. 127.0.0.1:8080"));

    const QString dbUrl = parser.value(db);
    if (dbUrl.isEmpty()) {
        options.databasePath =
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                .filePath(QStringLiteral("kavri.sqlite"));
    } else if (dbUrl.startsWith(QLatin1String("sqlite:"))) {
        options.databasePath = dbUrl.mid(7);
        if (options.databasePath.isEmpty())
            return fail(QStringLiteral("--db sqlite:PATH needs a path"));
    } else if (dbUrl.startsWith(QLatin1String("postgresql:"))) {
        return fail(QStringLiteral("PostgreSQL storage is not available yet; use --db sqlite:PATH"));
    } else {
        return fail(QStringLiteral("--db wants sqlite:PATH"));
    }
    options.mailOutboxPath = parser.value(outbox);
    options.tlsCertificatePath = parser.value(cert);
    options.tlsKeyPath = parser.value(key);
    if (parser.isSet(limit)) {
        bool ok = false;
        options.bodyLimit = parser.value(limit).toLongLong(&ok);
        if (!ok || options.bodyLimit <= 0)
            return fail(QStringLiteral("--body-limit wants a positive number of bytes"));
    }

    QString error;
    const auto service = kavri::server::AccountService::start(options, &error);
    if (!service)
        return fail(error);
    std::printf("kavri-server: listening on %s\n", qPrintable(service->baseUrl().toString()));
    std::printf("kavri-server: database %s\n", qPrintable(options.databasePath));
    std::printf("kavri-server: mail outbox %s\n", qPrintable(service->mailOutboxPath()));
    std::fflush(stdout);
    return app.exec();
}
