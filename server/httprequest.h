#pragma once
// A strict reader of HTTP/1.1 requests from a byte stream, without sockets: the request line,
// the headers (with a cap on their size), and a body framed by Content-Length only. Bodies
// are collected in a BodySpool (memory when small, a temporary file when large) and inflated
// as they arrive when sent with Content-Encoding: gzip. Whatever it cannot read is a failure
// with the status to answer, after which the connection must close: its framing is lost.
//
//   RequestReader reader(settings);
//   while (size > 0) {
//       const qsizetype used = reader.consume(data, size);
//       data += used, size -= used;
//       if (reader.step() == RequestReader::Step::Complete) { serve(reader.head(), reader.takeBody()); reader.next(); }
//       else if (reader.step() == RequestReader::Step::Failed) { answer(reader.failure()); close(); }
//   }

#include "server/body.h"
#include "server/gzip.h"

#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace kavri::server {

struct ReaderSettings {
    qint64 bodyLimit = 256LL * 1024 * 1024;   // also the cap on an inflated body
    qint64 spoolAbove = 1024 * 1024;          // larger bodies go to a file
    QString spoolFolder;                      // where those files are made
    qsizetype headLimit = 64 * 1024;          // request line and headers together
};

// What the service reads of a request's head. The views point into the reader and last
// until next().
struct RequestHead {
    std::string_view method;
    std::string_view target;          // as sent: path and query
    std::string_view authorization;
    std::string_view forwardedFor;    // the last X-Forwarded-For header
    std::string_view saveId;          // X-Kavri-Save-Id, repeated ones joined by ", "
    bool saveIdSent = false;
    int minorVersion = 1;             // HTTP/1.0 or HTTP/1.1
    bool keepAlive = true;            // false: close after the answer
    bool acceptsGzip = false;         // Accept-Encoding allows gzip
    bool gzipBody = false;            // the body came with Content-Encoding: gzip
    bool expectsContinue = false;     // Expect: 100-continue with a body to come
    qint64 contentLength = 0;         // as sent (compressed, for a gzip body)
};

struct ReadFailure {
    int status = 400;
    QString text;
};

class RequestReader {
public:
    enum class Step { More, Complete, Failed };

    explicit RequestReader(ReaderSettings settings);
    ~RequestReader();

    // Reads what it can of data[0, size) and returns how many bytes it used: all of them
    // unless a request completed (the rest belongs to the next one) or reading failed.
    qsizetype consume(const char *data, qsizetype size);
    Step step() const { return m_step; }
    // True once the head is read and its body is still to come.
    bool readingBody() const { return m_phase == Phase::Body; }
    bool spooling() const { return m_spool.spooling(); }
    // True once a whole head has been read and found sound (also when its body then fails).
    bool headRead() const { return m_headRead; }

    const RequestHead &head() const { return m_head; }
    // After Complete: the body (empty when none was sent).
    RequestBody takeBody() { return std::move(m_body); }
    const ReadFailure &failure() const { return m_failure; }
    // After Complete: ready for the next request on the same connection.
    void next();

private:
    enum class Phase { Head, Body, Done };
    qsizetype consumeHead(const char *data, qsizetype size);
    qsizetype consumeBody(const char *data, qsizetype size);
    bool parseHead(std::string_view text);
    bool startBody();
    void fail(int status, const QString &text);
    void complete();

    ReaderSettings m_settings;
    Step m_step = Step::More;
    Phase m_phase = Phase::Head;
    bool m_headRead = false;
    std::string m_headBytes;
    qsizetype m_scanned = 0;        // of m_headBytes, known to hold no end of head
    RequestHead m_head;
    std::string m_saveIdJoined;     // what m_head.saveId shows when the field came twice
    qint64 m_bodyLeft = 0;
    BodySpool m_spool;
    std::unique_ptr<gzip::Inflater> m_inflater;
    RequestBody m_body;
    ReadFailure m_failure;
};

} // namespace kavri::server
