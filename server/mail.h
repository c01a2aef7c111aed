#pragma once
// Outgoing mail (reset codes). Sending never blocks or fails a request: a message is
// handed over and its fate goes to the diagnostic log only, so the answer to the
// requester is the same whether or not an account exists or the mail went out.

#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace kavri::server {

struct MailMessage {
    QString to;        // one validated address
    QString subject;   // one line
    QString body;      // plain text, UTF-8 when sent
    QString html;      // empty: a plain text message; else its HTML alternative
    // Further header lines (name, value), values single lines made by the service.
    QList<QPair<QByteArray, QByteArray>> headers;
};

class Mailer {
public:
    virtual ~Mailer() = default;
    virtual void send(const MailMessage &message) = 0;
};

// Appends each message to one owner-only file, for a service without a mail server.
class OutboxMailer final : public Mailer {
public:
    explicit OutboxMailer(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }
    void send(const MailMessage &message) override;

private:
    QString m_path;
    QMutex m_mutex;
};

// Sending through an SMTP server with libcurl, on a thread of its own: a slow or absent
// server delays nobody's answer. Failures (and time-outs) go to the diagnostic log.
struct SmtpSettings {
    QString url;            // smtp://HOST[:PORT] (STARTTLS) or smtps://HOST[:PORT] (TLS at once)
    QString user;           // empty: no authentication
    QString password;       // never logged
    QString from;           // the sender address
    bool plain = false;     // smtp:// without STARTTLS; accepted only for a loopback server
    QString caFile;         // extra certificate authority for the server's certificate
    int timeoutSeconds = 20;
};

// Reads `--smtp smtp[s]://[USER@]HOST[:PORT]` into settings (user taken out of the URL).
// False with *error when the address is unusable.
bool parseSmtpUrl(const QString &url, SmtpSettings *settings, QString *error);

// How one handing-over to the SMTP server ended. Refused: the server refused the
// recipient for good (550, 551, 553: no such mailbox), which a retry does not change;
// Failed: anything else (no connection, a time-out, a busy server), worth a retry.
struct Delivery {
    enum class Outcome { Sent, Failed, Refused };
    Outcome outcome = Outcome::Failed;
    long smtpCode = 0;      // the server's last reply code, 0 when none came
    QString reason;         // for the log: never names the address
};
// Sends one message now, on the calling thread, and says how it went.
Delivery smtpDeliver(const SmtpSettings &settings, const MailMessage &message);

class SmtpMailer final : public Mailer {
public:
    explicit SmtpMailer(SmtpSettings settings);
    ~SmtpMailer() override;   // messages not yet sent are dropped, and logged
    void send(const MailMessage &message) override;

private:
    struct Worker;
    std::unique_ptr<Worker> d;
};

// The bytes of a message as handed to the SMTP server: headers from validated single
// lines, the subject RFC 2047-encoded, the body in base64 so nothing in it can end the
// message or look like a header.
QByteArray smtpPayload(const MailMessage &message, const QString &from, const QByteArray &date,
                       const QByteArray &messageId);

// A text fit for one header line or one line of the outbox: every control character
// (line breaks included) becomes a space.
QString singleLine(const QString &text);
// True when the text holds a line break or another control character.
bool hasControl(const QString &text);

// A syntactically usable single address: local@domain, no spaces, control characters,
// angle brackets, commas or quotes, at most 254 characters.
bool plausibleEmail(const QString &email);

// The message that carries a reset code.
MailMessage resetCodeMessage(const QString &email, const QString &login, const QString &code);

} // namespace kavri::server
