// Secret links: a student's page and feed, the studio's and a teacher's calendar feeds,
// what each one reveals, revocation, and what the log and the limits do with them.
#include "contract.h"

#include "icscheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Saves a small studio through the data API, makes secret links for it, and opens them without a
// token as their holder would. The document from studio() carries markup and marker strings, so a
// test can look both for what must appear escaped and for what must not appear. Feeds pass through
// icsParsed(), and uids() and event() then find lessons in the result. Tests on the shared service
// each register an owner and save first at version 0, while the limit and key tests start services
// with options of their own. Dates are counted from today in this zone, which the link helpers
// also send.
const QString kZone = QStringLiteral("Europe/Moscow");

// Takes the date in the studio's zone and not the machine's: at 22:30 UTC it is already 01:30 of
// the next day in Moscow, and a UTC date would put each lesson a day early.
QDate today() { return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(kZone.toLatin1())).date(); }
// Gives the date as the document stores it. If today is 2024-01-31, day(2) is "2024-02-02" and
// day(-1) is "2024-01-30".
QString day(int offset) { return today().addDays(offset).toString(Qt::ISODate); }

// The version is the one the saver believes to be current. A newly registered studio is at 0 and a
// successful save raises it by one, so a second save in the same test passes 1.
HttpReply save(const QJsonObject &data, qint64 version, const QByteArray &token)
{
    return http().post(QStringLiteral("/api/v2/data"),
                       QJsonObject{{"data", data}, {"version", version}}, token);
}

// Builds a lesson from defaults that extra may replace or add to. The price is a marker: its
// digits are easy to search for, and the tests check that they reach neither a student's page nor
// a student's feed.
QJsonObject lesson(int id, int student, const QString &date, const QString &time, const QString &status,
                   QJsonObject extra = {})
{
    QJsonObject l{{"id", id}, {"student_id", student}, {"date", date}, {"time", time}, {"duration", 60},
                  {"price", 1234567.25}, {"status", status}, {"paid", false}, {"homework", ""}};
    // insert() replaces the value of a key that is already there, so {"duration", 90} takes the
    // place of the default 60, while a key such as room_id is added.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        l.insert(it.key(), it.value());
    return l;
}

// Student 1 carries markup in every field the page shows, and things it must not show;
// student 2 is someone else of the same studio.
QJsonObject studio()
{
    // Each lesson stands for one case: 40 is coming and has a room, 41 is past with homework, 42
    // is cancelled, 43 belongs to the other student, 44 to the group that both are in, and 45 lies
    // 400 days ahead, outside the window of a page or feed. Tests rely on these ids and on the
    // order of the students, so a lesson added here also changes the expected lists and counts.
    return QJsonObject{
        {"students", QJsonArray{
            QJsonObject{{"id", 1}, {"name", "<script>alert(1)</script>"}, {"balance", 2.5},
                        {"note", "заметка-секрет"}, {"phone", "+79990001122"}, {"tags", QJsonArray{"vip-тег"}}},
            QJsonObject{{"id", 2}, {"name", "Другой Ученик"}, {"balance", 7}},
        }},
        {"groups", QJsonArray{QJsonObject{{"id", 20}, {"name", "\"><img src=x>"}, {"balance", -1},
                                          {"student_ids", QJsonArray{1, 2}}}}},
        {"rooms", QJsonArray{QJsonObject{{"id", 30}, {"name", "Зал & <1>, 2; \\ б"}}}},
        {"lessons", QJsonArray{
            lesson(40, 1, day(2), "15:00", "scheduled", {{"duration", 90}, {"room_id", 30}, {"homework", "гамма <до> мажор"}}),
            lesson(41, 1, day(-1), "10:00", "done",
                   {{"homework", "<b>стр. 5</b>\nи 6"}, {"topic", "Дроби 'и' \"кавычки\""}, {"grade", 5}}),
            lesson(42, 1, day(3), "09:30", "cancelled"),
            lesson(43, 2, day(2), "11:00", "scheduled", {{"homework", "чужое-задание"}}),
            lesson(44, 0, day(4), "18:00", "scheduled", {{"group_id", 20}}),
            lesson(45, 1, day(400), "12:00", "scheduled"),
        }},
        {"next_id", 100},
    };
}

