// Students' reminders: when each is due across time zones and their changes of offset,
// which lessons and students get one, what the mail says (hostile names and homework
// escaped), the unsubscribe token, and the scheduler over a real SQLite store with a fake
// clock and a scripted mail server: once per lesson and address across passes, restarts
// and edits, notices for lessons cancelled after their reminder, retries with back-off
// and addresses refused for good.
#include "server/reminders.h"
#include "server/reminderscheduler.h"
#include "server/sqlstorage.h"
#include "service/json/value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace kavri::server;
using reminders::Mode;

qint64 utcMs(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

struct Due {
    const char *name;
    const char *zone;
    const char *date;
    const char *time;
    Mode mode;
    const char *dueUtc;   // ISO with Z
};

class DueMoment : public ::testing::TestWithParam<Due> {};

TEST_P(DueMoment, FollowsTheStudiosWallClock)
{
    const Due &c = GetParam();
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid());
    const QDateTime start(QDate::fromString(QString::fromLatin1(c.date), Qt::ISODate),
                          QTime::fromString(QString::fromLatin1(c.time), QStringLiteral("HH:mm")), zone);
    EXPECT_EQ(reminders::dueAt(start, c.mode).toUTC(), QDateTime::fromString(QString::fromLatin1(c.dueUtc), Qt::ISODate))
        << reminders::dueAt(start, c.mode).toUTC().toString(Qt::ISODate).toStdString();
}

