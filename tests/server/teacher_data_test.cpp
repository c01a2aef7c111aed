// A teacher's document on the service: reading only their share, saving (whole and as a
// difference) without touching the rest of the studio, and the saves that are refused.
#include "contract.h"

#include "service/json/diff.h"
#include "service/json/value.h"

#include <gtest/gtest.h>

namespace {

// Reads (GET) and saves (POST) share this path; the token decides whether the answer is the
// owner's document or a teacher's view.
const QString kDataPath = QStringLiteral("/api/v2/data");

// id is the account id the service gave back, the same number that students and groups carry as
// teacher_id; token is the session used for requests made as this teacher.
struct Teacher {
    qint64 id = 0;
    QByteArray token;
};

// Invites with the owner's token, then signs in as the new teacher. The check is an EXPECT because
// a function that returns a value cannot hold an ASSERT; if the reply carries no id, the id ends
// up 0.
Teacher inviteTeacher(const QByteArray &owner, const QString &name)
{
    // Counts across the whole process, because a login already in use is refused with 409: the
    // first Studio takes share-teacher-1 and share-teacher-2, the next one 3 and 4.
    static int counter = 0;
    const QString login = QStringLiteral("share-teacher-%1").arg(++counter);
    const HttpReply made = http().post(QStringLiteral("/api/teachers"),
                                       QJsonObject{{"name", name}, {"login", login}, {"password", "pass-1"}}, owner);
    EXPECT_EQ(made.status, 200) << made.body.toStdString();
    return Teacher{made.json.value("id").toInteger(), signIn(login, QStringLiteral("pass-1"))};
}

// query is appended as it stands, so it must bring its own "?". A body that does not parse becomes
// a default Value, so the caller's checks fail instead of an empty optional being dereferenced.
json::Value read(const QByteArray &token, const QString &query = {})
{
    const HttpReply r = http().get(kDataPath + query, token);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return json::parse(r.body).value_or(json::Value());
}

// The version at the top of the body is copied out of data, so data must hold the version it was
// read at; a document built by hand needs one put in first, as Studio does.
HttpReply saveWhole(const json::Value &data, const QByteArray &token)
{
    const json::Value body = json::Value::object(
        {{QStringLiteral("data"), data}, {QStringLiteral("version"), data[u"version"]}});
    return http().post(kDataPath, json::stringify(body), token);
}

HttpReply saveDiff(const json::Value &from, const json::Value &to, const QByteArray &token)
{
    // Dropped from both sides so that the difference cannot mention them: version travels beside
    // it, and student_names is worked out for a view, not stored in the studio.
    const auto own = [](const json::Value &d) {
        return d.without(u"version").without(u"role").without(u"teachers").without(u"student_names");
    };
    // The version is that of from, since the difference makes sense only against the document it
    // was computed from.
    const json::Value body = json::Value::object({{QStringLiteral("version"), from[u"version"]},
                                                  {QStringLiteral("diff"), json::diff(own(from), own(to))}});
    return http().post(kDataPath, json::stringify(body), token);
}

// Keeps the order of the list, so comparing the result with a QList also checks that records
// stayed in their places.
QList<qint64> ids(const json::Value &list)
{
    QList<qint64> out;
    for (const json::Value &r : list.toArray())
        out.push_back(r[u"id"].toInt());
    return out;
}

// The first record with the id, or nullptr when the list has none.
const json::Value *byId(const json::Value &list, qint64 id)
{
    for (const json::Value &r : list.toArray())
        if (r[u"id"].toInt() == id)
            return &r;
    return nullptr;
}

// An owner with two teachers, Olga and Pavel, each with a student, a group and lessons;
// plus a student of nobody's, a lead, money records and a room.
struct Studio {
    QByteArray owner;
    Teacher olga, pavel;

