// The service's handling of a request body, per route, in-process (no sockets): the first
// byte picks the route and the caller (the studio's owner, its teacher, or no sign-in),
// and its top bit puts the studio's current version into a body's "version", so that
// saves get past the version check; the rest is the body (and the query of the reading
// routes). One service on an SQLite
// database in memory serves every input; the studio's document grows with what the
// accepted saves leave in it, so later inputs meet documents earlier ones made.
#include "server/api.h"
#include "server/crypto.h"
#include "server/mail.h"
#include "server/sqlstorage.h"
#include "service/json/value.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <memory>

using namespace kavri::server;

namespace {

class NoMail final : public Mailer {
public:
    void send(const MailMessage &) override {}
};

struct RouteCase {
    const char *method;
    const char *path;
};

// Every route that reads its body or query; logout only ends the sign-in, and the pages
// read nothing.
constexpr RouteCase kRoutes[] = {
    {"POST", "/api/register"},    {"POST", "/api/login"},         {"POST", "/api/forgot"},
    {"POST", "/api/reset_password"}, {"GET", "/api/v2/data"},     {"POST", "/api/v2/data"},
    {"GET", "/api/v2/version"},   {"POST", "/api/conflict_check"}, {"GET", "/api/teachers"},
    {"POST", "/api/teachers"},    {"DELETE", "/api/teachers"},
};

struct Service {
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<SqlStorage> storage;
    NoMail mail;
    std::unique_ptr<Api> api;
    qint64 clock = 1'700'000'000'000;
    QByteArray owner, teacher;
    qint64 ownerStudio = 0;
    qint64 teacherId = 0;
    int inputs = 0;

    ApiReply call(const char *method, const char *path, const QByteArray &token, const QByteArray &body,
                  const QString &query = {})
    {
        ApiRequest r;
        r.method = method;
        r.path = QString::fromLatin1(path);
        r.query = query;
        if (!token.isEmpty())
            r.authorization = "Bearer " + token;
        r.peer = QStringLiteral("127.0.0.1");
        r.body = body;
        return api->handle(r);
    }

    static QByteArray tokenOf(const ApiReply &reply)
    {
        return QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("token")).toString().toLatin1();
    }

    void signInTeacher()
    {
        call("POST", "/api/teachers", owner, R"({"name":"Ольга","login":"olga","password":"olga-pass"})");
        teacher = tokenOf(call("POST", "/api/login", {}, R"({"login":"olga","password":"olga-pass"})"));
        if (const auto olga = storage->accountByLoginKey(QStringLiteral("olga")))
            teacherId = olga->id;
    }

    // The studio as the inputs start from it: records of the teacher's own, of a group
    // the teacher leads, and of the owner's alone, so that a teacher's reads and saves
    // have something to keep apart.
    void restoreStudio()
    {
        const QByteArray t = QByteArray::number(teacherId);
        const QByteArray doc = R"({"students":[{"id":1,"name":"Анна","phone":"1","teacher_id":)" + t
            + R"(},{"id":2,"name":"Борис"},{"id":3,"name":"Вера"}],"groups":[{"id":4,"name":"Г","teacher_id":)" + t
            + R"(,"student_ids":[1,2]}],"lessons":[{"id":5,"student_id":1,"date":"2025-01-01","start":600,)"
              R"("duration":60,"room_id":6},{"id":7,"group_id":4,"date":"2025-01-02","start":600,"duration":60},)"
              R"({"id":8,"student_id":3,"date":"2025-01-01","start":630,"duration":60,"room_id":6}],)"
              R"("rooms":[{"id":6,"name":"Зал"}],"leads":[],"transactions":[],"next_id":9})";
        const qint64 current = storage->documentVersion(ownerStudio).value_or(0);
        call("POST", "/api/v2/data", owner, R"({"version":)" + QByteArray::number(current) + R"(,"data":)" + doc + "}");
    }
};

Service *service;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Never destroyed: Qt's own globals go first at exit.
    Service &s = *new Service;
    s.app = std::make_unique<QCoreApplication>(*argc, *argv);
    if (!crypto::init())
        std::abort();
    DatabaseConfig db;
    db.path = QStringLiteral(":memory:");
    s.storage = std::make_unique<SqlStorage>(db);
    QString error;
    if (!s.storage->open(&error))
        std::abort();
    ApiSettings settings;
    settings.nowMs = [] { return service->clock; };
    settings.limits = AbuseLimits{{}, {}, {}, {}, {}, {}};   // no abuse limits: every input is heard
    s.api = std::make_unique<Api>(*s.storage, s.mail, settings);
    service = &s;
    s.owner = Service::tokenOf(s.call("POST", "/api/register", {},
                                      R"({"login":"anna","email":"anna@example.ru","password":"anna-pass-1"})"));
    s.signInTeacher();
    const std::optional<Account> anna = s.storage->accountByLoginKey(QStringLiteral("anna"));
    if (s.owner.isEmpty() || s.teacher.isEmpty() || !anna)
        std::abort();
    s.ownerStudio = anna->studioId;
    s.restoreStudio();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned pick = data[0] & 0x7F;
    const RouteCase &route = kRoutes[pick % std::size(kRoutes)];
    const unsigned who = (pick / std::size(kRoutes)) % 3;
    QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QByteArray token = who == 0 ? service->owner : who == 1 ? service->teacher : QByteArray();
    if (data[0] & 0x80) {
        const std::optional<json::Value> parsed = json::parse(body);
        const qint64 current = service->storage->documentVersion(service->ownerStudio).value_or(0);
        if (parsed && parsed->isObject())
            body = json::stringify(parsed->with(QStringLiteral("version"), json::Value(current)));
    }
    service->clock += 1000;
    if (++service->inputs % 64 == 0)
        service->restoreStudio();
    const ApiReply reply = service->call(route.method, route.path, token, body, QString::fromUtf8(body));
    // A reply is a status the front can send with a body it can parse; a failure inside
    // the service (500) on a request is a fault worth seeing.
    if (reply.status < 200 || reply.status >= 500)
        std::abort();
    if (reply.contentType == "application/json" && !json::parse(reply.body))
        std::abort();
    // A removed teacher is made again, so the teacher's routes stay covered.
    if (QByteArray(route.method) == "DELETE" && reply.status == 200
        && service->call("GET", "/api/v2/version", service->teacher, {}).status == 401)
        service->signInTeacher();
    return 0;
}
