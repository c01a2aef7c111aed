// SMTP delivery through libcurl.
#include "server/mail.h"

#include "server/log.h"

#include <QDateTime>
#include <QHostAddress>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kavri::server {

namespace {

// Splits base64 text into lines of at most 76 characters, the limit MIME sets, each ended by CRLF.
// 100 characters give a line of 76 and one of 24; empty input gives no line.
QByteArray wrapped(const QByteArray &base64)
{
    QByteArray out;
    for (qsizetype i = 0; i < base64.size(); i += 76)
        out += base64.mid(i, 76) + "\r\n";
    return out;
}

// The payload and how far libcurl has read into it. It lives on smtpDeliver's stack and must
// outlast curl_easy_perform.
struct Upload {
    QByteArray data;
    qsizetype sent = 0;
};

// libcurl's read callback: copies at most size * count bytes and moves `sent` past them. Once
// everything has gone, `left` is 0, and the returned 0 tells libcurl that the message ends.
size_t readPayload(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const size_t room = size * count;
    const size_t left = size_t(upload->data.size() - upload->sent);
    const size_t n = std::min(room, left);
    memcpy(buffer, upload->data.constData() + upload->sent, n);
    upload->sent += qsizetype(n);
    return n;
}

} // namespace

// Splits the option into a user name and a server URL without it, since smtpDeliver hands the two
// to libcurl separately. On failure only *error is written; *settings stays as it was.
bool parseSmtpUrl(const QString &text, SmtpSettings *settings, QString *error)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps"))
        || url.host().isEmpty() || !url.password().isEmpty()
        || (!url.path().isEmpty() && url.path() != QLatin1String("/"))) {
        *error = QStringLiteral("--smtp wants smtp[s]://[USER@]HOST[:PORT]; give the password "
                                "in a file or the KAVRI_SMTP_PASSWORD variable");
        return false;
    }
    settings->user = url.userName();
    QUrl server;
    server.setScheme(scheme);
    server.setHost(url.host());
    // QUrl gives -1 when the text names no port; the URL then goes without one and libcurl takes
    // the scheme's default.
    if (url.port() > 0)
        server.setPort(url.port());
    settings->url = server.toString();
    return true;
}

