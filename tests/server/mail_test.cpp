// Reset codes sent by SMTP (to a local sink that requires STARTTLS and a password), what
// an unreachable mail server does to the answer, and the message bytes themselves.
#include "http_client.h"
#include "smtp_sink.h"
#include "server/mail.h"
#include "server/server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using kavri::server::MailMessage;

QString bodyText(const QByteArray &eml)
{
    const qsizetype start = eml.indexOf("\r\n\r\n");
    return QString::fromUtf8(QByteArray::fromBase64(eml.mid(start + 4).replace("\r\n", "")));
}

TEST(Mail, ResetCodeArrivesOverStartTlsWithAuthentication)
{
    Sink sink;
    ASSERT_TRUE(sink.start());
    QTemporaryDir dir;
    kavri::server::ServiceOptions options;
    options.databasePath = dir.filePath(QStringLiteral("kavri.sqlite"));
    kavri::server::SmtpSettings smtp;
    QString error;
    ASSERT_TRUE(kavri::server::parseSmtpUrl(QStringLiteral("smtp://kavri@127.0.0.1:%1").arg(sink.port), &smtp, &error));
    smtp.password = QStringLiteral("mail-secret");
    smtp.from = QStringLiteral("no-reply@kavri.test");
    smtp.caFile = sink.cert();
    options.smtp = smtp;
    const auto service = kavri::server::AccountService::start(options, &error);
    ASSERT_TRUE(service) << error.toStdString();
    EXPECT_TRUE(service->mailOutboxPath().isEmpty());
    HttpClient http(service->baseUrl());

    ASSERT_EQ(http.post(QStringLiteral("/api/register"),
                        QJsonObject{{"login", "Мария"}, {"email", "maria@example.ru"}, {"password", "password-1"}})
                  .status,
              200);
    const HttpReply forgot = http.post(QStringLiteral("/api/forgot"), QJsonObject{{"email", "maria@example.ru"}});
    ASSERT_EQ(forgot.status, 200);
    const QByteArray eml = sink.next();
    ASSERT_FALSE(eml.isEmpty()) << "no message reached the sink";
    EXPECT_TRUE(eml.startsWith("MAIL FROM: no-reply@kavri.test\nRCPT TO: maria@example.ru\n\n")) << eml.left(200).toStdString();
    EXPECT_TRUE(eml.contains("\r\nSubject: =?UTF-8?B?"));
    const QString text = bodyText(eml);
    EXPECT_TRUE(text.contains(QStringLiteral("«Мария»"))) << text.toStdString();
    const auto code = QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).match(text);
    ASSERT_TRUE(code.hasMatch()) << text.toStdString();
    const HttpReply reset = http.post(QStringLiteral("/api/reset_password"),
                                      QJsonObject{{"email", "maria@example.ru"}, {"code", code.captured(1)},
                                                  {"password", "new-password"}});
    EXPECT_EQ(reset.status, 200) << reset.body.toStdString();
}

TEST(Mail, AnUnreachableServerChangesNothingInTheAnswer)
{
    QTemporaryDir dir;
    kavri::server::ServiceOptions options;
    options.databasePath = dir.filePath(QStringLiteral("kavri.sqlite"));
    kavri::server::SmtpSettings smtp;
    smtp.url = QStringLiteral("smtp://127.0.0.1:1");
    smtp.from = QStringLiteral("no-reply@kavri.test");
    smtp.timeoutSeconds = 2;
    options.smtp = smtp;
    QString error;
    const auto service = kavri::server::AccountService::start(options, &error);
    ASSERT_TRUE(service) << error.toStdString();
    HttpClient http(service->baseUrl());
    ASSERT_EQ(http.post(QStringLiteral("/api/register"),
                        QJsonObject{{"login", "known"}, {"email", "known@example.ru"}, {"password", "password-1"}})
                  .status,
              200);
    const HttpReply known = http.post(QStringLiteral("/api/forgot"), QJsonObject{{"email", "known@example.ru"}});
    const HttpReply unknown = http.post(QStringLiteral("/api/forgot"), QJsonObject{{"email", "unknown@example.ru"}});
    EXPECT_EQ(known.status, 200);
    EXPECT_EQ(known.body, unknown.body);
}

// Whatever a stored login or address holds, the message has exactly the headers it is
// built with and its body cannot end it early.
TEST(Mail, PayloadHeadersCannotBeForged)
{
    const MailMessage m{QStringLiteral("a@b.ru\r\nBcc: evil@x.ru"),
                        QStringLiteral("Тема\r\nBcc: evil@x.ru"),
                        QStringLiteral("line\r\n.\r\nMAIL FROM:<x@y>\r\nBcc: evil@x.ru"),
                        {},
                        {}};
    const QByteArray payload = kavri::server::smtpPayload(m, QStringLiteral("from@kavri.test\nBcc: e@x"),
                                                          "Tue, 1 Dec 2026 10:00:00 +0000", "id@kavri.test");
    const QList<QByteArray> lines = payload.split('\n');
    for (const QByteArray &line : lines) {
        EXPECT_FALSE(line.startsWith("Bcc")) << line.toStdString();
        EXPECT_FALSE(line.startsWith(".")) << line.toStdString();
    }
    const qsizetype end = payload.indexOf("\r\n\r\n");
    EXPECT_EQ(payload.left(end).count("\r\n"), 7) << payload.left(end).toStdString();
    const QByteArray reset = kavri::server::resetCodeMessage(QStringLiteral("a@b.ru"), QStringLiteral("x\nTo: evil@x.ru"),
                                                             QStringLiteral("123456"))
                                 .body.toUtf8();
    EXPECT_FALSE(reset.contains("\nTo: ")) << "a login cannot start a line of the message";
}

struct SmtpUrl {
    const char *name;
    const char *url;
    bool ok;
    const char *server;
    const char *user;
};

class SmtpAddress : public ::testing::TestWithParam<SmtpUrl> {};

TEST_P(SmtpAddress, ReadsServerAndUser)
{
    kavri::server::SmtpSettings s;
    QString error;
    EXPECT_EQ(kavri::server::parseSmtpUrl(QString::fromUtf8(GetParam().url), &s, &error), GetParam().ok) << error.toStdString();
    if (GetParam().ok) {
        EXPECT_EQ(s.url, QString::fromUtf8(GetParam().server));
        EXPECT_EQ(s.user, QString::fromUtf8(GetParam().user));
    } else {
        EXPECT_FALSE(error.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, SmtpAddress,
    ::testing::Values(SmtpUrl{"starttls", "smtp://mail.example.ru:587", true, "smtp://mail.example.ru:587", ""},
                      SmtpUrl{"tls_with_user", "smtps://studio@mail.example.ru", true, "smtps://mail.example.ru", "studio"},
                      SmtpUrl{"password_in_url", "smtp://u:secret@mail.example.ru", false, "", ""},
                      SmtpUrl{"other_scheme", "http://mail.example.ru", false, "", ""},
                      SmtpUrl{"no_host", "smtp://", false, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
