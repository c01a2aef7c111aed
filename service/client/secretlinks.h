#pragma once
// The secret links the owner hands out (a student's page) and the calendar feeds: asking
// the service for one, copying it and saying what happened in one message box. A service
// on this machine (the embedded one) serves no one else, so no link to it is handed out.

#include <QString>
#include <QUrl>

#include <functional>

class Desktop;

namespace service {

class ServiceClient;

namespace secretlinks {

enum class Kind { StudentPage, CalendarFeed };

// The service's base address followed by the link's path.
QString absolute(const QUrl &service, const QString &path);

// Makes (or reads back) the link, copies it to the clipboard and calls `message` with
// the text to show. `studentId` is used for a student's page only.
void share(ServiceClient &client, const QString &token, Desktop *desktop, Kind kind, qint64 studentId,
           std::function<void(const QString &message)> message);
// Revokes it; `message` says so, or why not.
void revoke(ServiceClient &client, const QString &token, Kind kind, qint64 studentId,
            std::function<void(const QString &message)> message);

// The question before revoking.
QString revokeQuestion(Kind kind);

} // namespace secretlinks
} // namespace service