// Builds headers and body with the CRLF line ends mail requires. Addresses, subject and extra
// headers pass through singleLine, because a line break inside one would begin a new header. The
// subject is base64 so that it may hold any UTF-8 text.
QByteArray smtpPayload(const MailMessage &m, const QString &from, const QByteArray &date,
                       const QByteArray &messageId)
{
    QByteArray out;
    out += "Date: " + date + "\r\n";
    out += "From: <" + singleLine(from).toUtf8() + ">\r\n";
    out += "To: <" + singleLine(m.to).toUtf8() + ">\r\n";
    out += "Message-ID: <" + messageId + ">\r\n";
    out += "Subject: =?UTF-8?B?" + singleLine(m.subject).toUtf8().toBase64() + "?=\r\n";
    for (const auto &[name, value] : m.headers)
        out += singleLine(QString::fromUtf8(name)).toUtf8() + ": " + singleLine(QString::fromUtf8(value)).toUtf8()
               + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    if (m.html.isEmpty()) {
        out += "Content-Type: text/plain; charset=UTF-8\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += wrapped(m.body.toUtf8().toBase64());
        return out;
    }
    // Both parts are base64, so the boundary (made from the message id) cannot occur in them.
    const QByteArray boundary = "kavri-" + QByteArray::number(qHash(messageId), 16) + "-alt";
    out += "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n";
    // Plain text comes before HTML because a mail reader shows the last alternative it can
    // display.
    for (const auto &[type, text] : {std::pair{QByteArray("text/plain"), m.body},
                                     std::pair{QByteArray("text/html"), m.html}}) {
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + type + "; charset=UTF-8\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += wrapped(text.toUtf8().toBase64());
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

// Sends one message and blocks until the transfer ends or timeoutSeconds runs out. Refused means
// the recipient's address is the trouble; Failed covers everything else, such as a connection or
// sign-in error.
Delivery smtpDeliver(const SmtpSettings &settings, const MailMessage &message)
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!plausibleEmail(message.to))
        return {Delivery::Outcome::Refused, 0, QStringLiteral("unusable recipient address")};
    CURL *curl = curl_easy_init();
    if (!curl)
        return {Delivery::Outcome::Failed, 0, QStringLiteral("libcurl did not start")};
    const QByteArray url = settings.url.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray ca = settings.caFile.toUtf8();
    const QByteArray from = "<" + settings.from.toUtf8() + ">";
    const QByteArray to = "<" + message.to.toUtf8() + ">";
    const QByteArray host = QUrl(settings.url).host().toUtf8();
    Upload upload{smtpPayload(message, settings.from,
                              QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toLatin1(),
                              QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" + host),
                  0};
    // libcurl keeps only pointers to this list and to `upload`, so both must live until the
    // transfer is over.
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    // Unless `plain` is set, the transfer fails rather than go on unencrypted when the server
    // offers no TLS.
    if (!settings.plain)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Keeps libcurl's timeouts from using signals, which would be unsound with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(settings.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(settings.timeoutSeconds));
    const CURLcode result = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (result == CURLE_OK)
        return {Delivery::Outcome::Sent, code, {}};
    // These replies reject the mailbox itself. A temporary one such as 451, or 0 when no reply
    // came, counts as Failed.
    const bool refused = code == 550 || code == 551 || code == 553;
    return {refused ? Delivery::Outcome::Refused : Delivery::Outcome::Failed, code,
            QString::fromUtf8(curl_easy_strerror(result))};
}

// `mutex` guards `queue` and `stopping`, which callers and the thread share. `settings` is filled
// in before the thread starts and only read afterwards, so it needs no lock.
struct SmtpMailer::Worker {
    SmtpSettings settings;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<MailMessage> queue;
    bool stopping = false;
    std::thread thread;

    void run()
    {
        for (;;) {
            MailMessage message;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                // Tested before the queue, so a stop leaves waiting messages unsent instead of
                // holding up the shutdown for each of them.
                if (stopping) {
                    if (!queue.empty())
                        qCWarning(lcServer) << "mail: service stopping," << queue.size()
                                            << "message(s) not sent";
                    return;
                }
                message = std::move(queue.front());
                queue.pop_front();
            }
            // Runs after the lock is released, so send() need not wait for a slow mail server.
            deliver(message);
        }
    }

    void deliver(const MailMessage &message)
    {
        const Delivery d = smtpDeliver(settings, message);
        // The address stays out of the log: it would tell who has an account.
        if (d.outcome != Delivery::Outcome::Sent)
            qCWarning(lcServer).noquote() << "mail: sending a reset code failed:" << d.reason;
        else
            qCInfo(lcServer) << "mail: reset code sent";
    }
};

SmtpMailer::SmtpMailer(SmtpSettings settings) : d(std::make_unique<Worker>())
{
    d->settings = std::move(settings);
    d->thread = std::thread([this] { d->run(); });
}

SmtpMailer::~SmtpMailer()
{
    {
        // Setting the flag under the lock keeps the wake-up from falling between run()'s test and
        // its wait. The join then lasts until a delivery in progress has ended.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    d->thread.join();
}

// Queues a copy and returns; the result of the delivery only reaches the log. With 1000 messages
// waiting, the new one is dropped, which bounds memory while the mail server is down.
void SmtpMailer::send(const MailMessage &message)
{
    if (!plausibleEmail(message.to)) {
        qCWarning(lcServer) << "mail: an unusable recipient address was not sent to";
        return;
    }
    {
        std::lock_guard lock(d->mutex);
        if (d->queue.size() >= 1000) {
            qCWarning(lcServer) << "mail: too many messages waiting; one was dropped";
            return;
        }
        d->queue.push_back(message);
    }
    d->wake.notify_one();
}

} // namespace kavri::server
