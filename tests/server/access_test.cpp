// Who may call what: every signed-in route against no token, unknown tokens, the owner and
// a teacher of the studio, and one studio's owner against another studio.
#include "contract.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

enum class Caller { None, Unknown, Short, OtherScheme, Owner, Teacher };

struct Route {
    const char *name;
    QByteArray method;
    QString path;
    QByteArray body;
    int owner;     // status for the studio's owner
    int teacher;   // status for its teacher
};

// Bodies chosen so that an admitted caller gets a status that shows it was admitted
// without changing anything (a stale version, a missing member, an unknown id).
const Route kRoutes[] = {
    {"data_get", "GET", "/api/v2/data", {}, 200, 200},
    {"data_post", "POST", "/api/v2/data", R"({"data":{},"version":-1})", 409, 409},
    {"version", "GET", "/api/v2/version", {}, 200, 200},
    {"conflict_check", "POST", "/api/conflict_check",
     R"({"date":"2024-05-02","room_id":0,"start":600,"duration":60})", 200, 200},
    {"teachers_get", "GET", "/api/teachers", {}, 200, 403},
    {"teachers_post", "POST", "/api/teachers", R"({})", 400, 403},
    {"teachers_delete", "DELETE", "/api/teachers", R"({"id":987654})", 404, 403},
};

struct Case {
    Route route;
    Caller caller;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.route.method.constData() << ' ' << c.route.path.toStdString() << " caller " << int(c.caller);
}

class RouteAccess : public ::testing::TestWithParam<Case> {};

// The whole Authorization header each caller sends.
QByteArray headerFor(Caller c)
{
    switch (c) {
    case Caller::None: return {};
    case Caller::Unknown: return "Bearer " + QByteArray(64, 'a');
    case Caller::Short: return "Bearer " + world().annaToken.left(63);
    case Caller::OtherScheme: return "Basic " + world().annaToken;
    case Caller::Owner: return "Bearer " + world().annaToken;
    case Caller::Teacher: return "bearer " + world().olgaToken;   // the scheme ignores case
    }
    return {};
}

TEST_P(RouteAccess, StatusDependsOnWhoAsks)
{
    const Case c = GetParam();
    const HttpReply r = http().sendAuthorized(c.route.method, c.route.path, c.route.body, headerFor(c.caller));
    const int expected = c.caller == Caller::Owner     ? c.route.owner
                         : c.caller == Caller::Teacher ? c.route.teacher
                                                       : 401;
    EXPECT_EQ(r.status, expected) << r.body.toStdString();
    if (expected >= 400 && expected != 409) {
        EXPECT_FALSE(r.error().isEmpty()) << r.body.toStdString();
    }
    if (expected == 401 || expected == 403) {
        // A refusal says why and nothing else.
        EXPECT_EQ(r.json.keys(), QStringList{QStringLiteral("error")}) << r.body.toStdString();
    }
}

std::vector<Case> allCases()
{
    std::vector<Case> out;
    for (const Route &r : kRoutes)
        for (Caller c : {Caller::None, Caller::Unknown, Caller::Short, Caller::OtherScheme,
                         Caller::Owner, Caller::Teacher})
            out.push_back({r, c});
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    static const char *const callers[] = {"none", "unknown", "short", "basic", "owner", "teacher"};
    return std::string(info.param.route.name) + "_" + callers[int(info.param.caller)];
}

INSTANTIATE_TEST_SUITE_P(Routes, RouteAccess, ::testing::ValuesIn(allCases()), caseName);

TEST(Access, AnotherStudiosOwnerReachesNothingOfThisStudio)
{
    World &w = world();
    const QByteArray anna = registerOwner(QStringLiteral("studio-a"));
    const QByteArray mine =
        R"({"data":{"students":[{"id":1,"name":"Секретный ученик"}],"next_id":2},"version":0})";
    ASSERT_EQ(http().post(QStringLiteral("/api/v2/data"), mine, anna).status, 200);

    const HttpReply boris = http().get(QStringLiteral("/api/v2/data"), w.borisToken);
    ASSERT_EQ(boris.status, 200);
    EXPECT_FALSE(boris.body.contains("Секретный")) << boris.body.toStdString();

    // Boris cannot remove Anna's teacher: to him it does not exist.
    const HttpReply removed =
        http().send("DELETE", QStringLiteral("/api/teachers"),
                    QByteArray("{\"id\":") + QByteArray::number(w.olgaId) + "}", w.borisToken);
    EXPECT_EQ(removed.status, 404);
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), w.olgaToken).status, 200);
    const QJsonArray borisTeachers =
        http().get(QStringLiteral("/api/teachers"), w.borisToken).json.value("teachers").toArray();
    EXPECT_TRUE(borisTeachers.isEmpty());
}

} // namespace
