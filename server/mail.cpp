/*
 * Checks and flattens text meant for mail, composes the reset code message, and appends messages
 * to an outbox file. send() passes the address and subject through singleLine() and writes the
 * body as it is; a failure ends in the log, not with the caller.
 */
#include "server/mail.h"

#include "server/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kavri::server {

namespace {
// The line and paragraph separators are not in the control category, so they are named apart.
bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator
           || c == QChar::ParagraphSeparator;
}
} // namespace

QString singleLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (isControl(c))
            c = QLatin1Char(' ');
    return out;
}

bool hasControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isControl);
}

bool plausibleEmail(const QString &email)
{
    const qsizetype at = email.lastIndexOf(QLatin1Char('@'));
    // at <= 0 covers both a missing "@" (-1) and an empty local part (0).
    if (at <= 0 || at == email.size() - 1 || email.size() > 254)
        return false;
    for (const QChar c : email)
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char(',') || c == QLatin1Char('"')
            || c == QLatin1Char(';') || c == QLatin1Char('\\'))
            return false;
    return true;
}

MailMessage resetCodeMessage(const QString &email, const QString &login, const QString &code)
{
    // The two-argument arg() fills both places in one pass, so a login that contains "%2" is not
    // replaced by the code.
    return MailMessage{
        email, QStringLiteral("Kavri CRM: код восстановления пароля"),
        QStringLiteral("Здравствуйте!\n\nКод восстановления пароля для логина «%1»: %2\n"
                       "Код действует 15 минут. Если вы не запрашивали восстановление, просто "
                       "удалите это письмо.")
            .arg(singleLine(login), code),
        {},
        {}};
}

void OutboxMailer::send(const MailMessage &m)
{
    // Held until the write ends, so threads sharing this mailer cannot mix their entries.
    QMutexLocker lock(&m_mutex);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QFile file(m_path);
    // Asked before open(), which creates the file; a file that was already there keeps its
    // permissions.
    const bool fresh = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcServer) << "mail outbox not writable:" << m_path;
        return;
    }
    if (fresh)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Header values are single lines, so nothing in them can start another entry.
    const QString message = QStringLiteral("To: %1\nSubject: %2\nDate: %3\n\n%4\n\n")
                                .arg(singleLine(m.to), singleLine(m.subject),
                                     QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date),
                                     m.body);
    // Writing is buffered, so an error such as a full disk may show only at flush().
    if (file.write(message.toUtf8()) < 0 || !file.flush())
        qCWarning(lcServer) << "mail outbox write failed:" << m_path;
}

} // namespace kavri::server
