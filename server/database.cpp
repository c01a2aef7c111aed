#include "server/database.h"

#include <QFile>
#include <QUrl>

namespace kavri::server {

namespace {

QString decoded(const QString &part) { return QUrl::fromPercentEncoding(part.toUtf8()); }

std::optional<DatabaseConfig> fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

} // namespace

QString DatabaseConfig::describe() const
{
    if (kind == Kind::Sqlite)
        return QStringLiteral("sqlite:") + path;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(name);
}

std::optional<DatabaseConfig> parseDatabaseUrl(const QString &url, const QString &passwordFile,
                                               QString *error)
{
    DatabaseConfig config;
    if (url.startsWith(QLatin1String("sqlite:"))) {
        config.path = url.mid(7);
        if (config.path.isEmpty())
            return fail(error, QStringLiteral("--db sqlite:PATH needs a path"));
        return config;
    }

    const QString usage = QStringLiteral("--db wants sqlite:PATH or postgresql://USER[:PASSWORD]@HOST[:PORT]/DB");
    QString rest;
    for (const char *scheme : {"postgresql://", "postgres://"})
        if (url.startsWith(QLatin1String(scheme)))
            rest = url.mid(qsizetype(strlen(scheme)));
    if (rest.isEmpty())
        return fail(error, usage);
    config.kind = DatabaseConfig::Kind::PostgreSql;

    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'), slash < 0 ? -1 : slash);
    if (slash < 0 || at < 0 || rest.contains(QLatin1Char('?')))
        return fail(error, usage);
    const QString userInfo = rest.left(at);
    QString hostPort = rest.mid(at + 1, slash - at - 1);
    config.name = decoded(rest.mid(slash + 1));

    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    config.user = decoded(colon < 0 ? userInfo : userInfo.left(colon));
    if (colon >= 0)
        config.password = decoded(userInfo.mid(colon + 1));

    QString host = hostPort;
    const qsizetype close = hostPort.lastIndexOf(QLatin1Char(']'));
    const qsizetype portColon = hostPort.lastIndexOf(QLatin1Char(':'));
    if (portColon > close) {
        bool ok = false;
        const int port = hostPort.mid(portColon + 1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return fail(error, QStringLiteral("--db: the port must be a number from 1 to 65535"));
        config.port = port;
        host = hostPort.left(portColon);
    }
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    config.host = decoded(host);   // a socket folder may be given percent-encoded
    if (config.user.isEmpty() || config.host.isEmpty() || config.name.isEmpty())
        return fail(error, usage);

    if (config.password.isEmpty() && !passwordFile.isEmpty()) {
        QFile file(passwordFile);
        if (!file.open(QIODevice::ReadOnly))
            return fail(error, QStringLiteral("cannot read the database password file %1").arg(passwordFile));
        config.password = QString::fromUtf8(file.readLine()).trimmed();
    }
    if (config.password.isEmpty())
        config.password = qEnvironmentVariable("PGPASSWORD");
    return config;
}

} // namespace kavri::server
