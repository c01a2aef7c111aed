// Teachers: validation, messages, the list, and the invite / delete requests over the
// scripted transport.

#include "business/teachers/teachers.h"
#include "service/client/faketransport.h"
#include "service/client/serviceclient.h"
#include "tests/records/testdoc.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using service::FakeTransport;

TEST(TeacherInvite, Validation)
{
    struct Case {
        const char *name, *login, *password;
        bool valid;
    };
    // The minimum is four characters: "123" is refused, while four spaces pass. Name and login are
    // judged after trimming, so one made of spaces counts as empty.
    const Case cases[] = {
        {"Ольга", "olga", "1234", true},
        {"Ольга", "olga", "    ", true},   // the password is not trimmed
        {"Ольга", "olga", "123", false},
        {"  ", "olga", "1234", false},
        {"Ольга", " ", "1234", false},
        {"", "", "", false},
    };
    for (const Case &c : cases) {
        // An empty optional means the form is valid; otherwise it holds the text to show.
        const auto message = teachers::validationMessage({c.name, c.login, c.password});
        EXPECT_EQ(!message.has_value(), c.valid) << c.name << '/' << c.login << '/' << c.password;
        if (message) {
            EXPECT_EQ(*message, "Заполни имя, логин и пароль (минимум 4 символа)");
        }
    }
}

TEST(TeacherInvite, SuccessListsAndWritesBack)
{
    // The fake transport holds a request until answer() is called, which lets the test look at the
    // state between the two requests.
    FakeTransport t;
    service::ServiceClient client(&t, QUrl("https://crm.example.org"));
    QStringList messages;
    std::optional<json::Array> listed;
    // The password " pw1 " has five characters as typed but three when trimmed, so it passes only
    // because its spaces count. The first callback takes a message and whether to clear the form,
    // the second the new teacher list.
    teachers::invite(client, "tok", {" Ольга ", "  olga ", " pw1 "},
                     {[&](const QString &m, bool clear) { messages << m + (clear ? " [clear]" : ""); },
                      [&](json::Array list) { listed = std::move(list); }});
    // Just the create request is out; the list is not asked for until the service has accepted the
    // new teacher.
    ASSERT_EQ(t.pendingCount(), 1);
    EXPECT_EQ(t.pending().method, "POST");
    EXPECT_EQ(t.pending().path(), "/api/teachers");
    EXPECT_EQ(t.pending().header("Authorization"), QByteArray("Bearer tok"));
    // Name and login are sent trimmed, the password with its spaces. The text is compared exactly,
    // so the key order counts too.
    EXPECT_EQ(t.pending().body, R"({"name":"Ольга","login":"olga","password":" pw1 "})");
    t.answer(FakeTransport::json(R"({"ok":true})"));
    EXPECT_EQ(messages, QStringList({"Преподаватель создан! Логин: olga [clear]"}));
    // The answer removed the POST and, within the same call, started the request for the list.
    ASSERT_EQ(t.pendingCount(), 1);
    EXPECT_EQ(t.pending().method, "GET");
    t.answer(FakeTransport::json(R"({"teachers":[{"id":5,"name":"Ира","login":"ira"},{"id":6,"name":"Ольга","login":"olga"}]})"));
    ASSERT_TRUE(listed.has_value());

    // The list from the service replaces the one in the document: the bare record with id 5 gains
    // its name and login, and teacher 6 appears. Other keys such as students stay.
    const AccountDocument doc = teachers::withTeachers(docOf(R"({"students": [], "teachers": [{"id": 5}]})"), *listed);
    QStringList rows;
    for (const auto &r : teachers::rows(doc))
        rows << r.name + " / " + r.login;
    // U+200D is the invisible joiner that binds the two emoji into one sign; as an escape it can
    // be seen in the source.
    EXPECT_EQ(rows, QStringList({"👩\u200D🏫 Ира / логин: ira", "👩\u200D🏫 Ольга / логин: olga"}));
    // The result is a document with teacher 5 gone and the rest unchanged.
    EXPECT_EQ(jsonText(teachers::withoutTeacher(doc, 5)),
              R"({"students":[],"teachers":[{"id":6,"name":"Ольга","login":"olga"}]})");
    EXPECT_TRUE(teachers::rows(AccountDocument(json::Value::object())).empty());
}

