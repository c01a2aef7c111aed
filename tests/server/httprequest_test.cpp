// The request reader on its own: what it makes of good, pipelined and broken requests,
// whatever pieces the bytes arrive in; large bodies going to a file; gzip bodies.
#include "server/gzip.h"
#include "server/httprequest.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <optional>
#include <string>
#include <vector>

using namespace kavri::server;

namespace {

// A copy of what the tests compare, kept after the reader has moved on to the next request. saveId
// is optional so that a header sent with an empty value differs from one not sent.
struct Seen {
    std::string method, target, body;
    bool keepAlive = true;
    bool gzipReply = false;
    std::optional<std::string> saveId;
    bool operator==(const Seen &) const = default;
};

// Lets gtest print a mismatch readably. The body shows only as its size, so two values that differ
// just in body content print alike.
std::ostream &operator<<(std::ostream &os, const Seen &s)
{
    return os << s.method << ' ' << s.target << " body=" << s.body.size() << " keepAlive=" << s.keepAlive
              << " gzip=" << s.gzipReply << " saveId=" << s.saveId.value_or("(none)");
}

// Requests completed before a failure are kept beside it: a good request followed by garbage gives
// one entry and failure 400.
struct Outcome {
    std::vector<Seen> requests;
    int failure = 0;   // the status of the failure that ended reading, 0: none
};

// Feeds `input` in pieces of `piece` bytes (0: all at once).
Outcome readAll(const std::string &input, size_t piece, ReaderSettings settings = {})
{
    // One reader takes the whole input, so its state has to carry over from piece to piece and
    // from one pipelined request to the next.
    RequestReader reader(settings);
    Outcome out;
    size_t at = 0;
    while (at < input.size() && !out.failure) {
        // The last piece may be shorter: 10 bytes in pieces of 7 are fed as 7 and then 3.
        const size_t n = piece == 0 ? input.size() - at : std::min(piece, input.size() - at);
        const char *data = input.data() + at;
        qsizetype left = qsizetype(n);
        // Ending on left alone would miss a step other than More that is still waiting once the
        // piece is used up, so both are tested.
        while (left > 0 || reader.step() != RequestReader::Step::More) {
            // The reader may take fewer bytes than offered, for example when a request ends inside
            // the piece. The rest is offered again on the next round.
            const qsizetype used = reader.consume(data, left);
            data += used;
            left -= used;
            if (reader.step() == RequestReader::Step::Failed) {
                out.failure = reader.failure().status;
                EXPECT_FALSE(reader.failure().text.isEmpty());
                break;
            }
            // More means that the reader waits for the next piece. It must have taken all of this
            // one by then, because `at` moves on by the whole piece and leftover bytes would be
            // skipped.
            if (reader.step() != RequestReader::Step::Complete)
                break;
            // h refers to the reader's own head, so everything is copied out of it, and the body
            // taken, before next() readies the reader for another request.
            const RequestHead &h = reader.head();
            const RequestBody body = reader.takeBody();
            out.requests.push_back({std::string(h.method), std::string(h.target),
                                    body.bytes.toStdString(), h.keepAlive, h.acceptsGzip,
                                    h.saveIdSent ? std::optional<std::string>(h.saveId) : std::nullopt});
            reader.next();
        }
        at += n;
    }
    return out;
}

std::string gz(const std::string &s) { return gzip::compress(s.data(), qsizetype(s.size())).toStdString(); }

// One row of the table: the bytes sent, the requests expected out of them in order, and the status
// that ends reading, 0 when all of it is good.
struct Case {
    const char *name;
    std::string input;
    std::vector<Seen> requests;
    int failure;
};

class Reader : public ::testing::TestWithParam<Case> {};

TEST_P(Reader, SameOutcomeWhateverThePieces)
{
    const Case &c = GetParam();
    // Pieces of one byte put a break at every position, even between CR and LF or inside a gzip
    // header; 7 and 64 cut lines and bodies at uneven places.
    for (size_t piece : {size_t(0), size_t(1), size_t(7), size_t(64)}) {
        // Small limits let short inputs reach them: a declared length of 1001 is one over the body
        // limit, and the 2000-byte kHuge alone passes the head limit of 600.
        ReaderSettings settings;
        settings.bodyLimit = 1000;
        settings.headLimit = 600;
        const Outcome got = readAll(c.input, piece, settings);
        EXPECT_EQ(got.requests, c.requests) << "in pieces of " << piece;
        EXPECT_EQ(got.failure, c.failure) << "in pieces of " << piece;
    }
}

const std::string kGet = "GET /api/v2/version HTTP/1.1\r\nHost: h\r\nAuthorization: Bearer t\r\n\r\n";
const std::string kJson = R"({"login":"anna","password":"x"})";
// Content-Length is the size of the body as sent, so for a gzip body it is the packed size.
// `extra` holds whole header lines, each with its own CRLF.
std::string post(const std::string &body, const std::string &extra = "")
{
    return "POST /api/login HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}
// Takes one or more header lines without the final CRLF; the one that ends the last line and the
// blank line after it are added here.
std::string withHeader(const std::string &header)
{
    return "GET /x HTTP/1.1\r\n" + header + "\r\n\r\n";
}
// HTTP/1.1 keeps the connection open unless told otherwise, so keepAlive is true; kGet has no
// Accept-Encoding, so gzipReply is false.
const Seen kGetSeen{"GET", "/api/v2/version", "", true, false};
const Seen kPostSeen{"POST", "/api/login", kJson, true, false};

const std::string kHuge(2000, 'x');

// Several rows put kGet after the request under test. It is recognised only if the reader stopped
// exactly at the end of the previous request: with no_length_is_no_body, taking even one byte as
// body would spoil the second request. In good_request_then_a_broken_one the last kGet is not
// expected, since nothing is read after a failure.
std::vector<Case> cases()
{
    // The row for a length over the limit sends no body, so the 413 has to come from the header
    // alone. truncated_gzip declares the length of its 20 bytes, so the request is complete while
    // the stream inside is not. In gzip_bomb 100000 zeros pack to less than the limit of 1000, so
    // the limit has to hold for the inflated size too.
    return {
        {"get", kGet, {kGetSeen}, 0},
        {"post_with_body", post(kJson), {kPostSeen}, 0},
        {"pipelined_in_order", kGet + post(kJson) + kGet, {kGetSeen, kPostSeen, kGetSeen}, 0},
        {"blank_lines_before_a_request", "\r\n\r\n" + kGet, {kGetSeen}, 0},
        {"query_kept_in_the_target", "GET /api/v2/data?since=4 HTTP/1.1\r\n\r\n", {{"GET", "/api/v2/data?since=4", "", true, false}}, 0},
        {"head", "HEAD /offer.html HTTP/1.1\r\n\r\n", {{"HEAD", "/offer.html", "", true, false}}, 0},
        {"http10_closes", "GET / HTTP/1.0\r\n\r\n", {{"GET", "/", "", false, false}}, 0},
        {"http10_keep_alive_asked", "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", {{"GET", "/", "", true, false}}, 0},
        {"http11_close_asked", "GET / HTTP/1.1\r\nConnection: upgrade, close\r\n\r\n", {{"GET", "/", "", false, false}}, 0},
        {"no_length_is_no_body", "POST /api/login HTTP/1.1\r\n\r\n" + kGet, {{"POST", "/api/login", "", true, false}, kGetSeen}, 0},
        {"repeated_equal_lengths", post(kJson, "Content-Length: " + std::to_string(kJson.size()) + "\r\n"), {kPostSeen}, 0},
        {"length_list_of_one_value", "POST /api/login HTTP/1.1\r\nContent-Length: 2, 2\r\n\r\n{}", {{"POST", "/api/login", "{}", true, false}}, 0},
        {"different_lengths", post(kJson, "Content-Length: 3\r\n"), {}, 400},
        {"length_not_a_number", "POST /a HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n", {}, 400},
        {"length_negative", "POST /a HTTP/1.1\r\nContent-Length: -1\r\n\r\n", {}, 400},
        {"length_empty", "POST /a HTTP/1.1\r\nContent-Length: \r\n\r\n", {}, 400},
        {"length_overflows", "POST /a HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", {}, 400},
        {"length_over_the_limit_fails_before_the_body", "POST /a HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", {}, 413},
        {"body_at_the_limit", post(std::string(1000, ' ')), {{"POST", "/api/login", std::string(1000, ' '), true, false}}, 0},
        {"chunked_refused", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", {}, 501},
        {"chunked_and_length_refused", "POST /a HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\nhello", {}, 501},
        {"headers_over_the_cap", "GET / HTTP/1.1\r\nX-Pad: " + kHuge + "\r\n\r\n", {}, 431},
        {"endless_head_is_cut_off", "GET / HTTP/1.1\r\nX-Pad: " + kHuge, {}, 431},
        {"good_request_then_a_broken_one", kGet + "GARBAGE\r\n\r\n" + kGet, {kGetSeen}, 400},
        {"folded_header", "GET / HTTP/1.1\r\nX-A: 1\r\n  continued\r\n\r\n", {}, 400},
        {"space_before_colon", "GET / HTTP/1.1\r\nContent-Length : 0\r\n\r\n", {}, 400},
        {"control_character_in_a_value", "GET / HTTP/1.1\r\nX-A: a\x01" "b\r\n\r\n", {}, 400},
        {"bare_lf_inside_a_header", "GET / HTTP/1.1\r\nX-A: a\nb\r\n\r\n", {}, 400},
        {"two_spaces_in_the_request_line", "GET  / HTTP/1.1\r\n\r\n", {}, 400},
        {"no_version", "GET /\r\n\r\n", {}, 400},
        {"version_2", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", {}, 505},
        {"version_garbled", "GET / HTTP/1.1x\r\n\r\n", {}, 400},
        {"accept_gzip", withHeader("Accept-Encoding: deflate, gzip"), {{"GET", "/x", "", true, true}}, 0},
        {"accept_gzip_weighted", withHeader("Accept-Encoding: gzip;q=0.5"), {{"GET", "/x", "", true, true}}, 0},
        {"accept_gzip_refused", withHeader("Accept-Encoding: gzip;q=0, identity"), {{"GET", "/x", "", true, false}}, 0},
        {"accept_anything", withHeader("Accept-Encoding: *"), {{"GET", "/x", "", true, true}}, 0},
        {"accept_anything_but_gzip", withHeader("Accept-Encoding: gzip;q=0.000, *"), {{"GET", "/x", "", true, false}}, 0},
        {"accept_identity_only", withHeader("Accept-Encoding: identity"), {{"GET", "/x", "", true, false}}, 0},
        {"gzip_body_inflated", post(gz(kJson), "Content-Encoding: gzip\r\n") + kGet, {kPostSeen, kGetSeen}, 0},
        {"two_gzip_members_are_one_body", post(gz("{\"login\":\"anna\",") + gz("\"password\":\"x\"}"), "Content-Encoding: gzip\r\n"), {kPostSeen}, 0},
        {"identity_encoding", post(kJson, "Content-Encoding: identity\r\n"), {kPostSeen}, 0},
        {"corrupt_gzip", post("not gzip at all", "Content-Encoding: gzip\r\n"), {}, 400},
        {"truncated_gzip", post(gz(kJson).substr(0, 20), "Content-Encoding: gzip\r\n"), {}, 400},
        {"gzip_with_trailing_bytes", post(gz(kJson) + "xx", "Content-Encoding: gzip\r\n"), {}, 400},
        {"empty_gzip_body", post("", "Content-Encoding: gzip\r\n"), {}, 400},
        {"gzip_bomb", post(gz(std::string(100000, '0')), "Content-Encoding: gzip\r\n"), {}, 413},
        {"other_encoding", post(kJson, "Content-Encoding: br\r\n"), {}, 415},
        {"save_id", withHeader("x-kavri-save-id: 0123abcd"), {{"GET", "/x", "", true, false, "0123abcd"}}, 0},
        {"save_id_empty_is_sent", withHeader("X-Kavri-Save-Id:  "), {{"GET", "/x", "", true, false, ""}}, 0},
        {"save_id_repeated_is_one_list", withHeader("X-Kavri-Save-Id: a\r\nX-Kavri-Save-Id: b\r\nX-Kavri-Save-Id: c"),
         {{"GET", "/x", "", true, false, "a, b, c"}}, 0},
        {"save_id_is_per_request", withHeader("X-Kavri-Save-Id: a\r\nX-Kavri-Save-Id: b") + kGet,
         {{"GET", "/x", "", true, false, "a, b"}, kGetSeen}, 0},
    };
}

// The case names become test names, for which gtest allows only letters, digits and underscores,
// without repeats.
INSTANTIATE_TEST_SUITE_P(Requests, Reader, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Files in the folder, named or not (Linux makes QTemporaryFile's without a name, which
// only an open descriptor shows).
size_t filesIn(const QTemporaryDir &dir)
{
    // An open file without a name still appears as a link in /proc/self/fd, with a target under
    // the folder it was made in.
    size_t open = 0;
    // The target of such a link no longer exists under that path, and QDir lists broken links only
    // with the System filter.
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        if (fd.symLinkTarget().startsWith(dir.path() + u'/'))
            ++open;
    // A file that has a name and is also open shows up in both counts, so the larger is taken
    // instead of the sum.
    return std::max(open, size_t(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size()));
}

// A 20 MB body never sits in memory while it arrives: past 1 MiB it goes to a file in the
// spool folder, which goes once the body is released.
TEST(ReaderSpool, LargeBodyGoesToATemporaryFileWhileItArrives)
{
    QTemporaryDir dir;
    ReaderSettings settings;
    // Only the folder is set; the size at which spooling starts and the body limit stay at their
    // defaults, so those have to allow a body of 20 MiB.
    settings.spoolFolder = dir.path();
    RequestReader reader(settings);
    const qsizetype size = 20 * 1024 * 1024;
    const std::string head = "POST /api/v2/data HTTP/1.1\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
    ASSERT_EQ(reader.consume(head.data(), qsizetype(head.size())), qsizetype(head.size()));

    std::string chunk(64 * 1024, '\0');
    for (qsizetype sent = 0; sent < size; sent += qsizetype(chunk.size())) {
        // Each chunk is filled with one letter by its index: chunk 0 is 'a', chunk 25 'z', chunk
        // 26 'a' again.
        std::fill(chunk.begin(), chunk.end(), char('a' + (sent / qsizetype(chunk.size())) % 26));
        ASSERT_EQ(reader.consume(chunk.data(), qsizetype(chunk.size())), qsizetype(chunk.size()));
        // Half of the size is 160 chunks of 64 KiB exactly, so this is true once. With a chunk
        // size that doesn't divide the half evenly, the checks inside would be skipped without a
        // word.
        if (sent == size / 2) {
            EXPECT_TRUE(reader.spooling());
            EXPECT_EQ(filesIn(dir), 1u);
            EXPECT_EQ(reader.step(), RequestReader::Step::More);
        }
    }
    ASSERT_EQ(reader.step(), RequestReader::Step::Complete);
    // The body is used after next(), so it has to keep its file by itself, apart from the reader.
    RequestBody body = reader.takeBody();
    reader.next();
    EXPECT_TRUE(body.inFile());
    ASSERT_EQ(body.bytes.size(), size);
    EXPECT_EQ(body.bytes.at(0), 'a');
    // There are 320 chunks, the last has index 319, and 319 % 26 is 7, so the body ends in 'h'.
    EXPECT_EQ(body.bytes.at(size - 1), char('a' + (size / qsizetype(chunk.size()) - 1) % 26));
    // Assigning an empty body releases the old one, and its file has to go with it.
    body = RequestBody();
    EXPECT_EQ(filesIn(dir), 0u) << "the spooled file outlived its body";

    // A small body stays in memory.
    const std::string small = "POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}";
    // The same reader takes the small request, so nothing of the spooled one may linger in it.
    reader.consume(small.data(), qsizetype(small.size()));
    ASSERT_EQ(reader.step(), RequestReader::Step::Complete);
    EXPECT_FALSE(reader.takeBody().inFile());
}

// A gzip body of unknown inflated size starts in memory and moves to a file once large;
// a bomb stops at the limit, not at the end of its output.
TEST(ReaderSpool, InflatedBodyMovesToAFileAndABombStopsAtTheLimit)
{
    QTemporaryDir dir;
    ReaderSettings settings;
    settings.spoolFolder = dir.path();
    // The text of about 3 MiB passes the 64 KiB spool threshold but stays under the 4 MiB body
    // limit.
    settings.spoolAbove = 64 * 1024;
    settings.bodyLimit = 4 * 1024 * 1024;
    std::string text;
    // The multiplication scatters the name numbers (0, 7919, 5831, ...), so the records differ in
    // more than a running count.
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"Ученик " + std::to_string(i * 7919 % 10007) + "\"},";
    const std::string packed = gz(text);
    const std::string request = post(packed, "Content-Encoding: gzip\r\n");
    RequestReader reader(settings);
    reader.consume(request.data(), qsizetype(request.size()));
    ASSERT_EQ(reader.step(), RequestReader::Step::Complete);
    const RequestBody body = reader.takeBody();
    EXPECT_TRUE(body.inFile());
    EXPECT_EQ(body.bytes.toStdString(), text);

    reader.next();
    // 64 MiB of zeros pack far below the 4 MiB limit, so the declared length is acceptable and the
    // 413 can come only from inflating.
    const std::string bomb = post(gz(std::string(64 * 1024 * 1024, '\0')), "Content-Encoding: gzip\r\n");
    reader.consume(bomb.data(), qsizetype(bomb.size()));
    ASSERT_EQ(reader.step(), RequestReader::Step::Failed);
    EXPECT_EQ(reader.failure().status, 413);
}

// No room for the body's file (a folder that is not there; a disk that fills while the
// body arrives, made here by a cap on the size of the files this process writes) passes:
// the client is told to try again (503), never given a body cut short.
struct NoRoom {
    const char *name;
    bool missingFolder;
    // In bytes; RLIM_INFINITY asks for no cap beyond the hard limit.
    rlim_t fileSizeCap;
};

class ReaderNoRoom : public ::testing::TestWithParam<NoRoom> {};

TEST_P(ReaderNoRoom, IsUnavailableForNow)
{
    const NoRoom &c = GetParam();
    QTemporaryDir dir;
    ReaderSettings settings;
    settings.spoolFolder = c.missingFolder ? QStringLiteral("/nonexistent/kavri-spool") : dir.path();
    // The threshold of 1 KiB sends the 256 KiB body to a file in both cases.
    settings.spoolAbove = 1024;
    const std::string request = post(std::string(256 * 1024, ' '));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);   // the write fails instead of ending the process
    rlimit capped = old;
    // A soft limit may not exceed the hard one, or setrlimit fails. RLIM_INFINITY is therefore
    // brought down to the hard limit where that is lower.
    capped.rlim_cur = std::min(c.fileSizeCap, old.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    RequestReader reader(settings);
    // Up to 64 pieces of 4 KiB are fed, ending as soon as the reader stops asking for more. With
    // the 64 KiB cap the file's first part still fits, so the failure comes in the middle of the
    // body.
    for (size_t at = 0; at < request.size() && reader.step() == RequestReader::Step::More; at += 4096)
        reader.consume(request.data() + at, qsizetype(std::min<size_t>(4096, request.size() - at)));
    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // cap on for the tests that follow. The signal handler comes back after the limit, so no write
    // can meet the cap with the old handler.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(reader.step(), RequestReader::Step::Failed);
    EXPECT_EQ(reader.failure().status, 503);
}

INSTANTIATE_TEST_SUITE_P(Spool, ReaderNoRoom,
                         ::testing::Values(NoRoom{"missing_folder", true, RLIM_INFINITY},
                                           NoRoom{"disk_fills", false, 64 * 1024}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