// Returns the path of the student's page, or an empty string when the reply has none; a caller
// that expects a refusal passes status to see why. A repeated call for the same student gives the
// existing link, so tests call it again to get the path instead of keeping it.
QString makeStudentLink(const QByteArray &owner, int studentId, int *status = nullptr)
{
    const HttpReply r = http().post(QStringLiteral("/api/student_link"),
                                    QJsonObject{{"student_id", studentId}, {"time_zone", kZone}}, owner);
    if (status)
        *status = r.status;
    return r.json.value("path").toString();
}

// The token alone decides whose feed this is: an owner's gives the whole studio, a teacher's only
// that teacher's lessons. A refused request yields an empty string.
QString makeFeed(const QByteArray &token)
{
    return http().post(QStringLiteral("/api/calendar_link"), QJsonObject{{"time_zone", kZone}}, token)
        .json.value("path").toString();
}

// Keeps the order of the feed, so comparing two lists checks order as well as content. A feed that
// failed to parse has no events and gives an empty list.
QStringList uids(const QJsonObject &feed)
{
    QStringList out;
    for (const QJsonValue &e : feed.value("events").toArray())
        out.append(e.toObject().value("uid").toString());
    return out;
}

// The dash after the number belongs to the match: without it, asking for lesson 4 would find
// lesson 40. When nothing matches, the empty object's values are undefined and equal no expected
// string or number, so the caller's check fails.
QJsonObject event(const QJsonObject &feed, int lessonId)
{
    for (const QJsonValue &e : feed.value("events").toArray())
        if (e.toObject().value("uid").toString().startsWith(QStringLiteral("lesson-%1-").arg(lessonId)))
            return e.toObject();
    return {};
}

TEST(StudentLink, PageShowsOnlyThatStudentEscapedWithStrictHeaders)
{
    world();
    const QByteArray owner = registerOwner(QStringLiteral("links"));
    ASSERT_EQ(save(studio(), 0, owner).status, 200);
    const QString path = makeStudentLink(owner, 1);
    // The path is /s/ and 64 lowercase hex digits. Later checks cut the token out by position,
    // with mid(3), so they depend on this shape.
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^/s/[0-9a-f]{64}$")).match(path).hasMatch()) << path.toStdString();
    EXPECT_EQ(makeStudentLink(owner, 1), path) << "the existing link is shown again";
    EXPECT_NE(makeStudentLink(owner, 2), path);

    const HttpReply page = http().get(path);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    // The address itself is the secret, so the headers keep it from spreading: no-store keeps
    // copies out of caches, where they would outlast a revocation, noindex keeps the page out of
    // search results, and no-referrer keeps the address from being passed on to another site.
    EXPECT_EQ(page.header("Cache-Control"), "no-store");
    EXPECT_TRUE(page.header("X-Robots-Tag").contains("noindex"));
    EXPECT_EQ(page.header("Referrer-Policy"), "no-referrer");
    const QByteArray csp = page.header("Content-Security-Policy");
    // Everything is forbidden except a style whose hash is listed, so a script would not run even
    // if markup slipped through the escaping. The word unsafe would mean that inline code is
    // allowed in general.
    EXPECT_TRUE(csp.startsWith("default-src 'none'; style-src 'sha256-")) << csp.toStdString();
    EXPECT_FALSE(csp.contains("unsafe")) << csp.toStdString();

    const QString html = QString::fromUtf8(page.body);
    // Besides the escaping, these strings fix how values are written: the balance 2.5 has a
    // decimal comma, -1 uses the minus sign and not a hyphen, and 90 minutes become 1 ч 30 мин.
    // The line break inside the homework stays as it is.
    for (const char *shown : {"&lt;script&gt;alert(1)&lt;/script&gt;", "2,5", "&quot;&gt;&lt;img src=x&gt;",
                              "−1", "15:00 • 1 ч 30 мин • 🚪 Зал &amp; &lt;1&gt;, 2; \\ б",
                              "&lt;b&gt;стр. 5&lt;/b&gt;\nи 6", "Дроби &#39;и&#39; &quot;кавычки&quot;",
                              "Отменён", "18:00 • 1 ч • 👥", "noindex"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(shown))) << shown;
    // The day number has no leading zero, and the space after it keeps a 2 from matching the start
    // of 20.
    const QRegularExpression weekday(QStringLiteral("(пн|вт|ср|чт|пт|сб|вс), %1 ").arg(today().addDays(2).day()));
    EXPECT_TRUE(weekday.match(html).hasMatch()) << "date with its weekday";
    // The markers come from studio(): the student's note, phone and tag, the lesson price, the
    // other student's name and homework, and 12:00, the time of the lesson 400 days ahead. The
    // checks for http:, https: and src= make sure that the page refers to nothing outside.
    for (const char *hidden : {"<script", "<img", "заметка-секрет", "+79990001122", "vip-тег", "1234567",
                               "Другой Ученик", "чужое-задание", "12:00", "http:", "https:", "src=\"",
                               "★"})
        EXPECT_FALSE(html.contains(QString::fromUtf8(hidden))) << hidden;
    // Homework set for a coming lesson stands with that lesson, among the coming ones.
    const qsizetype set = html.indexOf(QStringLiteral("📚 гамма &lt;до&gt; мажор"));
    EXPECT_GT(set, html.indexOf(QStringLiteral("15:00 • 1 ч 30 мин")));
    EXPECT_LT(set, html.indexOf(QStringLiteral("Домашние задания и темы")));
    // The feed link is the page's own, beside it.
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"%1.ics\"").arg(path.mid(3))));
}

