// Request shapes and reply outcomes of ServiceClient, over the scripted transport.

#include "service/client/faketransport.h"
#include "service/client/serviceclient.h"
#include "service/json/sharedtrees.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

using namespace service;

namespace {

// Drives ServiceClient through a FakeTransport that records what is sent and replies when the test
// calls answer. The shape tests make a call and inspect the recorded request; the outcome tests go
// on to feed a scripted reply and check the result handed to the callback. The callback has run by
// the time answer returns, so results can be read straight afterwards. The last group first lets
// the client learn the service's announced features from one reply, then checks how the following
// save is encoded.
const QString kToken = QStringLiteral("tok-123");

struct Shape {
    const char *name;
    // The call is stored as a function so that one test body can drive requests with quite
    // different parameters. Callbacks are empty because no reply is given.
    std::function<void(ServiceClient &)> call;
    QByteArray method;
    QString path;
    // True for requests that carry the token as a Bearer header. Login, registration and the two
    // password requests are made before there is a token, so for them the header must be absent.
    bool bearer;
    QByteArray body;   // compact JSON text, or empty for no body
};

class RequestShape : public ::testing::TestWithParam<Shape> {};

TEST_P(RequestShape, MethodPathHeadersAndBody)
{
    const Shape &s = GetParam();
    FakeTransport t;
    // The base address ends in a slash while the expected paths start with one, so this also
    // checks that joining them doesn't double the slash.
    ServiceClient c(&t, QUrl(QStringLiteral("https://crm.example.org/")));
    s.call(c);
    // Fatal, since first() below needs an element. It also catches a call that sends more than one
    // request.
    ASSERT_EQ(t.sent.size(), 1);
    const SentRequest &r = t.sent.first();
    EXPECT_EQ(r.method, s.method);
    EXPECT_EQ(r.url.toString(), QStringLiteral("https://crm.example.org") + s.path);
    if (s.bearer)
        EXPECT_EQ(r.header("Authorization").value_or("<none>"), "Bearer tok-123");
    else
        EXPECT_FALSE(r.header("Authorization").has_value());
    // A request without a body must not declare a content type either. Logout belongs to the other
    // branch: its body is an empty JSON object, not an empty text.
    if (s.body.isEmpty()) {
        EXPECT_TRUE(r.body.isEmpty());
        EXPECT_FALSE(r.header("Content-Type").has_value());
    } else {
        EXPECT_EQ(r.body, s.body);
        EXPECT_EQ(r.header("Content-Type").value_or("<none>"), "application/json");
    }
}

// The member x_unknown stands for data this client has no knowledge of; it must reach the service
// unchanged. Version 7 lets the save cases check where the version outside the document comes
// from.
const json::Value kDoc = json::Value::object(
    {{QStringLiteral("students"), json::Value::array()},
     {QStringLiteral("x_unknown"), json::Value("keep")},
     {QStringLiteral("version"), json::Value(7)}});

// A save wraps the document in data and repeats its version beside it, 7 for kDoc. Texts go out as
// given: the spaces around the login and a password made of four spaces are not trimmed. Bodies
// are compared as exact text, so the order of members counts too.
INSTANTIATE_TEST_SUITE_P(
    AllRequests, RequestShape,
    ::testing::Values(
        Shape{"load", [](ServiceClient &c) { c.loadDocument(kToken, [](LoadResult) {}); },
              "GET", "/api/v2/data", true, {}},
        Shape{"save", [](ServiceClient &c) { c.saveDocument(kToken, kDoc, [](SaveResult) {}); },
              "POST", "/api/v2/data", true,
              R"({"data":{"students":[],"x_unknown":"keep","version":7},"version":7})"},
        Shape{"save_without_version",
              [](ServiceClient &c) {
                  // Without a version in the document the outer version is sent as 0, and the
                  // document itself is not given one.
                  c.saveDocument(kToken, kDoc.without(u"version"), [](SaveResult) {});
              },
              "POST", "/api/v2/data", true,
              R"({"data":{"students":[],"x_unknown":"keep"},"version":0})"},
        Shape{"difference",
              [](ServiceClient &c) {
                  // A difference holds no document to read the version from, so the caller passes
                  // it; the 7 here appears unchanged in the body.
                  c.saveDifference(kToken, 7, json::Value::object({{"m", json::Value::object()}}),
                                   [](SaveResult) {});
              },
              "POST", "/api/v2/data", true, R"({"version":7,"diff":{"m":{}}})"},
        Shape{"logout", [](ServiceClient &c) { c.logout(kToken); }, "POST", "/api/logout", true, "{}"},
        Shape{"version", [](ServiceClient &c) { c.readVersion(kToken, [](VersionResult) {}); },
              "GET", "/api/v2/version", true, {}},
        Shape{"login",
              [](ServiceClient &c) { c.login(" ann ", "p ss", [](AuthResult) {}); },
              "POST", "/api/login", false, R"({"login":" ann ","password":"p ss"})"},
        Shape{"register",
              [](ServiceClient &c) {
                  c.registerAccount("ann", "a@b.c", "secret12", [](AuthResult) {});
              },
              "POST", "/api/register", false,
              R"({"login":"ann","email":"a@b.c","password":"secret12"})"},
        Shape{"forgot", [](ServiceClient &c) { c.forgot("a@b.c", [](AuthResult) {}); },
              "POST", "/api/forgot", false, R"({"email":"a@b.c"})"},
        Shape{"reset",
              [](ServiceClient &c) {
                  c.resetPassword("a@b.c", "123456", "newpass1", [](AuthResult) {});
              },
              "POST", "/api/reset_password", false,
              R"({"email":"a@b.c","code":"123456","password":"newpass1"})"},
        Shape{"conflict_check",
              [](ServiceClient &c) {
                  c.conflictCheck(kToken, "2024-05-02", 12, 600, 45, [](ConflictResult) {});
              },
              "POST", "/api/conflict_check", true,
              R"({"date":"2024-05-02","room_id":12,"start":600,"duration":45})"},
        Shape{"teacher_add",
              [](ServiceClient &c) {
                  c.addTeacher(kToken, "Анна", "anna", "    ", [](JsonReply) {});
              },
              "POST", "/api/teachers", true,
              R"({"name":"Анна","login":"anna","password":"    "})"},
        Shape{"teacher_list", [](ServiceClient &c) { c.listTeachers(kToken, [](JsonReply) {}); },
              "GET", "/api/teachers", true, {}},
        Shape{"teacher_remove",
              [](ServiceClient &c) { c.removeTeacher(kToken, 42, [](JsonReply) {}); },
              "DELETE", "/api/teachers", true, R"({"id":42})"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ServiceClientBase, PathPrefixOfTheBaseAddressIsKept)
{
    FakeTransport t;
    // Plain URL resolution would let a path starting with a slash replace /crm, so the client has
    // to append to the base path instead. The trailing slash must not end up doubled.
    ServiceClient c(&t, QUrl(QStringLiteral("http://127.0.0.1:8080/crm/")));
    c.readVersion(kToken, [](VersionResult) {});
    ASSERT_EQ(t.sent.size(), 1);
    EXPECT_EQ(t.sent[0].url.toString(), QStringLiteral("http://127.0.0.1:8080/crm/api/v2/version"));
}

// --- the outcome rule of the sign-in requests ---------------------------------------

struct AuthCase {
    const char *name;
    Reply reply;
    bool ok;
    QString error;   // expected failure text; "*" = any non-empty text
};

class AuthOutcome : public ::testing::TestWithParam<AuthCase> {};

TEST_P(AuthOutcome, Rule)
{
    const AuthCase &k = GetParam();
    FakeTransport t;
    ServiceClient c(&t, QUrl(QStringLiteral("https://s.example")));
    // An optional tells a callback that was not called from one that reported a failure.
    std::optional<AuthResult> got;
    c.login("a", "b", [&](AuthResult r) { got = r; });
    t.answer(k.reply);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->ok, k.ok);
    if (k.error == QLatin1String("*"))
        EXPECT_FALSE(got->error.isEmpty());
    else
        EXPECT_EQ(got->error, k.error);
}

// An object reply with a 2xx status succeeds. An object with another status fails with its error
// text, or with «Ошибка» when error is missing or isn't a string, like 5; status 300 fails even
// though a token is present. A body that isn't a JSON object, such as an array, a bare string or
// nothing at all, fails even with 200. Without a connection, the transport's own message is passed
// on.
INSTANTIATE_TEST_SUITE_P(
    Table, AuthOutcome,
    ::testing::Values(
        AuthCase{"ok_with_token", FakeTransport::json(R"({"token":"t"})"), true, {}},
        AuthCase{"ok_201", FakeTransport::json(R"({"token":"t"})", 201), true, {}},
        AuthCase{"refusal_with_error", FakeTransport::json(R"({"error":"Неверный пароль"})", 401),
                 false, QStringLiteral("Неверный пароль")},
        AuthCase{"refusal_without_error", FakeTransport::json(R"({"msg":"x"})", 400), false,
                 QStringLiteral("Ошибка")},
        AuthCase{"refusal_error_not_text", FakeTransport::json(R"({"error":5})", 500), false,
                 QStringLiteral("Ошибка")},
        AuthCase{"status_300_is_not_success", FakeTransport::json(R"({"token":"t"})", 300), false,
                 QStringLiteral("Ошибка")},
        AuthCase{"no_connection", FakeTransport::failure("Connection refused"), false,
                 QStringLiteral("Connection refused")},
        AuthCase{"html_reply", FakeTransport::json("<html>bad gateway</html>", 502), false, "*"},
        AuthCase{"empty_body_200", FakeTransport::json("", 200), false, "*"},
        AuthCase{"array_reply", FakeTransport::json("[1,2]", 200), false, "*"},
        AuthCase{"string_reply", FakeTransport::json(R"("ok")", 200), false, "*"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AuthOutcomeText, NonJsonFailureNeverEchoesTheBody)
{
    FakeTransport t;
    ServiceClient c(&t, QUrl(QStringLiteral("https://s.example")));
    AuthResult got;
    c.login("a", "b", [&](AuthResult r) { got = r; });
    // The marker makes any copy of the body in the error text easy to find. The status is 200, so
    // it's the unreadable body alone that causes the failure.
    t.answer(FakeTransport::json("not json SECRETBODY", 200));
    EXPECT_FALSE(got.ok);
    EXPECT_FALSE(got.error.contains(QLatin1String("SECRETBODY")));
}

// --- save, version and load replies -----------------------------------------------

struct SaveCase {
    const char *name;
    Reply reply;
    SaveResult::Kind kind;
    // Taken from the reply for accepted and conflicting saves; the refused and failed cases expect
    // 0.
    qint64 version;
    QString error;   // "*" = any non-empty text
};

class SaveOutcome : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveOutcome, Kind)
{
    const SaveCase &k = GetParam();
    FakeTransport t;
    ServiceClient c(&t, QUrl(QStringLiteral("https://s.example")));
    std::optional<SaveResult> got;
    c.saveDocument(kToken, kDoc, [&](SaveResult r) { got = r; });
    t.answer(k.reply);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->kind, k.kind);
    EXPECT_EQ(got->version, k.version);
    if (k.error == QLatin1String("*"))
        EXPECT_FALSE(got->error.isEmpty());
    else
        EXPECT_EQ(got->error, k.error);
}

using K = SaveResult::Kind;
// The body weighs more than the status. A numeric version means Accepted, or Conflict with 409,
// and then an error beside it is ignored. An error text without a version means Refused, even with
// 200. Replies that give neither are Failed, among them a 409 that isn't JSON and a version sent
// as the string "8". Status 413 is the exception: it counts as Refused even when the body is HTML.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveOutcome,
    ::testing::Values(
        SaveCase{"accepted", FakeTransport::json(R"({"version":8})"), K::Accepted, 8, {}},
        SaveCase{"conflict", FakeTransport::json(R"({"version":11})", 409), K::Conflict, 11, {}},
        SaveCase{"conflict_body_wins_over_error",
                 FakeTransport::json(R"({"version":11,"error":"x"})", 409), K::Conflict, 11, {}},
        SaveCase{"refused", FakeTransport::json(R"({"error":"Слишком большой документ"})", 413),
                 K::Refused, 0, QStringLiteral("Слишком большой документ")},
        SaveCase{"refused_with_200", FakeTransport::json(R"({"error":"нельзя"})"), K::Refused, 0,
                 QStringLiteral("нельзя")},
        SaveCase{"no_connection", FakeTransport::failure("Host not found"), K::Failed, 0,
                 QStringLiteral("Host not found")},
        SaveCase{"not_json", FakeTransport::json("<html/>", 200), K::Failed, 0, "*"},
        SaveCase{"conflict_not_json", FakeTransport::json("Conflict", 409), K::Failed, 0, "*"},
        SaveCase{"neither_version_nor_error", FakeTransport::json("{}", 500), K::Failed, 0, "*"},
        SaveCase{"version_not_a_number", FakeTransport::json(R"({"version":"8"})"), K::Failed, 0,
                 "*"},
        // A proxy in front of the service that refuses the size in HTML.
        SaveCase{"too_large_not_json", FakeTransport::json("<html>413</html>", 413), K::Refused, 0,
                 "*"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadVersion, MissingOrZeroIsZeroAndFailuresAreFailures)
{
    FakeTransport t;
    ServiceClient c(&t, QUrl(QStringLiteral("https://s.example")));
    std::vector<VersionResult> got;
    // Four requests are left waiting before the first answer; each answer completes one of them,
    // so got[i] belongs to the i-th answer below.
    for (int i = 0; i < 4; ++i)
        c.readVersion(kToken, [&](VersionResult r) { got.push_back(r); });
    t.answer(FakeTransport::json(R"({"version":12})"));
    t.answer(FakeTransport::json(R"({})"));
    t.answer(FakeTransport::json("oops"));
    t.answer(FakeTransport::failure("timeout"));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].ok);
    EXPECT_EQ(got[0].version, 12);
    EXPECT_TRUE(got[1].ok);
    // A reply without a version is still a successful read, reported as 0. An unreadable body and
    // a lost connection are failures instead, so a caller can tell the two situations apart.
    EXPECT_EQ(got[1].version, 0);
    EXPECT_FALSE(got[2].ok);
    EXPECT_FALSE(got[3].ok);
    EXPECT_EQ(got[3].failure, QStringLiteral("timeout"));
}

TEST(LoadDocument, ObjectIsTheResultAndARefusalIsAFailure)
{
    FakeTransport t;
    ServiceClient c(&t, QUrl(QStringLiteral("https://s.example")));
    std::vector<LoadResult> got;
    for (int i = 0; i < 3; ++i)
        c.loadDocument(kToken, [&](LoadResult r) { got.push_back(r); });
    t.answer(FakeTransport::json(R"({"students":[{"id":1}],"version":3})"));
    // This body is a valid JSON object, so it's the 401 that must keep it from being taken for a
    // document.
    t.answer(FakeTransport::json(R"({"error":"unauthorized"})", 401));
    // Valid JSON with a successful status, but an array can't be the account document, so the load
    // has to fail.
    t.answer(FakeTransport::json("[]"));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].ok);
    EXPECT_EQ(got[0].document[u"version"].toInt(), 3);
    EXPECT_FALSE(got[1].ok);
    EXPECT_FALSE(got[2].ok);
}