TEST(TeacherInvite, RefusalsAndFailures)
{
    // An empty list reply means that no second request is expected after the create reply.
    struct Case {
        const char *label;
        service::Reply create;
        std::optional<service::Reply> list;
        const char *messages;
        bool listed;
    };
    // A refusal shows the service's own error text, or a stock word if there is none. A lost
    // connection or a reply that is not JSON gives no message here. Once the teacher is created, a
    // failed list leaves the success message standing and skips the list callback, while a reply
    // without teachers calls it with an empty list.
    const Case cases[] = {
        {"refused", FakeTransport::json(R"({"error":"Логин занят"})", 409), {}, "Ошибка: Логин занят", false},
        {"no error text", FakeTransport::json(R"({"ok":false})", 500), {}, "Ошибка: неизвестная", false},
        {"no connection", FakeTransport::failure("offline"), {}, "", false},
        {"not json", FakeTransport::json("<html>", 502), {}, "", false},
        {"list fails", FakeTransport::json(R"({"ok":true})"), FakeTransport::failure("offline"),
         "Преподаватель создан! Логин: olga [clear]", false},
        {"list without teachers", FakeTransport::json(R"({"ok":true})"), FakeTransport::json("{}"),
         "Преподаватель создан! Логин: olga [clear]", true},
    };
    for (const Case &c : cases) {
        FakeTransport t;
        service::ServiceClient client(&t, QUrl("https://crm.example.org"));
        QStringList messages;
        bool listed = false;
        // The list callback sets listed only for an empty list, which is what the last case
        // expects.
        teachers::invite(client, "tok", {"Ольга", "olga", "pass"},
                         {[&](const QString &m, bool clear) { messages << m + (clear ? " [clear]" : ""); },
                          [&](json::Array list) { listed = list.empty(); }});
        t.answer(c.create);
        if (c.list)
            t.answer(*c.list);
        // Nothing may be left waiting, so a list request sent after a refused create would fail
        // here.
        EXPECT_EQ(t.pendingCount(), 0) << c.label;
        // Joining turns no messages into an empty string, and a second message would lengthen the
        // text and fail the comparison.
        EXPECT_EQ(messages.join(""), QString::fromUtf8(c.messages)) << c.label;
        EXPECT_EQ(listed, c.listed) << c.label;
    }

    // Nothing is sent for an invalid form.
    FakeTransport t;
    service::ServiceClient client(&t, QUrl("https://crm.example.org"));
    teachers::invite(client, "tok", {"Ольга", "olga", "abc"}, {[](const QString &, bool) {}, [](json::Array) {}});
    // Counts requests sent, so the form was stopped before the transport was reached.
    EXPECT_EQ(t.sent.size(), 0);
}

TEST(TeacherDelete, OnlyWhenTheServiceSaysOk)
{
    // The callback runs for ok:true alone; both a refusal and a lost connection must leave the
    // teacher in place.
    for (const auto &[reply, removes] : {std::pair{FakeTransport::json(R"({"ok":true})"), true},
                                        std::pair{FakeTransport::json(R"({"ok":false})", 403), false},
                                        std::pair{FakeTransport::failure("offline"), false}}) {
        FakeTransport t;
        service::ServiceClient client(&t, QUrl("https://crm.example.org"));
        bool removed = false;
        teachers::remove(client, "tok", 6, [&] { removed = true; });
        ASSERT_EQ(t.pendingCount(), 1);
        EXPECT_EQ(t.pending().method, "DELETE");
        // The id travels in the body as a number, not as a string.
        EXPECT_EQ(t.pending().body, R"({"id":6})");
        t.answer(reply);
        EXPECT_EQ(removed, removes);
    }
}
