// Demo studios: deterministic, the promised sizes, consistent references, and an account
// that signs in to exactly the generated studio.
#include "http_client.h"
#include "server/document.h"
#include "server/server.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using kavri::server::demo::Size;
// A fixed day keeps the generated studio and the date limits below the same on every run.
const QDate kToday(2024, 5, 15);

// A set drops repeats, so comparing its size with the number of records shows whether an id was
// used twice.
QSet<qint64> idsOf(const json::Value &list)
{
    QSet<qint64> ids;
    for (const json::Value &r : list.toArray())
        ids.insert(r["id"].toInt());
    return ids;
}

TEST(Demo, SameSeedSameStudioOtherSeedOtherStudio)
{
    const json::Value a = kavri::server::demo::generateStudio(Size::Small, 7, kToday);
    // Comparing the serialised text covers the whole studio at once, the order of its records
    // included.
    EXPECT_EQ(json::stringify(a), json::stringify(kavri::server::demo::generateStudio(Size::Small, 7, kToday)));
    EXPECT_NE(json::stringify(a), json::stringify(kavri::server::demo::generateStudio(Size::Small, 8, kToday)));
}

TEST(Demo, SmallStudioIsConsistentAndHasEverythingAPageShows)
{
    const json::Value doc = kavri::server::demo::generateStudio(Size::Small, 1, kToday);
    const json::Value &students = doc["students"];
    const json::Value &lessons = doc["lessons"];
    EXPECT_GE(students.size(), 20u);
    EXPECT_LE(students.size(), 30u);
    EXPECT_EQ(doc["rooms"].size(), 3u);
    EXPECT_EQ(doc["groups"].size(), 2u);

    // One id counter across all six lists, and next_id past every id.
    qint64 total = 0;
    QSet<qint64> all;
    for (const char *list : {"students", "lessons", "rooms", "groups", "leads", "transactions"}) {
        total += qint64(doc[QLatin1StringView(list)].size());
        all.unite(idsOf(doc[QLatin1StringView(list)]));
    }
    // Holds only if no id repeats within a list or between lists: a student and a room both
    // numbered 5 would add 2 to the total but 1 to the set.
    EXPECT_EQ(all.size(), total);
    EXPECT_GT(doc["next_id"].toInt(), *std::max_element(all.begin(), all.end()));
    // The fallback of -1 makes a missing version fail instead of passing as 0.
    EXPECT_EQ(doc["version"].toInt(-1), 0);

    // Every stage of the funnel, lessons referring to existing records, a mix of outcomes,
    // lessons from two months back to a month ahead.
    QSet<QString> stages;
    for (const json::Value &l : doc["leads"].toArray())
        stages.insert(l["stage"].toString());
    EXPECT_EQ(stages, (QSet<QString>{"new", "contacted", "trial", "paid", "student", "lost"}));

    const QSet<qint64> studentIds = idsOf(students), groupIds = idsOf(doc["groups"]), roomIds = idsOf(doc["rooms"]);
    QSet<QString> statuses;
    int paid = 0;
    // ISO dates sort as text in calendar order. "9999" sorts after the dates compared here and the
    // null string before them, so the first lesson replaces both.
    QString first = QStringLiteral("9999"), last;
    for (const json::Value &l : lessons.toArray()) {
        // A lesson belongs either to a group, with student_id 0, or to one student whose record
        // must exist.
        if (l.contains("group_id")) {
            EXPECT_TRUE(groupIds.contains(l["group_id"].toInt()));
            EXPECT_EQ(l["student_id"].toInt(-1), 0);
        } else {
            EXPECT_TRUE(studentIds.contains(l["student_id"].toInt()));
        }
        if (l.contains("room_id")) {
            EXPECT_TRUE(roomIds.contains(l["room_id"].toInt()));
        }
        statuses.insert(l["status"].toString());
        paid += l["paid"].toBool() ? 1 : 0;
        first = std::min(first, l["date"].toString());
        last = std::max(last, l["date"].toString());
    }
    EXPECT_EQ(statuses, (QSet<QString>{"scheduled", "done", "cancelled"}));
    EXPECT_GT(paid, 0);
    // With today at 2024-05-15, the earliest lesson must be on 2024-03-23 or before and the latest
    // on 2024-06-07 or after.
    EXPECT_LE(first, kToday.addDays(-53).toString(Qt::ISODate));
    EXPECT_GE(last, kToday.addDays(23).toString(Qt::ISODate));

    // A small studio's rooms never clash: no stored lesson conflicts with another.
    for (const json::Value &l : lessons.toArray()) {
        // Lessons without a room and cancelled ones occupy nothing, so they are not checked as the
        // lesson being placed.
        if (!l.contains("room_id") || l["status"].toString() == QLatin1String("cancelled"))
            continue;
        const QString time = l["time"].toString();
        // Minutes since midnight: "09:30" gives 9 * 60 + 30 = 570, with mid(3) skipping the colon.
        const qint64 start = time.left(2).toInt() * 60 + time.mid(3).toInt();
        // The lesson is taken out of the document first, because it occupies its own room at its
        // own time and would count as a clash with itself.
        const json::Value others = doc.with(QStringLiteral("lessons"), [&] {
            json::Array rest;
            for (const json::Value &o : lessons.toArray())
                if (o["id"].toInt() != l["id"].toInt())
                    rest.push_back(o);
            return json::Value::array(std::move(rest));
        }());
        EXPECT_FALSE(kavri::server::document::roomConflict(others, l["date"].toString(), l["room_id"].toInt(),
                                                           start, l["duration"].toInt()))
            << "lesson " << l["id"].toInt();
    }
}

