/*
 * Lets the program work on a JSON document from disk by answering the service's requests itself.
 * read() loads and checks the file, the DocumentFileTransport constructor prepares the document
 * and version replies once, and send() picks an answer by method and path. No network is used and
 * the file is not written.
 */
#include "host/app/documentfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

namespace documentfile {

// The error argument must point to a string, since each failure writes its text there; success
// leaves it untouched.
std::optional<json::Value> read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    json::ParseError parseError;
    std::optional<json::Value> value = json::parse(file.readAll(), &parseError);
    if (!value) {
        *error = QStringLiteral("%1 is not JSON: %2").arg(path, parseError.message);
        return std::nullopt;
    }
    // Text such as [] or 42 is valid JSON and gets this far, but has no members to look up, so it
    // is refused.
    if (!value->isObject()) {
        *error = QStringLiteral("%1 does not hold an account document").arg(path);
        return std::nullopt;
    }
    return value;
}

QString notSavedText()
{
    return QStringLiteral("Документ открыт из файла только для просмотра — изменения не сохраняются");
}

} // namespace documentfile

DocumentFileTransport::DocumentFileTransport(const json::Value &document)
    : m_document(json::stringify(document))
{
    // A document without a version is served as version 0.
    const json::Value *v = document.find(u"version");
    m_version = json::stringify(json::Value(json::Members{
        {QStringLiteral("version"), json::Value(v ? v->toInt(0) : 0)}}));
}

void DocumentFileTransport::send(const QByteArray &method, const QUrl &url, const service::Headers &,
                                 const QByteArray &, Done done)
{
    // Only the end of the path is compared, so the host, any prefix and the query do not matter.
    const QString path = url.path();
    // The final branch uses status 0 with an error text, which is no HTTP status and so cannot be
    // taken for a service's answer.
    service::Reply reply;
    if (method == "GET" && path.endsWith(QLatin1String("/api/v2/data"))) {
        // This is the text stored at construction, so loading again after a refused save returns
        // the document as it was opened.
        reply = {200, m_document, {}, {}};
    } else if (method == "GET" && path.endsWith(QLatin1String("/api/v2/version"))) {
        reply = {200, m_version, {}, {}};
    } else if (method == "POST" && path.endsWith(QLatin1String("/api/v2/data"))) {
        // A refusal: the session shows its text, then loads the file's document again.
        reply = {403,
                 json::stringify(json::Value(json::Members{
                     {QStringLiteral("error"), json::Value(documentfile::notSavedText())}})),
                 {}, {}};
    } else {
        // Sign-in, teachers, the room check: there is no service to ask.
        reply = {0, {}, QStringLiteral("Нет сервиса: документ открыт из файла"), {}};
    }
    // Never from inside send(): the caller may not be ready for its answer yet.
    QMetaObject::invokeMethod(QCoreApplication::instance(),
                              [done = std::move(done), reply = std::move(reply)] { done(reply); },
                              Qt::QueuedConnection);
}