    // The order matters: the teachers' ids exist only after the invitations, and the document
    // needs them for teacher_id.
    Studio()
    {
        owner = registerOwner(QStringLiteral("share"));
        olga = inviteTeacher(owner, QStringLiteral("Ольга"));
        pavel = inviteTeacher(owner, QStringLiteral("Павел"));
        const QString o = QString::number(olga.id), p = QString::number(pavel.id);
        // Ids are unique across the lists and below next_id. Lesson 22 has student_id 0 and is
        // Olga's through group 10 alone, while lesson 23 belongs to student 3, who has no teacher,
        // so neither teacher should see it.
        const QString text = QStringLiteral(
            R"({"students":[{"id":1,"name":"Аня","teacher_id":%1,"balance":3},{"id":2,"name":"Павлов ученик","teacher_id":%2},{"id":3,"name":"Ничей"}],)"
            R"("lessons":[{"id":20,"student_id":1,"date":"2026-12-01","status":"scheduled"},{"id":21,"student_id":2,"date":"2026-12-01"},)"
            R"({"id":22,"student_id":0,"group_id":10,"date":"2026-12-02"},{"id":23,"student_id":3,"date":"2026-12-02"}],)"
            R"("rooms":[{"id":30,"name":"Большой"}],)"
            R"("groups":[{"id":10,"name":"Гитара","student_ids":[1],"teacher_id":%1},{"id":11,"name":"Флейта","student_ids":[2],"teacher_id":%2}],)"
            R"("leads":[{"id":40,"name":"Лид"}],"transactions":[{"id":41,"type":"expense","amount":900}],)"
            R"("marks":{"m":1},"next_id":50,"x_studio":"секрет"})").arg(o, p);
        const json::Value doc = *json::parse(text.toUtf8());
        // The first save has to state the version the new studio already has, hence the read.
        // EXPECT again, as a constructor cannot hold an ASSERT.
        const HttpReply saved = saveWhole(doc.with(QStringLiteral("version"), read(owner)[u"version"]), owner);
        EXPECT_EQ(saved.status, 200) << saved.body.toStdString();
    }
};

TEST(TeacherShare, ATeacherReadsOnlyTheirStudentsGroupsAndLessons)
{
    world();
    const Studio s;
    const json::Value view = read(s.olga.token);
    EXPECT_EQ(view[u"role"].toString(), QStringLiteral("teacher"));
    EXPECT_EQ(ids(view[u"students"]), (QList<qint64>{1}));
    EXPECT_EQ(ids(view[u"groups"]), (QList<qint64>{10}));
    // Lesson 20 comes in through student 1 and lesson 22 through group 10; 21 is Pavel's and 23 is
    // nobody's.
    EXPECT_EQ(ids(view[u"lessons"]), (QList<qint64>{20, 22}));
    // Rooms and the counter belong to the whole studio but are still shown: lessons may refer to a
    // room, and new records take their ids from next_id.
    EXPECT_EQ(ids(view[u"rooms"]), (QList<qint64>{30}));
    EXPECT_EQ(view[u"next_id"].toInt(), 50);
    // Checks that the member is missing altogether; an empty list would already tell the teacher
    // that it exists.
    for (const char16_t *absent : {u"leads", u"transactions", u"teachers", u"marks", u"x_studio"})
        EXPECT_FALSE(view.contains(QStringView(absent))) << QString::fromUtf16(absent).toStdString();

    // What changed since then, read by the teacher, carries nothing of Pavel's either.
    const qint64 v = view[u"version"].toInt();
    json::Value owner = read(s.owner);
    // Index 1 in the owner's list is student 2, Pavel's, so the change made here lies wholly
    // outside Olga's share.
    const json::Value renamed = owner.with(QStringLiteral("students"),
        owner[u"students"].withAt(1, owner[u"students"][1].with(QStringLiteral("name"), json::Value("Тайна"))));
    // An ASSERT, because without this rename the search for the new name below would pass without
    // proving anything.
    ASSERT_EQ(saveWhole(renamed, s.owner).status, 200);
    const HttpReply since = http().get(kDataPath + QStringLiteral("?since=") + QString::number(v), s.olga.token);
    // The raw body is searched, so the name would be found wherever in the answer it turned up.
    EXPECT_FALSE(since.body.contains("Тайна")) << since.body.toStdString();
    EXPECT_FALSE(since.body.contains("Лид"));
}

TEST(TeacherShare, ATeachersSaveChangesOnlyTheirShareAndNewStudentsAreTheirs)
{
    world();
    const Studio s;
    json::Value view = read(s.olga.token);
    // The new student is posted without a teacher_id, to see the service fill it in; its id 50 is
    // the studio's current next_id.
    json::Value next = view.with(QStringLiteral("students"),
        view[u"students"].withAt(0, view[u"students"][0].with(QStringLiteral("name"), json::Value("Анна")))
            .appended(*json::parse(QByteArray(R"({"id":50,"name":"Новенький","balance":0})"))));
    // Lesson 51 refers to student 50, who arrives in the same save, so the new student must count
    // as Olga's before the lesson is judged.
    next = next.with(QStringLiteral("lessons"),
                     next[u"lessons"].appended(*json::parse(QByteArray(R"({"id":51,"student_id":50,"date":"2026-12-09"})"))));
    // One past the highest new id, 51.
    next = next.with(QStringLiteral("next_id"), json::Value(52));
    const HttpReply whole = saveWhole(next, s.olga.token);
    ASSERT_EQ(whole.status, 200) << whole.body.toStdString();

    // The same teacher's change sent as a difference.
    view = read(s.olga.token);
    // Built on a fresh read, since the first save changed the document; index 0 is still lesson
    // 20.
    const json::Value held = view.with(QStringLiteral("lessons"),
        view[u"lessons"].withAt(0, view[u"lessons"][0].with(QStringLiteral("status"), json::Value("done"))));
    const HttpReply diff = saveDiff(view, held, s.olga.token);
    ASSERT_EQ(diff.status, 200) << diff.body.toStdString();

    // Read as the owner, because the teacher's view could not show whether the rest of the studio
    // survived.
    const json::Value owner = read(s.owner);
    EXPECT_EQ(ids(owner[u"students"]), (QList<qint64>{1, 2, 3, 50}));
    EXPECT_EQ((*byId(owner[u"students"], 1))[u"name"].toString(), QStringLiteral("Анна"));
    EXPECT_EQ((*byId(owner[u"students"], 50))[u"teacher_id"].toInt(), s.olga.id);
    EXPECT_EQ(ids(owner[u"lessons"]), (QList<qint64>{20, 21, 22, 23, 51}));
    EXPECT_EQ((*byId(owner[u"lessons"], 20))[u"status"].toString(), QStringLiteral("done"));
    EXPECT_EQ(owner[u"next_id"].toInt(), 52);
    // Leads, money records and x_studio were missing from what Olga posted, and missing must not
    // be taken as deleted.
    EXPECT_EQ(ids(owner[u"leads"]), (QList<qint64>{40}));
    EXPECT_EQ(ids(owner[u"transactions"]), (QList<qint64>{41}));
    EXPECT_EQ(owner[u"x_studio"].toString(), QStringLiteral("секрет"));
    EXPECT_EQ(owner[u"teachers"].size(), 2u);

    // The new student is in Olga's view, not in Pavel's; the owner still writes everything.
    EXPECT_EQ(ids(read(s.olga.token)[u"students"]), (QList<qint64>{1, 50}));
    EXPECT_EQ(ids(read(s.pavel.token)[u"students"]), (QList<qint64>{2}));
    // The owner's empty list really does clear the leads, whereas the same list from a teacher is
    // ignored, as the next test shows.
    const HttpReply ownerSave = saveWhole(owner.with(QStringLiteral("leads"), json::Value::array()), s.owner);
    ASSERT_EQ(ownerSave.status, 200) << ownerSave.body.toStdString();
    EXPECT_EQ(read(s.owner)[u"leads"].size(), 0u);
}

TEST(TeacherShare, ATeacherCannotOverwriteAnotherTeachersRecordsOrTheStudiosBusiness)
{
    world();
    const Studio s;
    // Kept whole, version included, to compare with the studio after the refusals.
    const json::Value before = read(s.owner);
    const json::Value view = read(s.olga.token);
    const auto parsed = [](const char *t) { return *json::parse(QByteArray(t)); };

    struct Forbidden {
        const char *what;
        json::Value doc;
        // Left null where the test asks only for some non-empty message.
        const char *named = nullptr;   // the refusal names it
    };
    // Cases that add a record with id 50 to a foreign list also move next_id to 51, as a proper
    // save would, so the refusal cannot be put down to the counter.
    const Forbidden cases[] = {
        {"takes Pavel's student", view.with(QStringLiteral("students"),
                                             view[u"students"].appended(parsed(R"({"id":2,"name":"Мой"})")))},
        {"rewrites Pavel's lesson", view.with(QStringLiteral("lessons"),
                                               view[u"lessons"].appended(parsed(R"({"id":21,"student_id":1})")))},
        {"gives a lesson to Pavel's student",
         view.with(QStringLiteral("lessons"), view[u"lessons"].withAt(0, parsed(R"({"id":20,"student_id":2})")))},
        {"takes a lead's id", view.with(QStringLiteral("students"),
                                         view[u"students"].appended(parsed(R"({"id":40,"name":"X"})")))},
        {"renames the studio's room", view.with(QStringLiteral("rooms"), parsed(R"([{"id":30,"name":"Мой"}])")),
         "Кабинеты"},
        {"deletes the studio's rooms", view.with(QStringLiteral("rooms"), json::Value::array()), "Кабинеты"},
        {"adds a lead", view.with(QStringLiteral("leads"), parsed(R"([{"id":50,"name":"Лид"}])"))
                            .with(QStringLiteral("next_id"), json::Value(51)), "leads"},
        {"adds a money record", view.with(QStringLiteral("transactions"), parsed(R"([{"id":50,"amount":1}])"))
                                     .with(QStringLiteral("next_id"), json::Value(51)), "transactions"},
        {"puts an own student's lesson into Pavel's group",
         view.with(QStringLiteral("lessons"), view[u"lessons"].appended(parsed(R"({"id":50,"student_id":1,"group_id":11})")))
             .with(QStringLiteral("next_id"), json::Value(51)), "11"},
        {"runs the studio's counter up", view.with(QStringLiteral("next_id"), json::Value(9e15)), "next_id"},
    };
    // Each document goes out twice, whole and as a difference, and both must give 403 with the
    // same message. One view serves every case because a refused save leaves the version as it
    // was.
    for (const Forbidden &c : cases) {
        const HttpReply whole = saveWhole(c.doc, s.olga.token);
        EXPECT_EQ(whole.status, 403) << c.what << ": " << whole.body.toStdString();
        EXPECT_FALSE(whole.json.value("error").toString().isEmpty()) << c.what;
        if (c.named) {
            EXPECT_TRUE(whole.json.value("error").toString().contains(QString::fromUtf8(c.named)))
                << c.what << ": " << whole.body.toStdString();
        }
        const HttpReply diff = saveDiff(view, c.doc, s.olga.token);
        EXPECT_EQ(diff.status, 403) << c.what << " (difference): " << diff.body.toStdString();
        EXPECT_EQ(diff.json.value("error"), whole.json.value("error")) << c.what;
    }
    // The version is compared too, so a refusal must not even advance it.
    EXPECT_EQ(read(s.owner), before) << "a refused save changed the studio";

    // Lists that are not the teacher's to hold are ignored, not emptied.
    const json::Value wiped = view.with(QStringLiteral("leads"), json::Value::array())
                                  .with(QStringLiteral("transactions"), json::Value::array())
                                  .with(QStringLiteral("teachers"), json::Value::array());
    ASSERT_EQ(saveWhole(wiped, s.olga.token).status, 200);
    const json::Value after = read(s.owner);
    // The version is left out because this save was accepted and may have moved it; everything
    // else has to be equal.
    EXPECT_EQ(after.without(u"version"), before.without(u"version"));
}

} // namespace
