/*
 * Builds the HTTP requests to the service's JSON API and turns the replies into small result
 * structs. The public calls that talk to the service assemble a body and end in request(), which
 * adds the headers, compresses when allowed, sends through the Transport and reads the reply into
 * a JsonReply. Callbacks given to it then translate that for loads, saves, sign-in and checks,
 * while the teacher, link and reminder calls pass it on untouched. Features heard in reply headers
 * are kept in a block shared with pending replies and decide whether later bodies are compressed.
 */
#include "service/client/serviceclient.h"

#include "service/client/serviceurl.h"
#include "service/freedmemory.h"
#include "service/json/sharedtrees.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <zlib.h>

namespace service {
namespace {

// One gzip member (zlib with a gzip header: qCompress writes zlib's own format). Level 1:
// on the thread that draws the window, speed matters more than the last third of bytes.
QByteArray gzipped(const QByteArray &bytes)
{
    // Zeroed, so zlib finds null allocator hooks and uses its own.
    z_stream z{};
    // 15 is the largest window (32 KB); adding 16 asks for a gzip header and trailer instead of
    // zlib's. 8 is zlib's default memory level.
    if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete and
    // no output loop is needed.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    // zlib's input pointer is not const by default, but deflate only reads through it.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
    // Cuts the worst-case buffer down to the bytes really written.
    out.resize(ok ? qsizetype(z.total_out) : 0);
    deflateEnd(&z);
    // An empty array means failure; request() then sends the body as it was.
    return ok ? out : QByteArray();
}

// Shown when a reply fails without a usable `error` string.
const QString kError = QStringLiteral("Ошибка");

bool isSuccess(int status) { return status >= 200 && status <= 299; }

json::Value obj(json::Members m) { return json::Value::object(std::move(m)); }

} // namespace

ServiceFeatures ServiceFeatures::parse(const QByteArray &header)
{
    ServiceFeatures f;
    // Spaces and letter case do not matter and unknown names are skipped: " Diff, gzip, other"
    // sets diff and gzip. Parsing starts from all false, so a feature missing from a newer header
    // is switched off again.
    for (const QByteArray &part : header.split(',')) {
        const QByteArray name = part.trimmed().toLower();
        if (name == "diff")
            f.diff = true;
        else if (name == "gzip")
            f.gzip = true;
        else if (name == "save-id")
            f.saveId = true;
        else if (name == "reminders")
            f.reminders = true;
    }
    return f;
}

ServiceClient::ServiceClient(Transport *transport, QUrl baseUrl)
    : m_transport(transport)
    , m_base(std::move(baseUrl))
{
    // Has to equal m_base from the start: request() accepts a reply's features only while the two
    // addresses match. setBaseUrl() keeps them in step later.
    m_heard->base = m_base;
}

JsonReply ServiceClient::readReply(const Reply &reply)
{
    JsonReply r;
    // Set before any check, so it survives a failed read: saveOutcome() recognises a 413 whose
    // body was not JSON by it.
    r.status = reply.status;
    if (reply.transportFailed()) {
        r.failure = reply.error.isEmpty() ? QStringLiteral("Нет связи с сервером") : reply.error;
        return r;
    }
    json::ParseError perr;
    std::optional<json::Value> v = json::parse(reply.body, &perr);
    if (!v) {
        // Only the reason, never the body: a broken reply may echo anything.
        r.failure = QStringLiteral("Некорректный ответ сервера (HTTP %1): %2")
                        .arg(reply.status)
                        .arg(perr.message);
        return r;
    }
    // An array or a bare string is valid JSON too, but callers look up members by name, so `ok`
    // promises an object.
    if (!v->isObject()) {
        r.failure = QStringLiteral("Некорректный ответ сервера (HTTP %1): не объект JSON")
                        .arg(reply.status);
        return r;
    }
    r.ok = true;
    r.body = std::move(*v);
    return r;
}

AuthResult ServiceClient::authOutcome(const JsonReply &reply)
{
    AuthResult a;
    if (!reply.ok) {
        a.error = reply.failure;
        return a;
    }
    // Filled before the status is checked, so a refused sign-in still hands the caller the whole
    // reply object beside the error text.
    a.reply = reply.body;
    if (!isSuccess(reply.status)) {
        // A missing, empty or non-string `error` falls back to the general word, so a failure
        // always has something to show.
        const json::Value &e = reply.body[u"error"];
        a.error = e.isString() && !e.toString().isEmpty() ? e.toString() : kError;
        return a;
    }
    a.ok = true;
    return a;
}

// The one way out for every call. `token` and `body` may be null (no Authorization header, no
// body) and are read before this returns, so callers can pass pointers to locals. `done` is called
// without a check and must not be empty.
void ServiceClient::request(const QByteArray &method, const QString &path, const QString *token,
                            const json::Value *body, std::function<void(JsonReply)> done, const Headers &extra)
{
    QUrl url = m_base;
    QString basePath = url.path();
    // Paths start with a slash, so a base path /studio/ is cut to /studio first; a service mounted
    // below the root keeps its prefix.
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    // setPath would encode a question mark as part of the path, so the query is set apart:
    // "/api/v2/data?since=7" gives the path "/api/v2/data" and the query "since=7". With no query
    // the index is -1, and left(-1) returns the whole string.
    const qsizetype query = path.indexOf(u'?');
    url.setPath(basePath + path.left(query));
    if (query >= 0)
        url.setQuery(path.mid(query + 1));

    Headers headers;
    headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    // Decides for both directions: whether this body may be packed and whether a packed reply is
    // welcome.
    const bool compress = m_compressOnLoopback || !isLoopbackHost(m_base.host());
    // The network layer asks for gzip replies and inflates them itself unless told otherwise.
    if (!compress)
        headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("identity")));
    QByteArray bytes;
    if (body) {
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        bytes = json::stringify(*body);
        // Until a reply from this address has announced gzip, bodies go out plain. The limit is
        // exclusive: 1024 bytes are sent as they are, 1025 are tried.
        if (compress && features().gzip && bytes.size() > compressAbove) {
            // The packed form is used only if it is really smaller, and the Content-Encoding
            // header is added in the same branch so that header and bytes cannot disagree.
            if (QByteArray packed = gzipped(bytes); !packed.isEmpty() && packed.size() < bytes.size()) {
                bytes = std::move(packed);
                headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
            }
        }
    }
    if (token)
        headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toUtf8()));
    headers.append(extra);

    // The features belong to the address they came from.
    m_transport->send(method, url, headers, bytes,
                      [heard = m_heard, base = m_base, done = std::move(done)](Reply reply) {
                          // The callback holds the shared block and its own copy of the address,
                          // not `this`, so it can run after the client is gone. If setBaseUrl()
                          // has moved the client to another address meanwhile, the old service's
                          // features are dropped. A reply without the header leaves the known
                          // features alone.
                          if (const auto f = reply.header("X-Kavri-Features"); f && base == heard->base)
                              heard->features = ServiceFeatures::parse(*f);
                          // Measured on the text even when a handed-over tree replaces it, since
                          // the text's buffer is what takes the memory then.
                          const bool large = reply.body.size() >= freedmemory::kLargeText;
                          JsonReply read;
                          // The service beside us handed its tree over: the text says the same.
                          std::optional<json::Value> handed;
                          // A failed transport skips this and goes to readReply(), which supplies
                          // the failure text.
                          if (const auto tag = reply.header("X-Kavri-Tree"); tag && !reply.transportFailed())
                              handed = json::sharedtrees::take(*tag);
                          // A tag that yields nothing, or something other than an object, falls
                          // back to parsing the text, so `ok` keeps its meaning on both ways.
                          if (handed && handed->isObject()) {
                              read.status = reply.status;
                              read.ok = true;
                              read.body = std::move(*handed);
                          } else {
                              read = readReply(reply);
                              if (large && read.ok)
                                  read.body = json::sharedtrees::adopt(read.body);
                          }
                          // The caller's work runs first; the queued call after it waits for the
                          // event loop, by which time this callback has returned.
                          done(std::move(read));
                          // Once the reply's buffers are gone too.
                          if (large)
                              QMetaObject::invokeMethod(QCoreApplication::instance(), &freedmemory::giveBack,
                                                        Qt::QueuedConnection);
                      });
}

