// Teacher accounts: invitation, list, removal, and what a removed teacher keeps (nothing).
#include "contract.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// Hands back the raw reply without checking it, as some tests expect success and others a refusal.
HttpReply invite(const QByteArray &owner, const QString &name, const QString &login, const QString &password)
{
    return http().post(QStringLiteral("/api/teachers"),
                       QJsonObject{{"name", name}, {"login", login}, {"password", password}}, owner);
}

TEST(Teachers, InvitedTeacherSignsInToTheStudioAndRemovalEndsIt)
{
    world();
    const QByteArray owner = registerOwner(QStringLiteral("studio"));
    // Name and login are padded on purpose: the list below shows them trimmed, with the login's
    // capitals kept.
    const HttpReply made = invite(owner, QStringLiteral(" Иван Сергеевич "), QStringLiteral(" Ivan.T "),
                                  QStringLiteral("    "));   // four spaces are a password
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    EXPECT_EQ(made.json.value("ok"), QJsonValue(true));
    const qint64 id = made.json.value("id").toInteger();

    const QJsonArray list = http().get(QStringLiteral("/api/teachers"), owner).json.value("teachers").toArray();
    ASSERT_EQ(list.size(), 1);
    // The whole object is compared, so an extra member, such as the password, would fail the test
    // as well.
    EXPECT_EQ(list[0].toObject(), (QJsonObject{{"id", id}, {"name", "Иван Сергеевич"}, {"login", "Ivan.T"}}));
    // The owner's document carries the same list.
    const QJsonArray inDocument =
        http().get(QStringLiteral("/api/v2/data"), owner).json.value("teachers").toArray();
    EXPECT_EQ(inDocument, list);

    // Signing in with small letters works although the login is stored as Ivan.T, and the password
    // of spaces must be matched untrimmed.
    const QByteArray teacher = signIn(QStringLiteral("ivan.t"), QStringLiteral("    "));
    // An ASSERT, because an empty token would also get the 401 expected after the removal.
    ASSERT_EQ(teacher.size(), 64);
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/data"), teacher).json.value("role"), QJsonValue("teacher"));

    const HttpReply removed = http().send("DELETE", QStringLiteral("/api/teachers"),
                                          "{\"id\":" + QByteArray::number(id) + "}", owner);
    ASSERT_EQ(removed.status, 200);
    EXPECT_EQ(removed.json.value("ok"), QJsonValue(true));
    // The session opened before the removal ends with it; the next line checks that a new one
    // cannot be started.
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/data"), teacher).status, 401);
    EXPECT_TRUE(signIn(QStringLiteral("ivan.t"), QStringLiteral("    ")).isEmpty());
    EXPECT_TRUE(http().get(QStringLiteral("/api/teachers"), owner).json.value("teachers").toArray().isEmpty());

    // A second removal finds no such teacher and says so with 404 instead of reporting success
    // again.
    const HttpReply again = http().send("DELETE", QStringLiteral("/api/teachers"),
                                        "{\"id\":" + QByteArray::number(id) + "}", owner);
    EXPECT_EQ(again.status, 404);
    EXPECT_NE(again.json.value("ok"), QJsonValue(true));
}

TEST(Teachers, OnlyTeachersOfTheOwnersStudioCanBeRemoved)
{
    World &w = world();
    // The world registers anna and then boris first, so their account ids are 1 and 2:
    // neither is a teacher of anna's studio, so neither can be removed through it.
    for (const qint64 id : {qint64(1), qint64(2)}) {
        const HttpReply r = http().send("DELETE", QStringLiteral("/api/teachers"),
                                        "{\"id\":" + QByteArray::number(id) + "}", w.annaToken);
        EXPECT_EQ(r.status, 404) << id;
    }
    // The refused removals must have left both accounts able to sign in, and the session of the
    // studio's real teacher working.
    EXPECT_EQ(signIn(QStringLiteral("anna"), QStringLiteral("password-1")).size(), 64);
    EXPECT_EQ(signIn(QStringLiteral("boris"), QStringLiteral("password-1")).size(), 64);
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), w.olgaToken).status, 200);
}

struct BadInvite {
    const char *name;
    const char *teacherName;
    const char *login;
    const char *password;
    // 400 for a field that is unacceptable in itself, 409 for a login someone already has.
    int status;
};

class InviteRefusal : public ::testing::TestWithParam<BadInvite> {};

// Each row spoils one field and keeps the others acceptable, so the status can be traced to that
// field.
TEST_P(InviteRefusal, RefusedWithAnErrorAndNoAccount)
{
    world();
    const BadInvite c = GetParam();
    const HttpReply r = invite(world().annaToken, QString::fromUtf8(c.teacherName),
                               QString::fromUtf8(c.login), QString::fromUtf8(c.password));
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
    EXPECT_FALSE(r.error().isEmpty());
    EXPECT_NE(r.json.value("ok"), QJsonValue(true));
}

// "123" is one character short, since four are accepted, even four spaces. "BORIS" collides with
// the owner boris because logins are compared without regard to case. The names become part of the
// test names, so they use only letters and underscores.
INSTANTIATE_TEST_SUITE_P(
    Invite, InviteRefusal,
    ::testing::Values(BadInvite{"short_password", "Пётр", "petr-t", "123", 400},
                      BadInvite{"blank_name", "  ", "petr-t", "1234", 400},
                      BadInvite{"blank_login", "Пётр", " ", "1234", 400},
                      BadInvite{"login_of_an_owner", "Пётр", "BORIS", "1234", 409},
                      BadInvite{"login_of_a_teacher", "Пётр", "Olga", "1234", 409}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