// The service beside the program handed its answer over: the tree is taken as it is; a
// tag nobody handed (another sender) leaves the text to be read.
TEST(LoadDocument, AHandedOverAnswerIsTakenAndAnUnknownTagIsRead)
{
    // The switch is global to the process, not tied to this client, so it has to be turned off
    // again before the test can return.
    json::sharedtrees::enable(true);
    FakeTransport t;
    ServiceClient c(&t, QUrl(QStringLiteral("http://127.0.0.1:1")));
    std::vector<LoadResult> got;
    // Parsed separately from the reply text of the same content. Storage shared with this value at
    // the end can therefore come from the handover alone, not from reading the body.
    const json::Value handed = json::parse(std::string_view(R"({"students":[{"id":1}],"version":3})")).value();
    Reply reply = FakeTransport::json(R"({"students":[{"id":1}],"version":3})");
    reply.headers = {{"X-Kavri-Tree", json::sharedtrees::handOver(handed)}};
    Reply stranger = FakeTransport::json(R"({"version":4})");
    // This tag was not issued by handOver, so the client has to fall back to the body, recognised
    // below by its version 4.
    stranger.headers = {{"X-Kavri-Tree", "0123456789abcdef0123456789abcdef"}};
    for (int i = 0; i < 2; ++i)
        c.loadDocument(kToken, [&](LoadResult r) { got.push_back(r); });
    t.answer(reply);
    t.answer(stranger);
    // Placed before the ASSERT lines on purpose: a failing one returns from the test at once and
    // would leave sharing enabled for the tests that follow.
    json::sharedtrees::enable(false);
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(got[0].ok && got[1].ok);
    // Equal content would prove nothing here, as the body says the same. Shared storage shows that
    // the handed tree itself was used.
    EXPECT_TRUE(got[0].document[u"students"].sharesStorageWith(handed[u"students"]));
    EXPECT_EQ(got[1].document[u"version"].toInt(), 4);
}