TEST(Demo, LargeStudioHasTheBenchmarkSizes)
{
    const json::Value doc = kavri::server::demo::generateStudio(Size::Large, 3, kToday);
    EXPECT_EQ(doc["students"].size(), 5000u);
    EXPECT_EQ(doc["lessons"].size(), 100000u);
    EXPECT_EQ(doc["leads"].size(), 2000u);
    EXPECT_EQ(doc["transactions"].size(), 5000u);
}

TEST(Demo, DemoAccountSignsInToTheGeneratedStudio)
{
    kavri::server::ServiceOptions options;
    // SQLite keeps this database in memory, so the test leaves no file behind.
    options.databasePath = QStringLiteral(":memory:");
    QString error;
    const auto service = kavri::server::AccountService::start(options, &error);
    ASSERT_TRUE(service) << error.toStdString();
    ASSERT_TRUE(service->createDemoAccount(QStringLiteral("demo"), QStringLiteral("demo-password"),
                                           Size::Small, 5, &error))
        << error.toStdString();
    // The same login in capitals must be refused, so logins that differ only in case count as one
    // account.
    EXPECT_FALSE(service->createDemoAccount(QStringLiteral("DEMO"), QStringLiteral("x-password"),
                                            Size::Small, 5, &error));

    HttpClient client(service->baseUrl());
    const HttpReply login = client.post(QStringLiteral("/api/login"),
                                        QByteArray(R"({"login":"demo","password":"demo-password"})"));
    ASSERT_EQ(login.status, 200);
    const QByteArray token = login.json.value("token").toString().toLatin1();
    const HttpReply data = client.get(QStringLiteral("/api/v2/data"), token);
    ASSERT_EQ(data.status, 200);
    const auto served = json::parse(data.body);
    ASSERT_TRUE(served);
    // The seed, 5, is the one given to createDemoAccount, and the date is the current UTC day, so
    // the account's studio has to be generated for that same day.
    const json::Value expected = kavri::server::demo::generateStudio(
        Size::Small, 5, QDateTime::currentDateTimeUtc().date());
    // The reply carries a teachers list that the generator does not make, so it is removed before
    // the texts are compared.
    EXPECT_EQ(json::stringify(served->without(u"teachers")), json::stringify(expected));
}

} // namespace