void ServiceClient::loadDocument(const QString &token, std::function<void(LoadResult)> done)
{
    loadFrom(QStringLiteral("/api/v2/data"), token, std::move(done));
}

void ServiceClient::loadChanges(const QString &token, qint64 since, std::function<void(LoadResult)> done)
{
    // Version 7 asks for "/api/v2/data?since=7"; request() splits the query off again.
    loadFrom(QStringLiteral("/api/v2/data?since=%1").arg(since), token, std::move(done));
}

// Shared by the full load and the load of changes. Both deliver the reply object as it came, so
// the caller has to tell a "diff" from a whole document.
void ServiceClient::loadFrom(const QString &path, const QString &token, std::function<void(LoadResult)> done)
{
    request("GET", path, &token, nullptr,
            [done = std::move(done)](JsonReply r) {
                LoadResult out;
                if (!r.ok) {
                    out.failure = r.failure;
                } else if (!isSuccess(r.status)) {
                    // A refused load (an expired token, a server fault) is not an empty
                    // account: it must not be shown, nor saved over the real one.
                    const json::Value &e = r.body[u"error"];
                    out.failure = QStringLiteral("HTTP %1: %2")
                                      .arg(r.status)
                                      .arg(e.isString() ? e.toString() : kError);
                } else {
                    out.ok = true;
                    out.document = std::move(r.body);
                }
                done(std::move(out));
            });
}

