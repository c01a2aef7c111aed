// The document routes: defaults, version check, member order, service-owned members,
// teachers' view, concurrent writers, and the room-conflict check.
#include "contract.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Joins the document into the request as raw text instead of building a QJsonObject, which sorts
// its keys: the order and spelling of the members reach the service just as the test wrote them.
// data must already be valid JSON, since it is neither checked nor escaped here.
HttpReply save(const QByteArray &data, qint64 version, const QByteArray &token)
{
    return http().post(QStringLiteral("/api/v2/data"),
                       "{\"data\":" + data + ",\"version\":" + QByteArray::number(version) + "}", token);
}

TEST(Document, NewAccountStartsFromTheDefaultsAtVersionZero)
{
    world();
    const QByteArray token = registerOwner(QStringLiteral("fresh"));
    const HttpReply r = http().get(QStringLiteral("/api/v2/data"), token);
    ASSERT_EQ(r.status, 200);
    // The body is compared as bytes, so the order of the members and the lack of spaces are part
    // of what is checked, down to version and teachers coming last.
    EXPECT_EQ(r.body, QByteArray(R"({"students":[],"lessons":[],"rooms":[],"groups":[],"leads":[],)"
                                 R"("transactions":[],"marks":{},"next_id":1,"version":0,"teachers":[]})"));
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), token).json.value("version"), QJsonValue(0));
}

TEST(Document, AcceptedSaveBumpsTheVersionAndAStaleOneGets409WithTheCurrent)
{
    world();
    const QByteArray token = registerOwner(QStringLiteral("versions"));
    HttpReply r = save(R"({"next_id":2,"marks":{"a":1}})", 0, token);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json.value("version"), QJsonValue(1));

    r = save(R"({"next_id":99})", 0, token);   // built on version 0, which is gone
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.json.value("version"), QJsonValue(1));
    r = save(R"({"next_id":99})", 7, token);   // a version from the future is as stale
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.json.value("version"), QJsonValue(1));

    // next_id is still the 2 of the first save, so neither refused save wrote its 99.
    const HttpReply stored = http().get(QStringLiteral("/api/v2/data"), token);
    EXPECT_EQ(stored.json.value("next_id"), QJsonValue(2)) << "a refused save changed the document";

    // Version 1, the number both 409 answers gave, is accepted now: refusals use up no version,
    // and the next one is 2.
    r = save(R"({"next_id":3})", 1, token);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json.value("version"), QJsonValue(2));
    EXPECT_EQ(http().get(QStringLiteral("/api/v2/version"), token).json.value("version"), QJsonValue(2));
}

TEST(Document, MemberOrderAndUnknownMembersArePreservedByteForByte)
{
    world();
    const QByteArray token = registerOwner(QStringLiteral("order"));
    // Keys out of alphabetical order at several depths, escapes, Cyrillic text, a fraction and an
    // empty object: parsing the document into sorted objects and writing it out again would change
    // the bytes.
    const QByteArray data =
        R"({"zeta":{"y":[3,1,{"q":null,"b":true}],"x":"Привет, \"мир\"\n"},"students":[{"name":"Аня","id":5,)"
        R"("custom":{"b":2,"a":1}}],"version":0,"next_id":6,"alpha":1.5,"lessons":[{"moved":true,"id":4}],"empty":{}})";
    ASSERT_EQ(save(data, 0, token).status, 200);
    const HttpReply r = http().get(QStringLiteral("/api/v2/data"), token);
    QByteArray expected = data;
    // Two changes are expected. The client's version member is rewritten where it stands, from 0
    // to 1, and teachers, which the client left out, goes in at the end: the closing brace is cut
    // off and put back after the empty list.
    expected.replace(R"("version":0)", R"("version":1)");
    expected.chop(1);
    expected += R"(,"teachers":[]})";
    EXPECT_EQ(r.body, expected);
}

TEST(Document, VersionRoleTeachersAndStudentNamesAreTheServicesToSet)
{
    World &w = world();
    const QByteArray data =
        R"({"students":[],"role":"teacher","version":41,"teachers":[{"id":1,"name":"Фальшивый","login":"x"}],)"
        R"("student_names":{"7":"Чужой"},"next_id":1})";
    // The studio belongs to the shared World, so its version depends on what ran before and is
    // read first. With v at 3 the save must end at 4: the version beside the document decides, and
    // the 41 inside it counts for nothing.
    const qint64 v = http().get(QStringLiteral("/api/v2/version"), w.annaToken).json.value("version").toInteger();
    const HttpReply saved = save(data, v, w.annaToken);
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();

    const HttpReply owner = http().get(QStringLiteral("/api/v2/data"), w.annaToken);
    // The owner's view: no role, no student_names, the real teachers where the client had them.
    EXPECT_EQ(owner.body, QByteArray(R"({"students":[],"version":)") + QByteArray::number(v + 1) +
                              R"(,"teachers":[{"id":)" + QByteArray::number(w.olgaId) +
                              R"(,"name":"Ольга Петровна","login":"olga"}],"next_id":1})");

    // The teacher's view: the same studio, role "teacher", no list of the other teachers.
    const HttpReply teacher = http().get(QStringLiteral("/api/v2/data"), w.olgaToken);
    EXPECT_EQ(teacher.body, QByteArray(R"({"students":[],"version":)") + QByteArray::number(v + 1) +
                                R"(,"next_id":1,"role":"teacher"})");
}

