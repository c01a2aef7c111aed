/*
 * Turns bytes that arrive in pieces of whatever size into one request at a time: a head, then an
 * optional body of declared length. consume() feeds consumeHead() until a blank line ends the
 * head; parseHead() then fills m_head with views into m_headBytes, and startBody() either
 * completes at once or opens the spool. Body bytes go through consumeBody() to m_spool, by way of
 * m_inflater when compressed, until m_bodyLeft is zero. m_step gives the caller the outcome and
 * m_phase picks the parser; once m_step leaves More, consume() takes nothing until next() resets
 * both.
 */
#include "server/httprequest.h"

#include <charconv>

namespace kavri::server {

namespace {

const QString kBadRequest = QStringLiteral("Некорректный HTTP-запрос");
// A body that cannot be kept (the temporary folder's disk is full) passes: the client
// sends it again later.
const QString kNoRoom = QStringLiteral("Сервис временно недоступен, попробуйте через минуту");

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

// An empty name is no token, so a header line that starts with its colon is refused in
// parseHead().
bool isToken(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// Only a is lowered, so b has to be given in lower case: same(x, "Gzip") is false for every x.
bool same(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != b[i])
            return false;
    return true;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Calls f(item) for each comma-separated item, trimmed, empty ones skipped.
template <class F>
void forEachItem(std::string_view list, F &&f)
{
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view item = trim(list.substr(0, comma));
        if (!item.empty())
            f(item);
        // Without this break npos + 1 would wrap to 0, remove_prefix() would drop nothing and the
        // last item would be handed out forever.
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
}

// "gzip", "gzip;q=0.5", "*": yes; "gzip;q=0" or "*;q=0" with no gzip: no.
bool acceptsGzip(std::string_view header)
{
    int gzip = -1, any = -1;   // -1: not named, 0: refused, 1: accepted
    forEachItem(header, [&](std::string_view item) {
        const size_t semi = item.find(';');
        const std::string_view coding = trim(item.substr(0, semi));
        bool zero = false;
        if (semi != std::string_view::npos) {
            std::string_view params = trim(item.substr(semi + 1));
            if (params.size() >= 2 && lower(params[0]) == 'q' && params[1] == '=') {
                const std::string_view q = trim(params.substr(2));
                // Zero is recognised by its characters, with no number conversion: "0" and "0.000"
                // hold only zeros and dots, "0.5" does not. An empty q counts as accepted.
                zero = !q.empty() && q.find_first_not_of("0.") == std::string_view::npos;
            }
        }
        if (same(coding, "gzip") || same(coding, "x-gzip"))
            gzip = zero ? 0 : 1;
        else if (coding == "*")
            any = zero ? 0 : 1;
    });
    // A named gzip outranks the wildcard whatever their order: "gzip;q=0, *" gives gzip 0 and any
    // 1, so the answer is no.
    return gzip == 1 || (gzip == -1 && any == 1);
}

} // namespace

// The spool is built from m_settings because the parameter has been moved from by then; this needs
// m_settings declared before m_spool in the class.
RequestReader::RequestReader(ReaderSettings settings)
    : m_settings(std::move(settings)), m_spool(m_settings.spoolFolder, m_settings.spoolAbove)
{
    m_headBytes.reserve(1024);
}

RequestReader::~RequestReader() = default;

void RequestReader::next()
{
    m_step = Step::More;
    m_phase = Phase::Head;
    m_headRead = false;
    m_headBytes.clear();
    m_scanned = 0;
    // The old head's views pointed into m_headBytes, cleared above, so they have to go with it.
    // m_saveIdJoined can stay: it is read only through m_head.saveId.
    m_head = RequestHead();
    m_bodyLeft = 0;
    m_inflater.reset();
    m_body = RequestBody();
}

// m_phase stays as it was, so readingBody() can still be true after a body failure; m_step alone
// stops consume().
void RequestReader::fail(int status, const QString &text)
{
    m_step = Step::Failed;
    m_failure = ReadFailure{status, text};
}

void RequestReader::complete()
{
    m_phase = Phase::Done;
    m_step = Step::Complete;
}

qsizetype RequestReader::consume(const char *data, qsizetype size)
{
    qsizetype used = 0;
    if (m_step == Step::More && m_phase == Phase::Head)
        used += consumeHead(data, size);
    // A second test and not an else, since one buffer may hold the end of the head and the start
    // of the body: with a 100-byte head in 120 bytes, the body reader gets the last 20.
    if (m_step == Step::More && m_phase == Phase::Body)
        used += consumeBody(data + used, size - used);
    return used;
}

qsizetype RequestReader::consumeHead(const char *data, qsizetype size)
{
    // Empty lines before a request line are skipped (some clients end a body with one).
    qsizetype skipped = 0;
    // Only before the first kept byte: later line breaks belong to the head. Skipped bytes count
    // as used but not towards the cap.
    if (m_headBytes.empty()) {
        while (skipped < size && (data[skipped] == '\r' || data[skipped] == '\n'))
            ++skipped;
        data += skipped;
        size -= skipped;
    }
    // Never more than the cap (and the end marker) is kept.
    const qsizetype room = m_settings.headLimit + 4 - qsizetype(m_headBytes.size());
    const qsizetype take = std::min(size, room);
    const size_t before = m_headBytes.size();
    m_headBytes.append(data, size_t(take));
    // The end marker may be split between calls, so the search restarts three bytes back: with 50
    // bytes scanned and "\r\n\r" at their end, it starts at 47 and finds the marker once "\n"
    // arrives.
    const size_t end = m_headBytes.find("\r\n\r\n", size_t(std::max<qsizetype>(0, m_scanned - 3)));
    if (end == std::string::npos) {
        m_scanned = qsizetype(m_headBytes.size());
        if (qsizetype(m_headBytes.size()) > m_settings.headLimit)
            fail(431, QStringLiteral("Слишком длинные заголовки запроса"));
        return skipped + take;
    }
    const size_t headEnd = end + 4;
    // Counts only this call's bytes: with 90 kept before and the head ending at 102, 12 were used.
    const qsizetype used = qsizetype(headEnd - before);
    // Drops body bytes that were appended along with the head; they are not counted as used, so
    // consumeBody() gets them again. This comes before parsing because the views made there need
    // the string left alone until next().
    m_headBytes.resize(headEnd);
    if (parseHead(std::string_view(m_headBytes).substr(0, end)))
        startBody();
    return skipped + used;
}

// On false, fail() has already recorded the answer and m_head may be partly filled; m_headRead is
// set only at the very end.
bool RequestReader::parseHead(std::string_view text)
{
    // The request line: METHOD SP target SP HTTP/1.x, nothing more, nothing less.
    const size_t lineEnd = std::min(text.find("\r\n"), text.size());
    const std::string_view line = text.substr(0, lineEnd);
    const size_t sp1 = line.find(' ');
    // With no first space the second is npos too, so the one test below covers both.
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
        fail(400, kBadRequest);
        return false;
    }
    m_head.method = line.substr(0, sp1);
    m_head.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!isToken(m_head.method) || m_head.target.empty()) {
        fail(400, kBadRequest);
        return false;
    }
    // The cast lets bytes from 0x80 up pass; as negative chars they would compare below the space
    // and be refused.
    for (char c : m_head.target)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            fail(400, kBadRequest);
            return false;
        }
    // The size test comes first so that indexes 5 to 7 exist. A malformed version gets 400 here
    // ("HTTP/1.10" has nine characters), a well-formed but unsupported one such as "HTTP/2.0" gets
    // 505 below.
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.'
        || version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9') {
        fail(400, kBadRequest);
        return false;
    }
    if (version[5] != '1' || (version[7] != '0' && version[7] != '1')) {
        fail(505, QStringLiteral("Версия HTTP не поддерживается"));
        return false;
    }
    m_head.minorVersion = version[7] - '0';

    bool close = false, keepAlive = false, lengthSeen = false;
    std::string_view encoding;
    std::string_view rest = lineEnd < text.size() ? text.substr(lineEnd + 2) : std::string_view();
    while (!rest.empty()) {
        const size_t end = std::min(rest.find("\r\n"), rest.size());
        const std::string_view field = rest.substr(0, end);
        rest = end < rest.size() ? rest.substr(end + 2) : std::string_view();
        // No folded lines, no space before the colon, no bare CR, LF or NUL.
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos || !isToken(field.substr(0, colon))) {
            fail(400, kBadRequest);
            return false;
        }
        const std::string_view name = field.substr(0, colon);
        const std::string_view value = trim(field.substr(colon + 1));
        for (char c : value)
            if ((static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f) {
                fail(400, kBadRequest);
                return false;
            }
        if (same(name, "content-length")) {
            // A list of one value repeated is one value; anything else leaves the body's
            // end in doubt.
            qint64 length = -1;
            bool valid = !value.empty();
            forEachItem(value, [&](std::string_view item) {
                qint64 n = -1;
                const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), n);
                if (ec != std::errc() || ptr != item.data() + item.size() || n < 0)
                    valid = false;
                else if (length >= 0 && n != length)
                    valid = false;
                else
                    length = n;
            });
            // "5, 5" gives 5, while "5, 6", "+5", "-1" and a number too big for qint64 are
            // refused. A value of commas alone has no items and leaves length at -1. lengthSeen is
            // needed because contentLength is 0 by default, which is also a legal value.
            if (!valid || length < 0 || (lengthSeen && length != m_head.contentLength)) {
                fail(400, QStringLiteral("Некорректная длина тела запроса"));
                return false;
            }
            lengthSeen = true;
            m_head.contentLength = length;
        } else if (same(name, "transfer-encoding")) {
            // Refused, not ignored: without knowing the chunks, their bytes would be taken for the
            // next request.
            fail(501, QStringLiteral("Тело запроса частями не поддерживается: укажите Content-Length"));
            return false;
        } else if (same(name, "connection")) {
            // Both flags gather over repeated fields; which one wins is settled after the loop.
            forEachItem(value, [&](std::string_view item) {
                close = close || same(item, "close");
                keepAlive = keepAlive || same(item, "keep-alive");
            });
        } else if (same(name, "content-encoding")) {
            if (!encoding.empty()) {
                fail(415, QStringLiteral("Неподдерживаемое сжатие тела запроса"));
                return false;
            }
            encoding = value;
        } else if (same(name, "accept-encoding")) {
            m_head.acceptsGzip = acceptsGzip(value);
        } else if (same(name, "authorization")) {
            // The first non-empty value stays; a later field does not replace it.
            if (m_head.authorization.empty())
                m_head.authorization = value;
        } else if (same(name, "x-forwarded-for")) {
            m_head.forwardedFor = value;
        } else if (same(name, "x-kavri-save-id")) {
            // A repeated field is one list (as HTTP combines them), which is no save id:
            // the service refuses it rather than pick one.
            if (m_head.saveIdSent) {
                // From the third field on, saveId already points into m_saveIdJoined, so the new
                // text has to be built whole in a temporary before it is assigned.
                m_saveIdJoined = std::string(m_head.saveId) + ", " + std::string(value);
                m_head.saveId = m_saveIdJoined;
            } else {
                m_head.saveId = value;
            }
            m_head.saveIdSent = true;
        } else if (same(name, "expect")) {
            m_head.expectsContinue = same(value, "100-continue");
        }
    }
    if (same(encoding, "gzip") || same(encoding, "x-gzip")) {
        m_head.gzipBody = true;
    } else if (!encoding.empty() && !same(encoding, "identity")) {
        fail(415, QStringLiteral("Неподдерживаемое сжатие тела запроса"));
        return false;
    }
    // HTTP/1.1 stays open unless told to close, HTTP/1.0 closes unless keep-alive was asked for,
    // and close beats keep-alive when both came.
    m_head.keepAlive = !close && (m_head.minorVersion == 1 || keepAlive);
    // Settled after the loop because Content-Length may follow Expect in the head.
    m_head.expectsContinue = m_head.expectsContinue && m_head.minorVersion == 1 && m_head.contentLength > 0;
    m_headRead = true;
    return true;
}