TEST(ConflictCheck, OnlyLiteralTrueIsAConflict)
{
    FakeTransport t;
    ServiceClient c(&t, QUrl(QStringLiteral("https://s.example")));
    std::vector<ConflictResult> got;
    for (int i = 0; i < 4; ++i)
        c.conflictCheck(kToken, "2024-01-01", 0, 0, 60, [&](ConflictResult r) { got.push_back(r); });
    t.answer(FakeTransport::json(R"({"conflict":true,"time":"10:00"})"));
    t.answer(FakeTransport::json(R"({"conflict":false})"));
    // An error reply still counts as an answer: ok stays true and no conflict is reported. Of the
    // four, just the lost connection gives ok false.
    t.answer(FakeTransport::json(R"({"error":"no"})", 500));
    t.answer(FakeTransport::failure("down"));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].conflict);
    EXPECT_EQ(got[0].time, QStringLiteral("10:00"));
    EXPECT_TRUE(got[1].ok);
    EXPECT_FALSE(got[1].conflict);
    EXPECT_TRUE(got[2].ok);
    EXPECT_FALSE(got[2].conflict);
    EXPECT_FALSE(got[3].ok);
}

TEST(Teachers, ReplyIsReadWhateverTheStatus)
{
    FakeTransport t;
    ServiceClient c(&t, QUrl(QStringLiteral("https://s.example")));
    JsonReply got;
    c.addTeacher(kToken, "A", "a", "pass", [&](JsonReply r) { got = r; });
    t.answer(FakeTransport::json(R"({"ok":false,"error":"Логин занят"})", 409));
    // Here ok says that a JSON reply arrived and could be read, not that the service agreed. The
    // refusal is left to the caller in status and body, whose own ok member is false.
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.status, 409);
    EXPECT_EQ(got.body[u"error"].toString(), QStringLiteral("Логин занят"));
}