QByteArray ServiceClient::newSaveId()
{
    // Four 32-bit words are 16 bytes, hence 32 hex digits. Their byte order is irrelevant, as the
    // id is only compared. The system generator needs no seeding, so two runs do not repeat a
    // sequence.
    quint32 bits[4];
    QRandomGenerator::system()->fillRange(bits);
    return QByteArray(reinterpret_cast<const char *>(bits), sizeof bits).toHex();
}

namespace {
// An empty id adds no header at all rather than a header with an empty value.
Headers saveIdHeader(const QByteArray &saveId)
{
    if (saveId.isEmpty())
        return {};
    return {qMakePair(QByteArray("X-Kavri-Save-Id"), saveId)};
}
} // namespace

void ServiceClient::saveDocument(const QString &token, const json::Value &data,
                                 std::function<void(SaveResult)> done, const QByteArray &saveId)
{
    // `find` gives null when the document has no version; that case and a version that is not a
    // number are both sent as 0.
    const json::Value *v = data.find(u"version");
    const qint64 version = v ? v->toInt(0) : 0;
    // The version goes beside the document as well as inside it, at the same place where
    // saveDifference() puts its base version.
    const json::Value body = obj({{QStringLiteral("data"), data},
                                  {QStringLiteral("version"), json::Value(version)}});
    request("POST", QStringLiteral("/api/v2/data"), &token, &body,
            [done = std::move(done)](JsonReply r) { done(saveOutcome(r)); }, saveIdHeader(saveId));
}

// The order of the branches matters: 503 and 409 are settled before the `error` member is looked
// at, because a reply with either status may carry one and would otherwise count as a refusal.
// Branches that set only `error` leave the kind at its default, Failed.
SaveResult ServiceClient::saveOutcome(const JsonReply &r)
{
    SaveResult out;
    if (!r.ok) {
        if (r.status == 413) {
            // Refused for its size by something in front of the service that did not
            // answer in JSON: a refusal all the same, which the user must hear of.
            out.kind = SaveResult::Kind::Refused;
            out.error = QStringLiteral("Слишком большой запрос: сервер не принял данные");
        } else {
            out.error = r.failure;
        }
    } else if (r.status == 503) {
        // The service is there but cannot store anything just now (its database is away):
        // not a decision about this change, which stays unsent and goes again later.
        out.error = QStringLiteral("HTTP 503: %1").arg(r.body[u"error"].toString());
    } else if (r.status == 409) {
        out.kind = SaveResult::Kind::Conflict;
        // The service's version, not the one that was sent; 0 if the reply does not name it.
        out.version = r.body[u"version"].toInt(0);
    } else if (r.body[u"error"].truthy()) {
        // An `error` that is not a string is shown as its JSON text, so an object such as
        // {"code":5} still reaches the user in some form.
        const json::Value &e = r.body[u"error"];
        out.kind = SaveResult::Kind::Refused;
        out.error = e.isString() ? e.toString() : QString::fromUtf8(json::stringify(e));
    } else if (r.body[u"version"].isNumber()) {
        out.kind = SaveResult::Kind::Accepted;
        out.version = r.body[u"version"].toInt(0);
    } else {
        // Neither a new version nor a refusal: the save cannot be taken as accepted, or
        // the document would lose its version.
        out.error = QStringLiteral("Некорректный ответ сервера (HTTP %1): нет version").arg(r.status);
    }
    return out;
}