TEST(StudentLink, RevokedUnknownAndOtherStudiosAnswerTheSame404)
{
    World &w = world();
    const QByteArray owner = registerOwner(QStringLiteral("revoke"));
    ASSERT_EQ(save(studio(), 0, owner).status, 200);
    const QString path = makeStudentLink(owner, 1);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(http().get(path).status, 200);

    // A well-formed token that was never issued. Its body is the pattern for the other refusals:
    // if any of them differed, a visitor could tell a revoked or mistyped link from one that never
    // existed.
    const HttpReply unknown = http().get(QStringLiteral("/s/") + QString(64, QLatin1Char('a')));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.header("Cache-Control"), "no-store");
    // A token too short, a real one in upper case, a real one with a slash after it, and a
    // student's token on the calendar route. The last three are built from a link that works at
    // this moment, so only their form or route can be the reason for the 404.
    for (const QString &odd : {QStringLiteral("/s/x"), QStringLiteral("/s/") + path.mid(3).toUpper(),
                               path + QStringLiteral("/"), QStringLiteral("/cal/") + path.mid(3) + ".ics"}) {
        const HttpReply r = http().get(odd);
        EXPECT_EQ(r.status, 404) << odd.toStdString();
        EXPECT_EQ(r.body, unknown.body) << odd.toStdString();
    }

    const HttpReply revoked = http().send("DELETE", QStringLiteral("/api/student_link"), R"({"student_id":1})", owner);
    ASSERT_EQ(revoked.status, 200);
    // The page and its feed share one token, so a single revocation has to close both.
    for (const QString &gone : {path, path + QStringLiteral(".ics")}) {
        const HttpReply r = http().get(gone);
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body, unknown.body) << "a revoked link looks like one that never was";
    }
    // Asking again after a revocation must make a new token; bringing back the old one would open
    // the page again to whoever still holds it.
    const QString fresh = makeStudentLink(owner, 1);
    EXPECT_NE(fresh, path);
    EXPECT_EQ(http().get(fresh).status, 200);

    // Only the owner of the studio makes links, and only for a student of that studio.
    int status = 0;
    // The answers differ by how far a request gets: 401 without a sign-in, 403 for a signed-in
    // user who may not make links, and 404 for an owner whose studio has no such student.
    makeStudentLink(w.borisToken, 1, &status);
    EXPECT_EQ(status, 404) << "boris's studio has no student 1";
    makeStudentLink(w.olgaToken, 1, &status);
    EXPECT_EQ(status, 403);
    EXPECT_EQ(http().post(QStringLiteral("/api/student_link"), QJsonObject{{"student_id", 1}}).status, 401);
    makeStudentLink(owner, 999, &status);
    EXPECT_EQ(status, 404);

    // A student removed from the document takes the page along.
    QJsonObject doc = studio();
    // Keeps only the second student. Student 1's lessons stay in the document and the link is not
    // revoked, so the 404 below can come only from the missing student.
    doc.insert("students", QJsonArray{doc.value("students").toArray().at(1)});
    ASSERT_EQ(save(doc, 1, owner).status, 200);
    EXPECT_EQ(http().get(fresh).status, 404);
}