// Unpacks a gzip body in a single call. Damaged or incomplete input, or text larger than the
// buffer, gives an empty array, which then fails the caller's check of how the text starts.
QByteArray inflated(const QByteArray &packed)
{
    z_stream z{};
    // For zlib, 15 is the largest window and adding 16 asks for the gzip format, so a plain zlib
    // stream would be rejected.
    inflateInit2(&z, 15 + 16);
    // The output must fit in this 1 MiB, because there is no loop to supply more room. It's left
    // uninitialised, as the resize below keeps just the bytes written.
    QByteArray out(1024 * 1024, Qt::Uninitialized);
    // zlib's input pointer isn't const by default, though inflate doesn't write to the input.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    // Z_FINISH asks for the whole stream at once; Z_STREAM_END confirms that the end was reached
    // and the trailing checksum matched.
    const bool ok = inflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(ok ? qsizetype(z.total_out) : 0);
    inflateEnd(&z);
    return out;
}

struct Compression {
    const char *name;
    const char *base;
    const char *features;   // as the service announced them
    // Passed to the client before any request. On a loopback address it decides whether large
    // saves are compressed after all.
    bool onLoopback;        // setCompressOnLoopback
    int students;           // how large the saved document is
    bool compressed;        // the body goes gzip-compressed
    bool plainReplies;      // "Accept-Encoding: identity" asked for
};