void ServiceClient::saveDifference(const QString &token, qint64 base, const json::Value &patch,
                                   std::function<void(SaveResult)> done, const QByteArray &saveId)
{
    // `base` must be the version the patch was made from, since the service applies the difference
    // to that document.
    const json::Value body = obj({{QStringLiteral("version"), json::Value(base)},
                                  {QStringLiteral("diff"), patch}});
    request("POST", QStringLiteral("/api/v2/data"), &token, &body,
            [done = std::move(done)](JsonReply r) {
                // Starts from the same reading as a whole save, then reinterprets it. A 400 with
                // an `error` is first Refused, a 404 with neither `error` nor `version` is first
                // Failed; both become NotApplied. A 503 stays Failed, so the change waits instead
                // of being sent whole at once, and a 409 stays Conflict.
                SaveResult out = saveOutcome(r);
                // Anything but an accepted save, a conflict or a failed connection sends
                // the document whole, whose outcome is then the one that counts.
                if (out.kind == SaveResult::Kind::Refused
                    || (out.kind == SaveResult::Kind::Failed && r.status >= 400 && r.status != 413
                        && r.status != 503))
                    out.kind = SaveResult::Kind::NotApplied;
                done(std::move(out));
            },
            saveIdHeader(saveId));
}

void ServiceClient::logout(const QString &token, std::function<void(JsonReply)> done)
{
    // An empty object rather than no body, so the request still goes out as JSON with its
    // Content-Type.
    const json::Value body = obj({});
    request("POST", QStringLiteral("/api/logout"), &token, &body,
            [done = std::move(done)](JsonReply r) {
                // `done` is optional here, and calling an empty std::function throws, so request()
                // gets this wrapper instead of `done` itself.
                if (done)
                    done(std::move(r));
            });
}

void ServiceClient::readVersion(const QString &token, std::function<void(VersionResult)> done)
{
    request("GET", QStringLiteral("/api/v2/version"), &token, nullptr,
            [done = std::move(done)](JsonReply r) {
                VersionResult out;
                if (!r.ok) {
                    out.failure = r.failure;
                } else if (!isSuccess(r.status)) {
                    out.failure = QStringLiteral("HTTP %1").arg(r.status);
                } else {
                    out.ok = true;
                    // A successful reply without a numeric `version` is reported as version 0, not
                    // as a failure.
                    out.version = r.body[u"version"].toInt(0);
                }
                done(std::move(out));
            });
}

void ServiceClient::login(const QString &login, const QString &password,
                          std::function<void(AuthResult)> done)
{
    const json::Value body = obj({{QStringLiteral("login"), login},
                                  {QStringLiteral("password"), password}});
    // The null token leaves out the Authorization header: there is no session yet. The other three
    // account requests below do the same, and all four share authOutcome(), so their errors read
    // alike.
    request("POST", QStringLiteral("/api/login"), nullptr, &body,
            [done = std::move(done)](JsonReply r) { done(authOutcome(r)); });
}

void ServiceClient::registerAccount(const QString &login, const QString &email,
                                    const QString &password, std::function<void(AuthResult)> done)
{
    const json::Value body = obj({{QStringLiteral("login"), login},
                                  {QStringLiteral("email"), email},
                                  {QStringLiteral("password"), password}});
    request("POST", QStringLiteral("/api/register"), nullptr, &body,
            [done = std::move(done)](JsonReply r) { done(authOutcome(r)); });
}

void ServiceClient::forgot(const QString &email, std::function<void(AuthResult)> done)
{
    const json::Value body = obj({{QStringLiteral("email"), email}});
    // `ok` means only that the service answered with a 2xx status; anything else it says is in
    // `reply`.
    request("POST", QStringLiteral("/api/forgot"), nullptr, &body,
            [done = std::move(done)](JsonReply r) { done(authOutcome(r)); });
}

void ServiceClient::resetPassword(const QString &email, const QString &code,
                                  const QString &password, std::function<void(AuthResult)> done)
{
    // The email goes along with the code, as no token tells the service whose password is being
    // changed.
    const json::Value body = obj({{QStringLiteral("email"), email},
                                  {QStringLiteral("code"), code},
                                  {QStringLiteral("password"), password}});
    request("POST", QStringLiteral("/api/reset_password"), nullptr, &body,
            [done = std::move(done)](JsonReply r) { done(authOutcome(r)); });
}