bool RequestReader::startBody()
{
    // Checks the declared length before any spool is opened. For a gzip body this is the
    // compressed size; the inflater gets the same limit for its output.
    if (m_head.contentLength > m_settings.bodyLimit) {
        fail(413, QStringLiteral("Слишком большой запрос"));
        return false;
    }
    if (m_head.contentLength == 0) {
        // Even empty content takes some bytes as gzip, so a gzip body of length 0 cannot be whole.
        if (m_head.gzipBody) {
            fail(400, QStringLiteral("Повреждённое сжатое тело запроса"));
            return false;
        }
        complete();
        return true;
    }
    // Content-Length counts compressed bytes, so the size to be stored is unknown for a gzip body
    // and -1 is passed instead.
    if (!m_spool.start(m_head.gzipBody ? -1 : m_head.contentLength)) {
        fail(503, kNoRoom);
        return false;
    }
    if (m_head.gzipBody)
        m_inflater = std::make_unique<gzip::Inflater>(m_settings.bodyLimit);
    m_bodyLeft = m_head.contentLength;
    m_phase = Phase::Body;
    return true;
}

qsizetype RequestReader::consumeBody(const char *data, qsizetype size)
{
    // Bytes past m_bodyLeft belong to the next request and are left to the caller.
    const qsizetype take = qsizetype(std::min<qint64>(size, m_bodyLeft));
    if (take > 0) {
        bool stored = true;
        if (m_inflater) {
            const auto result = m_inflater->feed(data, take, [this, &stored](const char *d, qsizetype n) {
                stored = m_spool.append(d, n);
                return stored;
            });
            if (result == gzip::Inflater::Result::TooLarge) {
                fail(413, QStringLiteral("Слишком большой запрос"));
                return take;
            }
            // The data is blamed only while stored is true. If the spool refused the bytes,
            // control goes on to the 503 below, which invites the client to retry.
            if (result == gzip::Inflater::Result::Corrupt && stored) {
                fail(400, QStringLiteral("Повреждённое сжатое тело запроса"));
                return take;
            }
        } else {
            stored = m_spool.append(data, take);
        }
        if (!stored) {
            fail(503, kNoRoom);
            return take;
        }
        m_bodyLeft -= take;
    }
    if (m_bodyLeft > 0)
        return take;
    // Every declared byte has arrived but the gzip stream has not ended: it was cut short.
    if (m_inflater && !m_inflater->complete()) {
        fail(400, QStringLiteral("Повреждённое сжатое тело запроса"));
        return take;
    }
    auto body = m_spool.finish();
    if (!body) {
        fail(503, kNoRoom);
        return take;
    }
    m_body = std::move(*body);
    m_inflater.reset();
    // Comes last, so that Step::Complete is not seen before m_body holds the body.
    complete();
    return take;
}

} // namespace kavri::server