class RequestCompression : public ::testing::TestWithParam<Compression> {};

TEST_P(RequestCompression, OnlyLargeBodiesToAServiceThatReadsGzipAndIsNotOnThisMachine)
{
    const Compression &c = GetParam();
    FakeTransport t;
    ServiceClient client(&t, QUrl(QString::fromLatin1(c.base)));
    client.setCompressOnLoopback(c.onLoopback);
    // The announcement has to arrive before the save: the client learns from this reply's header
    // whether the service reads gzip. That is why a cheap request is sent and answered first.
    client.readVersion(kToken, [](VersionResult) {});
    Reply announced = FakeTransport::json(R"({"version":1})");
    announced.headers = {{"X-Kavri-Features", c.features}};
    ASSERT_TRUE(t.answer(announced));

    json::Array students;
    // The count sets the body's size: 200 of these records make roughly 7 KB of JSON, while two
    // make about 65 bytes, which puts the cases well apart on either side of the compression
    // threshold.
    for (int i = 0; i < c.students; ++i)
        students.push_back(json::Value::object({{QStringLiteral("id"), json::Value(i)},
                                                {QStringLiteral("name"), json::Value(QStringLiteral("Ученик %1").arg(i))}}));
    const json::Value doc = json::Value::object({{QStringLiteral("students"), json::Value::array(std::move(students))},
                                                 {QStringLiteral("version"), json::Value(1)}});
    client.saveDocument(kToken, doc, [](SaveResult) {});
    // The recorded list keeps the answered version request too, so the save is the second entry.
    ASSERT_EQ(t.sent.size(), 2);
    const SentRequest &save = t.sent.last();
    EXPECT_EQ(save.header("Content-Encoding").has_value(), c.compressed);
    const QByteArray text = c.compressed ? inflated(save.body) : save.body;
    // Checks the text after unpacking, so a compressed save must carry the same envelope as a
    // plain one. The message is cut to 60 bytes to keep failures readable.
    EXPECT_TRUE(text.startsWith(R"({"data":{"students":[)")) << text.left(60).toStdString();
    if (c.compressed) {
        EXPECT_LT(save.body.size(), text.size());
    }
    // A missing header compares unequal to the text, so the cases with plainReplies false also
    // accept a request without Accept-Encoding.
    EXPECT_EQ(save.header("Accept-Encoding") == QByteArray("identity"), c.plainReplies);
}

// Against remote_large, which is compressed, the next two rows each change one condition: a small
// body, or a service that doesn't announce gzip. On loopback, by number or by name, the save goes
// out plain and plain replies are asked for; setting onLoopback reverses both.
INSTANTIATE_TEST_SUITE_P(
    Saves, RequestCompression,
    ::testing::Values(
        Compression{"remote_large", "https://crm.example.org", "diff, gzip", false, 200, true, false},
        Compression{"remote_small", "https://crm.example.org", "diff, gzip", false, 2, false, false},
        Compression{"remote_older_service", "https://crm.example.org", "diff", false, 200, false, false},
        Compression{"loopback", "http://127.0.0.1:8080", "diff, gzip", false, 200, false, true},
        Compression{"localhost", "http://localhost:8080", "gzip", false, 200, false, true},
        Compression{"loopback_asked_for", "http://127.0.0.1:8080", "diff, gzip", true, 200, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
