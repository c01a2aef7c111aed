/*
 * Appends each mail to a single file and reports success as a bool, leaving it to the caller to
 * act on a failure.
 */
#include "server/outbox.h"

#include "server/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavri::server {

bool MailOutbox::send(const QString &to, const QString &subject, const QString &body)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QFile file(m_path);
    // Read before open() creates the file, so permissions are set only on creation.
    const bool fresh = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcServer) << "mail outbox not writable:" << m_path;
        return false;
    }
    if (fresh)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString message = QStringLiteral("To: %1\nSubject: %2\nDate: %3\n\n%4\n\n")
                                .arg(to, subject,
                                     QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date),
                                     body);
    // flush() brings out errors that buffering would hide.
    return file.write(message.toUtf8()) >= 0 && file.flush();
}

} // namespace kavri::server
