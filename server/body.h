#pragma once
// Request bodies: where they are kept while they arrive (memory when small, an owner-only
// temporary file when large), and reading the small ones (sign-in, teachers, conflict
// check) as a JSON object whose required members have the right types, or the 400 answer
// that says what is wrong.

#include "server/api.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

class QFile;

namespace kavri::server {

// A request body once it has arrived: `bytes` are in memory, or a read-only view of the
// temporary file it was written to, which lives (and stays mapped) as long as any copy.
struct RequestBody {
    QByteArray bytes;
    std::shared_ptr<QFile> file;

    bool inFile() const { return file != nullptr; }
};

// Collects a body: in memory up to `spoolAbove` bytes, past that in a temporary file in
// `folder` (created owner-only, removed when the last RequestBody using it goes), so a
// body of hundreds of megabytes costs no memory while it arrives.
class BodySpool {
public:
    BodySpool(QString folder, qint64 spoolAbove);
    ~BodySpool();
    BodySpool(const BodySpool &) = delete;
    BodySpool &operator=(const BodySpool &) = delete;

    // Starts a body of `expected` bytes (-1: not known, e.g. while it is inflated).
    // False when a file is needed and cannot be made.
    bool start(qint64 expected);
    // False when the file cannot be written (a full disk).
    bool append(const char *data, qsizetype size);
    // The body so far, and the spool ready for the next one. nullopt when the file cannot
    // be read back.
    std::optional<RequestBody> finish();
    bool spooling() const { return m_file != nullptr; }
    qint64 size() const;

private:
    bool spill();

    QString m_folder;
    qint64 m_spoolAbove;
    QByteArray m_memory;
    std::shared_ptr<QFile> m_file;
    qint64 m_fileSize = 0;
};

class Body {
public:
    static constexpr qsizetype kSmallBodyLimit = 1024 * 1024;

    // nullopt with *fail set when the body is not a JSON object.
    static std::optional<Body> parse(const QByteArray &bytes, ApiReply *fail);

    std::optional<QString> text(const char *key, ApiReply *fail) const;
    // Numbers must be whole: 3.5 is refused like a text would be.
    std::optional<qint64> integer(const char *key, ApiReply *fail) const;

private:
    explicit Body(QJsonObject o) : m_object(std::move(o)) {}
    QJsonObject m_object;
};

} // namespace kavri::server
