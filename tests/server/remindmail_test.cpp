// Students' reminders end to end: services with a mail server (the local sink) and a
// fake clock, on the suite's store (SQLite, PostgreSQL, or two instances on one
// PostgreSQL passing at the same moment): each mail once across instances and restarts,
// what it says and carries, the unsubscribe link, the owner's view and the feature the
// service announces.
#include "contract.h"
#include "smtp_sink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

namespace {

using kavri::server::AccountService;

// Parses an ISO time into milliseconds since the epoch. The trailing Z in the callers' strings
// makes Qt read it as UTC, so the result doesn't depend on the machine's time zone.
qint64 utcMs(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

// One sink, store and clock shared by the service instances. They outlive a call to start(), so
// calling it again acts as a restart on the same data. The clock handed to the services captures
// this object, so it has to stay in place while they run.
struct MailWorld {
    Sink sink;
    QTemporaryDir dir;
    QString databaseName;
    // Must be set before start(), which copies it into the options.
    std::optional<kavri::server::DatabaseConfig> db;
    // Atomic because the threads of pass() may read it through the clock. The first value is 44
    // hours before the lessons, outside the 24-hour window.
    std::atomic<qint64> now{utcMs("2026-03-27T12:00:00Z")};
    std::vector<std::unique_ptr<AccountService>> services;

    ~MailWorld()
    {
        // The services go first, so that none is still using the database when it is dropped.
        services.clear();
        if (!databaseName.isEmpty())
            dropTestDatabase(databaseName);
    }

    // Replaces the running instances with new ones on the same store. The sink must already be
    // listening, since its port goes into the mail URL. A failed ASSERT only leaves this function,
    // not the calling test.
    void start(int count)
    {
        services.clear();
        kavri::server::ServiceOptions options;
        options.database = db;
        options.mailOutboxPath = dir.filePath(QStringLiteral("outbox.txt"));
        options.limits = kavri::server::AbuseLimits{{}, {}, {}, {}, {}, {}};
        // A fixed key, the same for both instances and after a restart.
        options.linkKey = QByteArray(32, 'r');
        options.publicUrl = QStringLiteral("https://crm.example.ru/");
        // The test makes its passes itself through pass(); its exact counts leave no room for
        // others.
        options.reminderIntervalMs = 0;
        // Reads the current value at each call, so setting now moves time for services already
        // running.
        options.clock = [this] { return now.load(); };
        kavri::server::SmtpSettings smtp;
        QString error;
        // The user here and the password below have to match the ones the sink is started with.
        ASSERT_TRUE(kavri::server::parseSmtpUrl(QStringLiteral("smtp://kavri@127.0.0.1:%1").arg(sink.port), &smtp, &error));
        smtp.password = QStringLiteral("mail-secret");
        smtp.from = QStringLiteral("no-reply@kavri.test");
        smtp.caFile = sink.cert();
        options.smtp = smtp;
        for (int i = 0; i < count; ++i) {
            services.push_back(AccountService::start(options, &error));
            ASSERT_TRUE(services.back()) << error.toStdString();
            ASSERT_TRUE(services.back()->sendsReminders());
        }
    }
    // Every instance passes at the same moment.
    int pass()
    {
        std::vector<std::thread> threads;
        std::atomic<int> sent{0};
        // The pointer is captured by value because s changes with each turn of the loop. The
        // counts are summed over the instances, so a mail sent by both would show up as one too
        // many.
        for (auto &s : services)
            threads.emplace_back([&sent, service = s.get()] { sent += service->runReminders().sent; });
        // The threads hold a reference to sent, so they must end before it is read and goes out of
        // scope.
        for (auto &t : threads)
            t.join();
        return sent;
    }
    // Knows only the instances running now; make a new client after start().
    HttpClient http()
    {
        QList<QUrl> bases;
        for (auto &s : services)
            bases.append(s->baseUrl());
        return HttpClient(bases);
    }
};

// Value of the first line starting with the name, case-sensitive, or an empty string. Trimming
// removes the CR left by splitting at LF. A folded header yields only its first line.
QString header(const QByteArray &eml, const QByteArray &name)
{
    for (const QByteArray &line : eml.split('\n'))
        if (line.startsWith(name + ": "))
            return QString::fromUtf8(line.mid(name.size() + 2).trimmed());
    return {};
}

// Expects a base64 UTF-8 encoded word: strips its markers and decodes the rest.
QString subject(const QByteArray &eml)
{
    QString s = header(eml, "Subject");
    s.remove(QStringLiteral("=?UTF-8?B?")).remove(QStringLiteral("?="));
    return QString::fromUtf8(QByteArray::fromBase64(s.toLatin1()));
}

// Takes the text part from the blank line after its headers to the next boundary. Base64 has no
// hyphen, so the first CRLF followed by two hyphens is that boundary; the line breaks inside are
// removed before decoding.
QString plainText(const QByteArray &eml)
{
    const qsizetype at = eml.indexOf("Content-Type: text/plain");
    const qsizetype body = eml.indexOf("\r\n\r\n", at) + 4;
    const qsizetype end = eml.indexOf("\r\n--", body);
    return QString::fromUtf8(QByteArray::fromBase64(eml.mid(body, end - body).replace("\r\n", "")));
}

// Student 1 has two addresses and student 2 one, which the sink refuses, so a full pass sends two
// mails. The angle brackets and ampersand in the texts show whether they come through unescaped.
QJsonObject studioDocument(qint64 version)
{
    const auto student = [](int id, const char *name, const char *email, const char *parent) {
        return QJsonObject{{"id", id}, {"name", QString::fromUtf8(name)}, {"tags", QJsonArray()}, {"note", ""},
                           {"balance", 0}, {"remind", true}, {"email", email}, {"parent_email", parent},
                           {"link", "https://zoom.example/j/1"}};
    };
    return QJsonObject{
        {"version", version},
        {"next_id", 100},
        {"students", QJsonArray{student(1, "Аня <b>", "anya@example.ru", "mama@example.ru"),
                                student(2, "Ваня", "refuse-vanya@example.ru", "")}},
        {"groups", QJsonArray()},
        {"rooms", QJsonArray()},
        // Berlin springs forward in the night to Sunday 29 March.
        {"lessons", QJsonArray{QJsonObject{{"id", 10}, {"student_id", 1}, {"date", "2026-03-29"}, {"time", "10:00"},
                                           {"duration", 60}, {"status", "scheduled"}, {"price", 0}, {"paid", false},
                                           {"homework", "Упражнение <1> & 2"}},
                               QJsonObject{{"id", 11}, {"student_id", 2}, {"date", "2026-03-29"}, {"time", "10:00"},
                                           {"duration", 60}, {"status", "scheduled"}, {"price", 0}, {"paid", false},
                                           {"homework", ""}}}}};
}

TEST(RemindersByMail, OnceAcrossInstancesAndRestartsWithAWorkingUnsubscribe)
{
    MailWorld w;
    ASSERT_TRUE(w.sink.start());
    w.db = testDatabase(w.dir, &w.databaseName);
    ASSERT_TRUE(w.db);
    const int instances = qEnvironmentVariable("KAVRI_TEST_BACKEND") == QLatin1String("two") ? 2 : 1;
    w.start(instances);
    HttpClient http = w.http();

    const HttpReply made = http.post(QStringLiteral("/api/register"),
                                     QJsonObject{{"login", "remind-owner"}, {"email", "owner@example.ru"},
                                                 {"password", "password-1"}});
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    const QByteArray token = made.json.value("token").toString().toLatin1();
    const HttpReply version = http.get(QStringLiteral("/api/v2/version"), token);
    EXPECT_TRUE(version.header("X-Kavri-Features").contains("reminders")) << version.header("X-Kavri-Features").toStdString();
    ASSERT_EQ(http.post(QStringLiteral("/api/v2/data"), QJsonObject{{"data", studioDocument(0)}, {"version", 0}}, token).status, 200);
    EXPECT_EQ(http.post(QStringLiteral("/api/reminders"), QJsonObject{{"mode", "24h"}, {"time_zone", "Mars/Olympus"}}, token).status, 400);
    ASSERT_EQ(http.post(QStringLiteral("/api/reminders"), QJsonObject{{"mode", "24h"}, {"time_zone", "Europe/Berlin"}}, token).status, 200);

    // 10:00 CEST is 08:00 UTC; 24 hours earlier the clocks still showed CET.
    w.now = utcMs("2026-03-28T07:59:00Z");
    EXPECT_EQ(w.pass(), 0);
    w.now = utcMs("2026-03-28T08:00:00Z");
    // Student 1 and the parent; the refused address is not counted as sent.
    EXPECT_EQ(w.pass(), 2);
    EXPECT_EQ(w.pass(), 0);
    // The new services start with no memory of their own, so what was sent must be known from the
    // database.
    w.start(instances);   // a restart of every instance
    EXPECT_EQ(w.pass(), 0);

    const QList<QByteArray> mails = w.sink.all();
    ASSERT_EQ(mails.size(), 2);
    QStringList to;
    for (const QByteArray &m : mails) {
        // Cuts the address out of the envelope line the sink wrote: 9 is the length of "RCPT TO:
        // ", and the line feed ends it.
        to << QString::fromUtf8(m.mid(m.indexOf("RCPT TO: ") + 9, m.indexOf('\n', m.indexOf("RCPT TO: ")) - m.indexOf("RCPT TO: ") - 9));
        EXPECT_EQ(subject(m), QStringLiteral("Напоминание: занятие вс, 29 марта в 10:00"));
        const QString text = plainText(m);
        EXPECT_TRUE(text.contains(QStringLiteral("Домашнее задание: Упражнение <1> & 2"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Ссылка на занятие: https://zoom.example/j/1")));
    }
    // Sorted because the order of sending is not part of the test.
    to.sort();
    EXPECT_EQ(to, (QStringList{"anya@example.ru", "mama@example.ru"}));

    // The owner's view: what went, and the address that was refused.
    HttpClient again = w.http();
    // A new client, since the restart replaced the services the first one was pointed at. The
    // token outlives the restart.
    const HttpReply state = again.get(QStringLiteral("/api/reminders"), token);
    ASSERT_EQ(state.status, 200) << state.body.toStdString();
    EXPECT_TRUE(state.json.value("available").toBool());
    EXPECT_EQ(state.json.value("mode").toString(), QStringLiteral("24h"));
    EXPECT_EQ(state.json.value("time_zone").toString(), QStringLiteral("Europe/Berlin"));
    QStringList statuses;
    for (const QJsonValue &r : state.json.value("recent").toArray())
        statuses << QStringLiteral("%1 %2 %3").arg(r["student_id"].toInt()).arg(r["recipient"].toString(), r["status"].toString());
    statuses.sort();
    // Student 2 has no parent entry because that address is empty.
    EXPECT_EQ(statuses, (QStringList{"1 parent sent", "1 student sent", "2 student refused"}));
    EXPECT_EQ(state.json.value("undelivered").toArray(),
              (QJsonArray{QJsonObject{{"student_id", 2}, {"recipient", "student"}}}));

    // The unsubscribe link: a look changes nothing, the button (or a one-click POST) does.
    const QString list = header(mails[0], "List-Unsubscribe");
    ASSERT_TRUE(list.startsWith(QStringLiteral("<https://crm.example.ru/u/"))) << list.toStdString();
    // Drops the angle brackets and the public host, so the request goes to the local service.
    const QString path = QUrl(list.mid(1, list.size() - 2)).path();
    EXPECT_EQ(header(mails[0], "List-Unsubscribe-Post"), QStringLiteral("List-Unsubscribe=One-Click"));
    const HttpReply look = again.get(path);
    EXPECT_EQ(look.status, 200);
    EXPECT_TRUE(look.body.contains("<form method=\"post\">"));
    EXPECT_TRUE(again.get(QStringLiteral("/api/v2/data"), token).json.value("students").toArray()[0].toObject()["remind"].toBool());
    // Changes the last character to one that surely differs: 0 becomes 1, anything else becomes 0.
    EXPECT_EQ(again.get(path.chopped(1) + (path.endsWith('0') ? "1" : "0")).status, 404);
    // Sent without a token: the link alone is enough. Either mail will do, as both concern student
    // 1.
    const HttpReply off = again.post(path, QByteArray("List-Unsubscribe=One-Click"));
    EXPECT_EQ(off.status, 200) << off.body.toStdString();
    const HttpReply data = again.get(QStringLiteral("/api/v2/data"), token);
    // The default of true makes a missing field fail here, where a plain toBool() would pass it as
    // false.
    EXPECT_FALSE(data.json.value("students").toArray()[0].toObject()["remind"].toBool(true)) << data.body.left(300).toStdString();
    EXPECT_TRUE(data.json.value("students").toArray()[1].toObject()["remind"].toBool());
    EXPECT_EQ(again.post(path, QByteArray()).status, 200);   // again: already off
}

TEST(RemindersByMail, AServiceWithoutMailSaysSo)
{
    QTemporaryDir dir;
    // No SMTP settings are given, which is the case under test.
    kavri::server::ServiceOptions options;
    options.databasePath = dir.filePath(QStringLiteral("kavri.sqlite"));
    QString error;
    const auto service = AccountService::start(options, &error);
    ASSERT_TRUE(service) << error.toStdString();
    EXPECT_FALSE(service->sendsReminders());
    HttpClient http(service->baseUrl());
    const HttpReply made = http.post(QStringLiteral("/api/register"),
                                     QJsonObject{{"login", "no-mail"}, {"email", "o@example.ru"}, {"password", "password-1"}});
    const QByteArray token = made.json.value("token").toString().toLatin1();
    EXPECT_FALSE(http.get(QStringLiteral("/api/v2/version"), token).header("X-Kavri-Features").contains("reminders"));
    const HttpReply state = http.get(QStringLiteral("/api/reminders"), token);
    EXPECT_EQ(state.status, 200);
    // The state is still answered with 200, and the default of true means the field must be
    // present and false.
    EXPECT_FALSE(state.json.value("available").toBool(true));
}

} // namespace