TEST(StudentLink, StudentFeedParsesWithTheStudiosZoneAndCancelledLessons)
{
    world();
    const QByteArray owner = registerOwner(QStringLiteral("feed"));
    ASSERT_EQ(save(studio(), 0, owner).status, 200);
    // The feed's address is the page's with .ics after it, so no separate link has to be made.
    const HttpReply r = http().get(makeStudentLink(owner, 1) + QStringLiteral(".ics"));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "text/calendar; charset=utf-8");
    EXPECT_EQ(r.header("Cache-Control"), "no-store");
    const QJsonObject feed = icsParsed(r.body);
    EXPECT_EQ(feed.value("tzid"), QJsonValue(kZone));
    // Own and group lessons in the window (not lesson 45, 400 days ahead), never another
    // student's.
    QStringList ids = uids(feed);
    // Cuts a uid after the lesson number, since the rest of it is not known to the test:
    // everything past the second dash goes and "lesson-40" is left.
    for (QString &id : ids)
        id = id.section(QLatin1Char('-'), 0, 1);
    // The cancelled lesson 42 is listed and lesson 44 comes in through the group. Lesson 43 is the
    // other student's.
    EXPECT_EQ(ids, (QStringList{"lesson-40", "lesson-41", "lesson-42", "lesson-44"}));

    const QJsonObject first = event(feed, 40);
    // The offset can be written out because Moscow keeps +03:00 all year, so the check holds on
    // whatever day the test runs.
    EXPECT_EQ(first.value("start"), QJsonValue(day(2) + QStringLiteral("T15:00:00+03:00")));
    EXPECT_EQ(first.value("minutes"), QJsonValue(90));
    // The room's name has a comma, a semicolon and a backslash, which iCalendar text must escape.
    // Comparing after a real parser has read the feed shows that they come back unchanged.
    EXPECT_EQ(first.value("location"), QJsonValue(QStringLiteral("Зал & <1>, 2; \\ б")));
    EXPECT_EQ(first.value("status"), QJsonValue("CONFIRMED"));
    EXPECT_EQ(first.value("summary"), QJsonValue(QStringLiteral("Занятие")));
    EXPECT_EQ(event(feed, 42).value("status"), QJsonValue("CANCELLED"));
    // A calendar feed is not HTML, so the markup arrives as plain characters here, while the page
    // shows the same homework with entities.
    EXPECT_EQ(event(feed, 41).value("description"), QJsonValue(QStringLiteral("Домашнее задание: <b>стр. 5</b>\nи 6")));
    EXPECT_EQ(event(feed, 44).value("summary"), QJsonValue(QStringLiteral("Занятие: \"><img src=x>")));
    EXPECT_FALSE(QString::fromUtf8(r.body).contains(QStringLiteral("заметка-секрет")));
    EXPECT_FALSE(r.body.contains("1234567"));

    // UIDs stay put from one fetch to the next.
    EXPECT_EQ(uids(icsParsed(http().get(makeStudentLink(owner, 1) + QStringLiteral(".ics")).body)), uids(feed));
}