void ServiceClient::conflictCheck(const QString &token, const QString &date, qint64 roomId,
                                  int start, int duration,
                                  std::function<void(ConflictResult)> done)
{
    const json::Value body = obj({{QStringLiteral("date"), date},
                                  {QStringLiteral("room_id"), json::Value(roomId)},
                                  {QStringLiteral("start"), json::Value(start)},
                                  {QStringLiteral("duration"), json::Value(duration)}});
    request("POST", QStringLiteral("/api/conflict_check"), &token, &body,
            [done = std::move(done)](JsonReply r) {
                ConflictResult out;
                if (!r.ok) {
                    out.failure = r.failure;
                } else {
                    // Set for any JSON object, whatever its status, unlike the loads above. An
                    // object without `conflict` therefore comes out as ok with no conflict.
                    out.ok = true;
                    // Only a literal true means taken; anything else is no conflict.
                    const json::Value &c = r.body[u"conflict"];
                    out.conflict = c.isBool() && c.toBool();
                    out.time = r.body[u"time"].toString();
                }
                done(std::move(out));
            });
}

void ServiceClient::addTeacher(const QString &token, const QString &name, const QString &login,
                               const QString &password, std::function<void(JsonReply)> done)
{
    const json::Value body = obj({{QStringLiteral("name"), name},
                                  {QStringLiteral("login"), login},
                                  {QStringLiteral("password"), password}});
    // `done` is passed on as it is, so it must not be empty, and a refusal arrives with `ok` true
    // and a status outside 2xx. The same holds for the calls below.
    request("POST", QStringLiteral("/api/teachers"), &token, &body, std::move(done));
}

void ServiceClient::listTeachers(const QString &token, std::function<void(JsonReply)> done)
{
    request("GET", QStringLiteral("/api/teachers"), &token, nullptr, std::move(done));
}

void ServiceClient::removeTeacher(const QString &token, qint64 id,
                                  std::function<void(JsonReply)> done)
{
    // The id travels in the JSON body of the DELETE, not in the path; dropStudentLink() does
    // likewise.
    const json::Value body = obj({{QStringLiteral("id"), json::Value(id)}});
    request("DELETE", QStringLiteral("/api/teachers"), &token, &body, std::move(done));
}

void ServiceClient::makeStudentLink(const QString &token, qint64 studentId, const QString &timeZone,
                                    std::function<void(JsonReply)> done)
{
    // The zone is sent as text, unchecked; secretlinks::share() passes the system's zone id.
    const json::Value body = obj({{QStringLiteral("student_id"), json::Value(studentId)},
                                  {QStringLiteral("time_zone"), timeZone}});
    request("POST", QStringLiteral("/api/student_link"), &token, &body, std::move(done));
}

void ServiceClient::dropStudentLink(const QString &token, qint64 studentId, std::function<void(JsonReply)> done)
{
    const json::Value body = obj({{QStringLiteral("student_id"), json::Value(studentId)}});
    request("DELETE", QStringLiteral("/api/student_link"), &token, &body, std::move(done));
}

void ServiceClient::makeCalendarLink(const QString &token, const QString &timeZone,
                                     std::function<void(JsonReply)> done)
{
    // No account id is sent: the bearer token alone says whose calendar is meant.
    const json::Value body = obj({{QStringLiteral("time_zone"), timeZone}});
    request("POST", QStringLiteral("/api/calendar_link"), &token, &body, std::move(done));
}

void ServiceClient::dropCalendarLink(const QString &token, std::function<void(JsonReply)> done)
{
    // The token identifies the feed, so the body is an empty object.
    const json::Value body = obj({});
    request("DELETE", QStringLiteral("/api/calendar_link"), &token, &body, std::move(done));
}

void ServiceClient::reminderState(const QString &token, std::function<void(JsonReply)> done)
{
    request("GET", QStringLiteral("/api/reminders"), &token, nullptr, std::move(done));
}

void ServiceClient::setReminderMode(const QString &token, const QString &mode, const QString &timeZone,
                                    std::function<void(JsonReply)> done)
{
    // Both members are sent on every call, so a caller changing just the mode has to supply the
    // zone as well.
    const json::Value body = obj({{QStringLiteral("mode"), json::Value(mode)},
                                  {QStringLiteral("time_zone"), json::Value(timeZone)}});
    request("POST", QStringLiteral("/api/reminders"), &token, &body, std::move(done));
}

} // namespace service
