#include "server/body.h"

#include "server/log.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QTemporaryFile>

#include <cmath>

namespace kavri::server {

BodySpool::BodySpool(QString folder, qint64 spoolAbove)
    : m_folder(std::move(folder)), m_spoolAbove(spoolAbove)
{
}

BodySpool::~BodySpool() = default;

qint64 BodySpool::size() const { return m_file ? m_fileSize : m_memory.size(); }

bool BodySpool::start(qint64 expected)
{
    m_memory.resize(0);
    m_file.reset();
    m_fileSize = 0;
    if (expected > m_spoolAbove)
        return spill();
    if (expected > 0)
        m_memory.reserve(expected);
    return true;
}

bool BodySpool::spill()
{
    auto file = std::make_shared<QTemporaryFile>(QDir(m_folder).filePath(QStringLiteral("kavri-body-XXXXXX")));
    // QTemporaryFile makes the file readable and writable by its owner only.
    if (!file->open()) {
        qCWarning(lcServer).noquote() << "cannot make a temporary file in" << m_folder << ":" << file->errorString();
        return false;
    }
    m_file = std::move(file);
    m_fileSize = 0;
    if (!m_memory.isEmpty()) {
        const QByteArray held = std::exchange(m_memory, QByteArray());
        return append(held.constData(), held.size());
    }
    m_memory = QByteArray();
    return true;
}

bool BodySpool::append(const char *data, qsizetype size)
{
    if (!m_file) {
        if (m_memory.size() + size <= m_spoolAbove) {
            m_memory.append(data, size);
            return true;
        }
        if (!spill())
            return false;
    }
    if (m_file->write(data, size) != size) {
        qCWarning(lcServer).noquote() << "cannot write a request body to" << m_folder << ":" << m_file->errorString();
        return false;
    }
    m_fileSize += size;
    return true;
}

std::optional<RequestBody> BodySpool::finish()
{
    RequestBody body;
    if (!m_file) {
        body.bytes = std::exchange(m_memory, QByteArray());
        return body;
    }
    std::shared_ptr<QFile> file = std::exchange(m_file, nullptr);
    const qint64 size = std::exchange(m_fileSize, 0);
    if (!file->flush())
        return std::nullopt;
    // The parsers want the bytes in one piece: a mapping of the file, not a copy in memory.
    if (uchar *mapped = file->map(0, size, QFileDevice::MapPrivateOption)) {
        body.bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size));
    } else {
        qCWarning(lcServer).noquote() << "cannot map a request body, reading it:" << file->errorString();
        if (!file->seek(0))
            return std::nullopt;
        body.bytes = file->readAll();
        if (body.bytes.size() != size)
            return std::nullopt;
    }
    body.file = std::move(file);
    return body;
}

namespace {

ApiReply missing(const char *key)
{
    return errorReply(400, QStringLiteral("Не хватает поля «%1»").arg(QLatin1String(key)));
}

ApiReply wrongType(const char *key, const char *what)
{
    return errorReply(400, QStringLiteral("Поле «%1» должно быть %2")
                               .arg(QLatin1String(key), QString::fromUtf8(what)));
}

} // namespace

std::optional<Body> Body::parse(const QByteArray &bytes, ApiReply *fail)
{
    // A sign-in or a teacher's details are a few hundred bytes; a large body here would
    // only cost memory to read (Qt's reader takes several times its text).
    if (bytes.size() > kSmallBodyLimit) {
        *fail = errorReply(413, QStringLiteral("Слишком большой запрос"));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        *fail = errorReply(400, QStringLiteral("Тело запроса должно быть JSON-объектом"));
        return std::nullopt;
    }
    return Body(doc.object());
}

std::optional<QString> Body::text(const char *key, ApiReply *fail) const
{
    const auto it = m_object.constFind(QLatin1String(key));
    if (it == m_object.constEnd()) {
        *fail = missing(key);
        return std::nullopt;
    }
    if (!it->isString()) {
        *fail = wrongType(key, "строкой");
        return std::nullopt;
    }
    return it->toString();
}

std::optional<qint64> Body::integer(const char *key, ApiReply *fail) const
{
    const auto it = m_object.constFind(QLatin1String(key));
    if (it == m_object.constEnd()) {
        *fail = missing(key);
        return std::nullopt;
    }
    const double d = it->toDouble(std::nan(""));
    if (!it->isDouble() || !std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) {
        *fail = wrongType(key, "целым числом");
        return std::nullopt;
    }
    return qint64(d);
}

} // namespace kavri::server