TEST(CalendarFeed, StudioFeedHasEveryLessonAndATeachersOnlyTheirOwn)
{
    world();
    const QByteArray owner = registerOwner(QStringLiteral("cal"));
    // Gives each run of this test within one process its own login, so repeating the test does not
    // ask for one that is already taken.
    static int counter = 0;
    const QString login = QStringLiteral("cal-teacher-%1").arg(++counter);
    const HttpReply invited = http().post(QStringLiteral("/api/teachers"),
                                          QJsonObject{{"name", "Вера, преподаватель"}, {"login", login},
                                                      {"password", "teacher-pass"}},
                                          owner);
    ASSERT_EQ(invited.status, 200);
    // The service assigns the id, so the teacher has to be invited before the document can name
    // them as the teacher of student 2.
    const qint64 teacherId = invited.json.value("id").toInteger();
    QJsonObject doc = studio();
    QJsonArray students = doc.value("students").toArray();
    // Qt's JSON arrays hand out copies, so the student is taken out, changed and put back, and
    // then the array is put back into the document; changing the copy alone would save nothing
    // new.
    QJsonObject second = students[1].toObject();
    second.insert("teacher_id", teacherId);
    students[1] = second;
    doc.insert("students", students);
    ASSERT_EQ(save(doc, 0, owner).status, 200);
    const QByteArray teacher = signIn(login, QStringLiteral("teacher-pass"));
    ASSERT_FALSE(teacher.isEmpty());

    const QString studioPath = makeFeed(owner);
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^/cal/[0-9a-f]{64}\\.ics$")).match(studioPath).hasMatch());
    EXPECT_EQ(makeFeed(owner), studioPath);
    const QString teacherPath = makeFeed(teacher);
    ASSERT_FALSE(teacherPath.isEmpty());
    EXPECT_NE(teacherPath, studioPath);

    const QJsonObject all = icsParsed(http().get(studioPath).body);
    // studio() has six lessons, and the one 400 days ahead falls outside the window.
    EXPECT_EQ(uids(all).size(), 5) << "every lesson in the window";
    // The owner's feed names the student or the group, where a student's own feed calls the same
    // kind of event simply Занятие.
    EXPECT_EQ(event(all, 43).value("summary"), QJsonValue(QStringLiteral("Другой Ученик")));
    EXPECT_EQ(event(all, 44).value("summary"), QJsonValue(QStringLiteral("👥 \"><img src=x>")));
    const QJsonObject own = icsParsed(http().get(teacherPath).body);
    QStringList ownIds = uids(own);
    for (QString &id : ownIds)
        id = id.section(QLatin1Char('-'), 0, 1);
    // Only student 2 has this teacher. The group lesson 44 stays out, although student 2 is in
    // that group.
    EXPECT_EQ(ownIds, QStringList{"lesson-43"});
    EXPECT_EQ(own.value("name"), QJsonValue(QStringLiteral("Kavri CRM — Вера, преподаватель")));
    // A feed's token opens no student's page.
    EXPECT_EQ(http().get(QStringLiteral("/s/") + studioPath.mid(5)).status, 404);
    // Tries the bare token too: mid(5) takes off /cal/ and chopped(4) takes off .ics. The check
    // before it kept the ending, and a refusal there could have been due to the ending alone.
    EXPECT_EQ(http().get(QStringLiteral("/s/") + studioPath.mid(5).chopped(4)).status, 404);

    // Revoked, it is gone, and a new one differs; a removed teacher's feed goes with them.
    ASSERT_EQ(http().send("DELETE", QStringLiteral("/api/calendar_link"), {}, owner).status, 200);
    EXPECT_EQ(http().get(studioPath).status, 404);
    EXPECT_NE(makeFeed(owner), studioPath);
    // The teacher's link was never revoked by itself, so the 404 that follows shows that removing
    // the account is enough to close it.
    ASSERT_EQ(http().send("DELETE", QStringLiteral("/api/teachers"),
                          "{\"id\":" + QByteArray::number(teacherId) + "}", owner).status, 200);
    EXPECT_EQ(http().get(teacherPath).status, 404);
}

// The request log prints the route, never the token.
QMutex g_logMutex;
// Filled by collect() and guarded by g_logMutex, because a message handler runs on whichever
// thread logs.
QStringList g_log;
// Keeps only the service's own category, so messages from Qt or the client do not upset the count
// of lines. A context without a category becomes an empty QByteArray and is passed over.
void collect(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) != "kavri.server")
        return;
    QMutexLocker lock(&g_logMutex);
    g_log.append(message);
}

TEST(StudentLink, RequestLogMasksTheToken)
{
    world();
    const QByteArray owner = registerOwner(QStringLiteral("logmask"));
    ASSERT_EQ(save(studio(), 0, owner).status, 200);
    const QString path = makeStudentLink(owner, 1);
    const QString feed = makeFeed(owner);
    {
        // Empties what an earlier run in the same process may have left, since the test counts
        // lines and reads them by index.
        QMutexLocker lock(&g_logMutex);
        g_log.clear();
    }
    // Installed after both links are made and removed after the last fetch, so the log should hold
    // these three requests and nothing of the preparation.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    http().get(path);
    http().get(path + QStringLiteral(".ics"));
    http().get(feed);
    qInstallMessageHandler(previous);
    QMutexLocker lock(&g_logMutex);
    ASSERT_EQ(g_log.size(), 3) << g_log.join('\n').toStdString();
    EXPECT_TRUE(g_log[0].startsWith(QStringLiteral("GET /s/*** 200 "))) << g_log[0].toStdString();
    EXPECT_TRUE(g_log[1].startsWith(QStringLiteral("GET /s/***.ics 200 "))) << g_log[1].toStdString();
    EXPECT_TRUE(g_log[2].startsWith(QStringLiteral("GET /cal/***.ics 200 "))) << g_log[2].toStdString();
    const QString all = g_log.join('\n');
    // Looks for the first 16 digits and not the whole token, so a log line that shortened the
    // token instead of masking it would fail too.
    EXPECT_FALSE(all.contains(path.mid(3, 16)));
    EXPECT_FALSE(all.contains(feed.mid(5, 16)));
}