// Berlin springs forward on 2026-03-29 and falls back on 2026-10-25, New York springs
// forward on 2026-03-08; Moscow keeps +3. The evening reminder is 18:00 on the clock of the
// day before, whatever the offset did; 24 h and 3 h are hours of real time.
INSTANTIATE_TEST_SUITE_P(
    Zones, DueMoment,
    ::testing::Values(
        Due{"berlin_spring_evening", "Europe/Berlin", "2026-03-29", "10:00", Mode::Evening, "2026-03-28T17:00:00Z"},
        Due{"berlin_spring_day", "Europe/Berlin", "2026-03-29", "10:00", Mode::Day, "2026-03-28T08:00:00Z"},
        Due{"berlin_spring_3h", "Europe/Berlin", "2026-03-29", "10:00", Mode::ThreeHours, "2026-03-29T05:00:00Z"},
        Due{"berlin_autumn_evening", "Europe/Berlin", "2026-10-25", "10:00", Mode::Evening, "2026-10-24T16:00:00Z"},
        Due{"berlin_autumn_day", "Europe/Berlin", "2026-10-25", "10:00", Mode::Day, "2026-10-24T09:00:00Z"},
        Due{"new_york_spring_evening", "America/New_York", "2026-03-08", "09:00", Mode::Evening, "2026-03-07T23:00:00Z"},
        Due{"new_york_spring_day", "America/New_York", "2026-03-08", "09:00", Mode::Day, "2026-03-07T13:00:00Z"},
        Due{"moscow_evening", "Europe/Moscow", "2026-03-29", "10:00", Mode::Evening, "2026-03-28T15:00:00Z"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReminderModes, IdsReadBack)
{
    for (const Mode m : {Mode::Evening, Mode::Day, Mode::ThreeHours})
        EXPECT_EQ(reminders::modeFromId(reminders::modeId(m)), m);
    EXPECT_FALSE(reminders::modeFromId(QStringLiteral("1h")));
}

// A studio of students with and without reminders, lessons of every kind.
QJsonObject studio(const QString &date)
{
    const auto student = [](int id, const char *name, bool remind, const char *email, const char *parent) {
        QJsonObject s{{"id", id}, {"name", QString::fromUtf8(name)}, {"tags", QJsonArray()}, {"note", ""}, {"balance", 0}};
        if (remind)
            s.insert("remind", true);
        if (*email)
            s.insert("email", QString::fromUtf8(email));
        if (*parent)
            s.insert("parent_email", QString::fromUtf8(parent));
        return s;
    };
    const auto lesson = [&date](int id, int student, const char *time, const char *status, QJsonObject extra = {}) {
        QJsonObject l{{"id", id}, {"student_id", student}, {"date", date}, {"time", time},
                      {"duration", 90}, {"status", status}, {"price", 0}, {"paid", false}, {"homework", ""}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            l.insert(it.key(), it.value());
        return l;
    };
    return QJsonObject{
        {"version", 1},
        {"next_id", 100},
        {"students", QJsonArray{student(1, "Аня", true, "anya@example.ru", " parent@example.ru "),
                                student(2, "Боря", false, "borya@example.ru", ""),
                                student(3, "Вика", true, "not an address", ""),
                                student(4, "Гоша", true, "gosha@example.ru", "GOSHA@example.ru")}},
        {"groups", QJsonArray{QJsonObject{{"id", 50}, {"name", "Хор"}, {"student_ids", QJsonArray{1, 2, 4}}}}},
        {"rooms", QJsonArray{QJsonObject{{"id", 60}, {"name", "Зал 1"}}}},
        {"lessons", QJsonArray{lesson(10, 1, "10:00", "scheduled", {{"room_id", 60}, {"homework", "Гаммы"}}),
                               lesson(11, 2, "10:00", "scheduled"),
                               lesson(12, 3, "10:00", "scheduled"),
                               lesson(13, 1, "11:00", "cancelled"),
                               lesson(14, 1, "12:00", "scheduled", {{"moved", true}}),
                               lesson(15, 1, "13:00", "done"),
                               lesson(16, 0, "14:00", "scheduled", {{"group_id", 50}})}}};
}

json::Value tree(const QJsonObject &o)
{
    return *json::parse(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

TEST(ReminderPlan, OnlyStudentsWhoAskedAndLessonsThatStillHappen)
{
    const QTimeZone zone("Europe/Moscow");
    const json::Value doc = tree(studio(QStringLiteral("2026-05-12")));
    const auto mails = reminders::plan(doc, Mode::Evening, zone, QDateTime::fromString("2026-05-11T12:00:00Z", Qt::ISODate),
                                       48LL * 3600 * 1000);
    std::multimap<qint64, QString> got;
    for (const auto &m : mails)
        got.emplace(m.lessonId, reminders::kindId(m.kind) + QLatin1Char(' ') + m.address + QLatin1Char(' ')
                                    + reminders::recipientId(m.recipient));
    // Боря asked for nothing, Вика has no usable address, a moved or held lesson is no
    // reminder, and Гоша's parent address is his own.
    const std::multimap<qint64, QString> want{
        {10, "remind anya@example.ru student"},   {10, "remind parent@example.ru parent"},
        {13, "cancel anya@example.ru student"},   {13, "cancel parent@example.ru parent"},
        {16, "remind anya@example.ru student"},   {16, "remind parent@example.ru parent"},
        {16, "remind gosha@example.ru student"},
    };
    EXPECT_EQ(got, want);
    for (const auto &m : mails) {
        if (m.lessonId != 10)
            continue;
        EXPECT_EQ(m.room, QStringLiteral("Зал 1"));
        EXPECT_EQ(m.homework, QStringLiteral("Гаммы"));
        EXPECT_EQ(m.minutes, 90);
        EXPECT_EQ(m.dueMs, utcMs("2026-05-11T15:00:00Z"));
        EXPECT_EQ(m.startMs, utcMs("2026-05-12T07:00:00Z"));
    }
    // Outside the window: nothing.
    EXPECT_TRUE(reminders::plan(doc, Mode::Evening, zone, QDateTime::fromString("2026-05-13T12:00:00Z", Qt::ISODate),
                                48LL * 3600 * 1000)
                    .empty());
}

QString decoded(const QByteArray &payload, const QByteArray &type)
{
    const qsizetype at = payload.indexOf("Content-Type: " + type);
    if (at < 0)
        return {};
    const qsizetype body = payload.indexOf("\r\n\r\n", at) + 4;
    const qsizetype end = payload.indexOf("\r\n--", body);
    return QString::fromUtf8(QByteArray::fromBase64(payload.mid(body, end - body).replace("\r\n", "")));
}

TEST(ReminderMessage, EveryValueIsEscapedAndNoHeaderCanBeAdded)
{
    reminders::Mail mail;
    mail.address = QStringLiteral("anya@example.ru");
    mail.studentName = QStringLiteral("<script>alert(1)</script>\r\nBcc: evil@x.ru");
    mail.homework = QStringLiteral("</td><img src=x onerror=alert(1)> & \"q\" 'a'\nстрока 2");
    mail.room = QStringLiteral("<b>Зал</b>");
    mail.onlineLink = QStringLiteral("javascript:alert(1)");
    mail.date = QDate(2026, 1, 5);
    mail.time = QTime(10, 0);
    mail.minutes = 90;
    const MailMessage m = reminders::message(mail, QStringLiteral("https://crm.example.ru/u/1-2-abc"),
                                             QStringLiteral("https://crm.example.ru/s/TOKEN"));
    EXPECT_EQ(m.subject, QStringLiteral("Напоминание: занятие пн, 5 января в 10:00"));
    const QByteArray payload = smtpPayload(m, QStringLiteral("no-reply@kavri.test"), "Mon, 5 Jan 2026 10:00:00 +0000",
                                           "id@kavri.test");
    const QByteArray head = payload.left(payload.indexOf("\r\n\r\n"));
    EXPECT_TRUE(head.contains("\r\nList-Unsubscribe: <https://crm.example.ru/u/1-2-abc>\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nList-Unsubscribe-Post: List-Unsubscribe=One-Click\r\n"));
    for (const QByteArray &line : payload.split('\n'))
        EXPECT_FALSE(line.startsWith("Bcc")) << line.toStdString();

    const QString text = decoded(payload, "text/plain");
    const QString html = decoded(payload, "text/html");
    EXPECT_TRUE(text.contains(QStringLiteral("Длительность: 1 ч 30 мин")));
    EXPECT_TRUE(text.contains(QStringLiteral("Кабинет: <b>Зал</b>")));
    EXPECT_TRUE(text.contains(QStringLiteral("Личный кабинет: https://crm.example.ru/s/TOKEN")));
    for (const char *raw : {"<script", "<img", "<b>Зал", "'a'", "href=\"javascript"})
        EXPECT_FALSE(html.contains(QString::fromUtf8(raw))) << raw << "\n" << html.toStdString();
    for (const char *escaped : {"&lt;script&gt;", "&lt;img src=x", "&amp; &quot;q&quot; &#39;a&#39;<br>строка 2",
                                "&lt;b&gt;Зал&lt;/b&gt;", "<a href=\"https://crm.example.ru/s/TOKEN\">"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(escaped))) << escaped << "\n" << html.toStdString();
}

TEST(UnsubscribeToken, OpensOnlyWhatItWasMadeFor)
{
    const QByteArray key(32, 'k');
    const QByteArray token = reminders::unsubscribeToken(key, 7, 42);
    EXPECT_EQ(reminders::readUnsubscribeToken(key, token), (std::pair<qint64, qint64>{7, 42}));
    const QByteArray mac = token.mid(token.lastIndexOf('-') + 1);
    const QList<QByteArray> forged{
        "7-43-" + mac,                              // another student
        "8-42-" + mac,                              // another studio
        "07-42-" + mac,                             // another spelling
        token.left(token.size() - 1) + (token.endsWith('0') ? "1" : "0"),
        reminders::unsubscribeToken(QByteArray(32, 'o'), 7, 42),   // another key
        "7-42",
        "",
    };
    for (const QByteArray &t : forged)
        EXPECT_FALSE(reminders::readUnsubscribeToken(key, t)) << t.toStdString();
}

TEST(ReminderBackoff, GrowsToAnHour)
{
    EXPECT_EQ(ReminderScheduler::backoffMs(1), 60'000);
    EXPECT_EQ(ReminderScheduler::backoffMs(2), 120'000);
    EXPECT_EQ(ReminderScheduler::backoffMs(4), 480'000);
    EXPECT_EQ(ReminderScheduler::backoffMs(20), 3'600'000);
}

// ---- the scheduler over SQLite -------------------------------------------------------------

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<SqlStorage> storage;
    qint64 studioId = 0;
    qint64 version = 0;
    qint64 now = 0;
    std::vector<MailMessage> sent;
    // What the mail server says to an address: Sent unless told otherwise (once each).
    std::map<QString, std::vector<Delivery::Outcome>> script;

    Store()
    {
        DatabaseConfig db;
        db.path = dir.filePath(QStringLiteral("kavri.sqlite"));
        storage = std::make_unique<SqlStorage>(db);
        QString error;
        EXPECT_TRUE(storage->open(&error)) << error.toStdString();
        NewAccount owner{Role::Owner, "anna", "anna", "", "anna@example.ru", "anna@example.ru", "hash"};
        studioId = storage->createOwner(owner, "{}").id;
        storage->putReminderSettings(studioId, ReminderSettings{QStringLiteral("evening"), QStringLiteral("Europe/Moscow")});
    }
    void save(const QJsonObject &doc)
    {
        const SaveResult r = storage->saveDocument(studioId, version, QJsonDocument(doc).toJson(QJsonDocument::Compact));
        ASSERT_EQ(r.outcome, Outcome::Done);
        version = r.version;
    }
    std::unique_ptr<ReminderScheduler> scheduler()
    {
        SchedulerSettings s;
        s.nowMs = [this] { return now; };
        s.send = [this](const MailMessage &m) {
            auto &queue = script[m.to];
            Delivery::Outcome outcome = Delivery::Outcome::Sent;
            if (!queue.empty()) {
                outcome = queue.front();
                queue.erase(queue.begin());
            }
            if (outcome == Delivery::Outcome::Sent)
                sent.push_back(m);
            return Delivery{outcome, outcome == Delivery::Outcome::Refused ? 550 : 451, QStringLiteral("scripted")};
        };
        s.publicUrl = QStringLiteral("https://crm.example.ru");
        s.linkKey = QByteArray(32, 'k');
        return std::make_unique<ReminderScheduler>(*storage, s);
    }
    QStringList take()
    {
        QStringList out;
        for (const MailMessage &m : sent)
            out << m.to + QLatin1Char(' ') + m.subject;
        sent.clear();
        out.sort();
        return out;
    }
};

TEST(ReminderScheduler, EachMailOnceAtItsTimeAcrossPassesRestartsAndEdits)
{
    Store store;
    QJsonObject doc = studio(QStringLiteral("2026-05-12"));
    store.save(doc);
    auto scheduler = store.scheduler();

    store.now = utcMs("2026-05-11T14:59:00Z");   // 17:59 in Moscow
    EXPECT_EQ(scheduler->runOnce().sent, 0);
    store.now = utcMs("2026-05-11T15:00:00Z");
    EXPECT_EQ(scheduler->runOnce().sent, 5);
    EXPECT_EQ(store.take(), (QStringList{"anya@example.ru Напоминание: занятие вт, 12 мая в 10:00",
                                         "anya@example.ru Напоминание: занятие вт, 12 мая в 14:00",
                                         "gosha@example.ru Напоминание: занятие вт, 12 мая в 14:00",
                                         "parent@example.ru Напоминание: занятие вт, 12 мая в 10:00",
                                         "parent@example.ru Напоминание: занятие вт, 12 мая в 14:00"}));
    store.now += 60'000;
    EXPECT_EQ(scheduler->runOnce().sent, 0);
    // A restart knows nothing in memory; the records say it all went.
    scheduler = store.scheduler();
    EXPECT_EQ(scheduler->runOnce().sent, 0);

    // The lesson moved an hour later after its reminder: no second one.
    QJsonArray lessons = doc["lessons"].toArray();
    QJsonObject first = lessons[0].toObject();
    first["time"] = "11:00";
    lessons[0] = first;
    doc["lessons"] = lessons;
    store.save(doc);
    store.now += 60'000;
    EXPECT_EQ(scheduler->runOnce().sent, 0);

    // Cancelled after its reminder: a short notice, once, to those reminded.
    first["status"] = "cancelled";
    lessons[0] = first;
    doc["lessons"] = lessons;
    store.save(doc);
    store.now += 60'000;
    EXPECT_EQ(scheduler->runOnce().sent, 2);
    EXPECT_EQ(store.take(), (QStringList{"anya@example.ru Занятие отменено: вт, 12 мая в 11:00",
                                         "parent@example.ru Занятие отменено: вт, 12 мая в 11:00"}));
    EXPECT_EQ(store.scheduler()->runOnce().sent, 0);

    // Nothing after the lesson began.
    store.now = utcMs("2026-05-12T11:00:00Z");
    EXPECT_EQ(store.scheduler()->runOnce().sent, 0);

    const auto latest = store.storage->latestReminders(store.studioId, 20);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->size(), 7);
    for (const ReminderRecord &r : *latest)
        EXPECT_EQ(r.status, QStringLiteral("sent"));
}

TEST(ReminderScheduler, RetriesWithBackoffAndStopsAtARefusal)
{
    Store store;
    QJsonObject doc = studio(QStringLiteral("2026-05-12"));
    // Only Аня's lesson, with her address put off twice and her parent's refused.
    doc["lessons"] = QJsonArray{doc["lessons"].toArray()[0]};
    store.save(doc);
    store.script[QStringLiteral("anya@example.ru")] = {Delivery::Outcome::Failed, Delivery::Outcome::Failed};
    store.script[QStringLiteral("parent@example.ru")] = {Delivery::Outcome::Refused};
    auto scheduler = store.scheduler();

    store.now = utcMs("2026-05-11T15:00:00Z");
    ReminderScheduler::Pass pass = scheduler->runOnce();
    EXPECT_EQ(pass.failed, 1);
    EXPECT_EQ(pass.refused, 1);
    // The first pause is a minute, the next two; a restart keeps to them.
    store.now += 59'000;
    EXPECT_EQ(store.scheduler()->runOnce().failed, 0);
    store.now += 1'000;
    EXPECT_EQ(store.scheduler()->runOnce().failed, 1);
    store.now += 119'000;
    EXPECT_EQ(scheduler->runOnce().sent, 0);
    store.now += 1'000;
    EXPECT_EQ(scheduler->runOnce().sent, 1);
    EXPECT_EQ(store.take(), QStringList{"anya@example.ru Напоминание: занятие вт, 12 мая в 10:00"});

    // The refused address is marked, and a later lesson sends it nothing.
    const auto refused = store.storage->refusedAddresses(store.studioId);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, QList<QByteArray>{reminders::addressHash(QStringLiteral("parent@example.ru"))});
    QJsonArray lessons = doc["lessons"].toArray();
    QJsonObject later = lessons[0].toObject();
    later["id"] = 20;
    later["time"] = "16:00";
    lessons.append(later);
    doc["lessons"] = lessons;
    store.save(doc);
    store.now += 60'000;
    EXPECT_EQ(store.scheduler()->runOnce().sent, 1);
    EXPECT_EQ(store.take(), QStringList{"anya@example.ru Напоминание: занятие вт, 12 мая в 16:00"});

    std::map<QString, QString> statuses;
    const auto latest = store.storage->latestReminders(store.studioId, 20);
    ASSERT_TRUE(latest);
    for (const ReminderRecord &r : *latest)
        statuses[QString::number(r.lessonId) + QLatin1Char(' ') + r.recipient] =
            r.status + QLatin1Char(' ') + QString::number(r.tries);
    EXPECT_EQ(statuses, (std::map<QString, QString>{{"10 parent", "refused 1"}, {"10 student", "sent 3"},
                                                    {"20 student", "sent 1"}}));
}

TEST(ReminderScheduler, AcrossASpringForwardInNewYork)
{
    Store store;
    store.storage->putReminderSettings(store.studioId, ReminderSettings{QStringLiteral("24h"), QStringLiteral("America/New_York")});
    QJsonObject doc = studio(QStringLiteral("2026-03-08"));
    doc["lessons"] = QJsonArray{doc["lessons"].toArray()[0]};   // 10:00 EDT
    store.save(doc);
    auto scheduler = store.scheduler();
    store.now = utcMs("2026-03-07T13:59:59Z");   // 08:59:59 EST, 24 h less a second before
    EXPECT_EQ(scheduler->runOnce().sent, 0);
    store.now = utcMs("2026-03-07T14:00:00Z");
    EXPECT_EQ(scheduler->runOnce().sent, 2);
}

} // namespace