TEST(Document, ATeachersSaveReachesTheOwnerWithoutTheTeacherRole)
{
    World &w = world();
    const HttpReply before = http().get(QStringLiteral("/api/v2/data"), w.olgaToken);
    ASSERT_EQ(before.json.value("role"), QJsonValue("teacher"));
    // The document goes back as the teacher received it, role included, with one student added.
    // The service has to drop the role itself.
    QJsonObject doc = before.json;
    const qint64 id = doc.value("next_id").toInteger();
    QJsonArray students = doc.value("students").toArray();
    students.append(QJsonObject{{"id", id}, {"name", "Ученик Ольги"}});
    doc.insert("students", students);
    doc.insert("next_id", id + 1);
    const HttpReply saved = http().post(QStringLiteral("/api/v2/data"),
                                        QJsonObject{{"data", doc}, {"version", before.json.value("version")}},
                                        w.olgaToken);
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
    const HttpReply owner = http().get(QStringLiteral("/api/v2/data"), w.annaToken);
    EXPECT_EQ(owner.json.value("students").toArray().last().toObject().value("name"), QJsonValue("Ученик Ольги"));
    EXPECT_FALSE(owner.json.contains("role"));
    EXPECT_EQ(owner.json.value("version"), saved.json.value("version"));
}

// Several devices saving to one studio at once: each writes its own marks, reloading on a
// conflict. Every write the service accepted must be in the final document.
TEST(Document, ConcurrentSavesNeverLoseAnAcceptedWrite)
{
    World &w = world();
    const QByteArray token = registerOwner(QStringLiteral("busy"));
    constexpr int kWriters = 4;
    constexpr int kWritesEach = 6;
    QMutex mutex;
    QList<qint64> acceptedVersions;
    QStringList failures;

    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kWriters; ++t) {
        // t is copied because the loop goes on changing it. The rest is captured by reference,
        // which holds as long as the threads are waited for before this function can return, so no
        // ASSERT may stand between the start and the wait.
        threads.emplace_back(QThread::create([&, t] {
            HttpClient client(w.base(t));   // writers on different instances race
            int done = 0;
            // The limit of 500 attempts turns endless conflicts into a wrong count at the end
            // instead of a test that hangs.
            for (int attempt = 0; done < kWritesEach && attempt < 500; ++attempt) {
                const HttpReply current = client.get(QStringLiteral("/api/v2/data"), token);
                QJsonObject doc = current.json;
                QJsonObject marks = doc.value("marks").toObject();
                // The key names the writer and its write, such as w2-3. done does not move on a
                // conflict, so the same mark is put into a freshly read document on the next
                // attempt.
                marks.insert(QStringLiteral("w%1-%2").arg(t).arg(done), done);
                doc.insert("marks", marks);
                const HttpReply r = client.post(QStringLiteral("/api/v2/data"),
                                                QJsonObject{{"data", doc}, {"version", doc.value("version")}},
                                                token);
                // Taken after both requests, so the lock guards the two shared lists and does not
                // stop the writers from racing.
                QMutexLocker lock(&mutex);
                if (r.status == 200) {
                    acceptedVersions.append(r.json.value("version").toInteger());
                    ++done;
                } else if (r.status != 409) {
                    failures.append(QString::number(r.status) + QLatin1Char(' ') + QString::fromUtf8(r.body));
                    return;
                }
            }
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();

    ASSERT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    ASSERT_EQ(acceptedVersions.size(), kWriters * kWritesEach);
    EXPECT_EQ(QSet<qint64>(acceptedVersions.begin(), acceptedVersions.end()).size(),
              kWriters * kWritesEach) << "two saves were accepted with the same version";
    const HttpReply final = http().get(QStringLiteral("/api/v2/data"), token);
    // The studio began at 0 and only accepted saves move the version, so four writers with six
    // writes each end at 24.
    EXPECT_EQ(final.json.value("version"), QJsonValue(kWriters * kWritesEach));
    // A save accepted on top of an old document would wipe out another writer's mark, which shows
    // here as a missing key.
    const QJsonObject marks = final.json.value("marks").toObject();
    for (int t = 0; t < kWriters; ++t)
        for (int k = 0; k < kWritesEach; ++k)
            EXPECT_TRUE(marks.contains(QStringLiteral("w%1-%2").arg(t).arg(k))) << t << "-" << k;
}

struct ConflictCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char *name;
    const char *date;
    int room;
    // Minutes since midnight, as sent in the request: 9 * 60 + 30 is 570, or 09:30. duration is in
    // minutes too.
    int start;
    int duration;
    const char *time;   // nullptr: no conflict
};

// Stored lessons of the studio the checks run against (rooms 1 and 2).
const QByteArray kLessons =
    R"({"lessons":[)"
    R"({"id":1,"date":"2024-05-02","time":"10:00","duration":60,"room_id":1,"status":"scheduled"},)"
    R"({"id":2,"date":"2024-05-02","time":"12:00","duration":90,"room_id":1,"status":"cancelled"},)"
    R"({"id":3,"date":"2024-05-02","time":"14:00","room_id":1,"status":"done"},)"
    R"({"id":4,"date":"2024-05-02","time":"16:00","duration":30,"room_id":2,"status":"scheduled"},)"
    R"({"id":5,"date":"2024-05-02","time":"16:15","duration":30,"room_id":2,"status":"scheduled"},)"
    R"({"id":6,"date":"2024-05-03","time":"10:00","duration":60,"room_id":1,"status":"scheduled"},)"
    R"({"id":7,"date":"2024-05-02","time":"18:00","duration":60,"status":"scheduled"})"
    R"(],"next_id":8})";

class ConflictCheck : public ::testing::TestWithParam<ConflictCase> {
protected:
    static QByteArray token()
    {
        // Shared by all cases: the first one registers the studio and stores the lessons at
        // version 0, and later ones reuse the token. Saving again at 0 would be stale.
        static QByteArray t;
        if (t.isEmpty()) {
            t = registerOwner(QStringLiteral("rooms"));
            EXPECT_EQ(save(kLessons, 0, t).status, 200);
        }
        return t;
    }
};

TEST_P(ConflictCheck, FirstOverlappingLessonInTheRoomThatDay)
{
    world();
    const ConflictCase c = GetParam();
    const HttpReply r = http().post(QStringLiteral("/api/conflict_check"),
                                    QJsonObject{{"date", c.date}, {"room_id", c.room},
                                                {"start", c.start}, {"duration", c.duration}},
                                    token());
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    if (c.time) {
        EXPECT_EQ(r.json.value("conflict"), QJsonValue(true));
        // time is the start of the stored lesson that is in the way, not the time asked for.
        EXPECT_EQ(r.json.value("time"), QJsonValue(c.time));
    } else {
        EXPECT_EQ(r.json.value("conflict"), QJsonValue(false)) << r.body.toStdString();
    }
}

// A lesson takes its start minute but not its end minute: in room 1, 09:00 for 60 minutes ends at
// 10:00 and is free, as is 11:00, when lesson 1 is over. Lesson 3 has no duration and counts as 60
// minutes, so 14:59 meets it and 15:00 does not. In room 2, 16:20 falls into both lesson 4 (16:00
// to 16:30) and lesson 5 (16:15 to 16:45), and the answer is the one stored first.
INSTANTIATE_TEST_SUITE_P(
    Rooms, ConflictCheck,
    ::testing::Values(
        ConflictCase{"overlaps_start", "2024-05-02", 1, 9 * 60 + 30, 60, "10:00"},
        ConflictCase{"inside", "2024-05-02", 1, 10 * 60 + 15, 15, "10:00"},
        ConflictCase{"ends_when_it_starts", "2024-05-02", 1, 9 * 60, 60, nullptr},
        ConflictCase{"starts_when_it_ends", "2024-05-02", 1, 11 * 60, 30, nullptr},
        ConflictCase{"cancelled_lesson_frees_the_room", "2024-05-02", 1, 12 * 60 + 30, 30, nullptr},
        ConflictCase{"no_duration_counts_an_hour", "2024-05-02", 1, 14 * 60 + 59, 10, "14:00"},
        ConflictCase{"no_duration_ends_after_an_hour", "2024-05-02", 1, 15 * 60, 10, nullptr},
        ConflictCase{"first_in_document_order", "2024-05-02", 2, 16 * 60 + 20, 5, "16:00"},
        ConflictCase{"other_room", "2024-05-02", 3, 10 * 60, 60, nullptr},
        ConflictCase{"other_date", "2024-05-04", 1, 10 * 60, 60, nullptr},
        ConflictCase{"lesson_without_room", "2024-05-02", 4, 18 * 60, 60, nullptr},
        ConflictCase{"room_zero_never", "2024-05-02", 0, 10 * 60, 60, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