TEST(StudentLink, PagesAndFeedsAreLimitedPerAddress)
{
    QTemporaryDir dir;
    QString databaseName;
    kavri::server::ServiceOptions options;
    options.database = testDatabase(dir, &databaseName);
    ASSERT_TRUE(options.database);
    options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
    // Only the last of the seven limits is filled in, with three requests allowed; the others keep
    // their empty values. The order of the braces matters, as the members are set by position.
    options.limits = kavri::server::AbuseLimits{{}, {}, {}, {}, {}, {}, {3, 60 * 60 * 1000}};
    QString error;
    auto service = kavri::server::AccountService::start(options, &error);
    ASSERT_TRUE(service) << error.toStdString();
    {
        HttpClient client(service->baseUrl());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(client.get(QStringLiteral("/cal/%1.ics").arg(i)).status, 404);
        // The three requests before it went to the calendar route and found nothing, yet they use
        // up the allowance for student pages: misses count, and both kinds of link draw on one
        // limit. Otherwise this would be a 404.
        const HttpReply limited = client.get(QStringLiteral("/s/") + QString(64, QLatin1Char('0')));
        EXPECT_EQ(limited.status, 429);
        EXPECT_EQ(limited.error(), QStringLiteral("Слишком много попыток. Попробуйте позже."));
    }
    // The service must be gone before its database is dropped: PostgreSQL does not drop a database
    // that still has connections. The client was closed at the end of the block above.
    service.reset();
    if (!databaseName.isEmpty())
        dropTestDatabase(databaseName);
}

// A service started again under another key cannot show the old links: they are made
// anew, and the old ones open nothing.
TEST(StudentLink, AnotherKeyRevokesTheLinksMadeUnderTheOld)
{
    QTemporaryDir dir;
    QString databaseName;
    kavri::server::ServiceOptions options;
    options.database = testDatabase(dir, &databaseName);
    ASSERT_TRUE(options.database);
    options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
    // Starts a service on the same database each time with only the key changed, so any difference
    // between the two runs comes from the key. On failure it returns null, and callers check that
    // before use.
    const auto started = [&](const QByteArray &key) {
        options.linkKey = key;
        QString error;
        auto service = kavri::server::AccountService::start(options, &error);
        EXPECT_TRUE(service) << error.toStdString();
        return service;
    };
    QString oldPath;
    QByteArray owner;
    {
        auto service = started(QByteArray(32, 'a'));
        ASSERT_TRUE(service);
        HttpClient client(service->baseUrl());
        // The owner's token is kept outside the block because the second service must still accept
        // it: another link key ends the links, not the sign-ins.
        owner = client.post(QStringLiteral("/api/register"),
                            QJsonObject{{"login", "keyed"}, {"email", "keyed@example.ru"}, {"password", "password-1"}})
                    .json.value("token").toString().toLatin1();
        ASSERT_EQ(client.post(QStringLiteral("/api/v2/data"), QJsonObject{{"data", studio()}, {"version", 0}}, owner).status,
                  200);
        oldPath = client.post(QStringLiteral("/api/student_link"), QJsonObject{{"student_id", 1}}, owner)
                      .json.value("path").toString();
        ASSERT_EQ(client.get(oldPath).status, 200);
    }
    {
        auto service = started(QByteArray(32, 'b'));
        ASSERT_TRUE(service);
        HttpClient client(service->baseUrl());
        // The row for the old link may still be in the database, but the address must open nothing
        // under the new key, even before a new link has been asked for.
        EXPECT_EQ(client.get(oldPath).status, 404);
        const QString path = client.post(QStringLiteral("/api/student_link"), QJsonObject{{"student_id", 1}}, owner)
                                 .json.value("path").toString();
        EXPECT_NE(path, oldPath);
        EXPECT_EQ(client.get(path).status, 200);
        // A second request returns the same path, so the link is replaced once after the change of
        // key and not at every request.
        EXPECT_EQ(client.post(QStringLiteral("/api/student_link"), QJsonObject{{"student_id", 1}}, owner)
                      .json.value("path").toString(),
                  path);
    }
    if (!databaseName.isEmpty())
        dropTestDatabase(databaseName);
}

} // namespace
