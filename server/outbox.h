#pragma once
// Mail as it would be sent: each message is appended to one file (recipient, subject,
// body), readable only by its owner because it holds reset codes. SMTP can replace it
// behind the same call.

#include <QString>

namespace kavri::server {

class MailOutbox {
public:
    explicit MailOutbox(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }
    bool send(const QString &to, const QString &subject, const QString &body);

private:
    QString m_path;
};

} // namespace kavri::server
