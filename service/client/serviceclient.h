#pragma once
// Every request the client makes to the account service. Requests for the signed-in
// account carry "Authorization: Bearer {token}"; the sign-in requests never do. A reply
// that is not a JSON object is a failure with a readable text, never a crash.

#include "service/client/transport.h"
#include "service/json/value.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace service {

// A reply read as a JSON object, whatever its status; `ok` false when none arrived or it
// was not a JSON object (then `failure` says why).
struct JsonReply {
    bool ok = false;
    int status = 0;
    json::Value body;     // an object when ok
    QString failure;
};

// Load document and read version.
struct LoadResult {
    bool ok = false;
    json::Value document;   // the reply object, not yet merged with the defaults
    QString failure;
};

struct VersionResult {
    bool ok = false;
    qint64 version = 0;
    QString failure;
};

struct SaveResult {
    // NotApplied: the service did not take a difference (it does not fit the document it
    // holds, or it does not read differences); the caller sends the document whole.
    enum class Kind { Accepted, Conflict, Refused, Failed, NotApplied };
    Kind kind = Kind::Failed;
    qint64 version = 0;     // Accepted: the new version; Conflict: the service's version
    QString error;          // Refused: the text for the user; Failed: what went wrong
};

// The sign-in requests: success carries the reply object, failure the text to show.
struct AuthResult {
    bool ok = false;
    json::Value reply;
    QString error;
};

struct ConflictResult {
    bool ok = false;        // false: the request failed (`failure`); callers go on
    bool conflict = false;
    QString time;
    QString failure;
};

// What the service says it can do beyond the whole-document contract, in the header
// "X-Kavri-Features" of its replies (a comma-separated list).
struct ServiceFeatures {
    bool diff = false;   // POST /api/v2/data takes {"version", "diff"} (see json/diff.h)
    bool gzip = false;   // request bodies may come with Content-Encoding: gzip
    // A save's "X-Kavri-Save-Id" is remembered: a retry of an applied save is answered with
    // the version it got, not a conflict.
    bool saveId = false;
    // The service mails students' lesson reminders itself (it has a mail server): the
    // student editor's "Напоминать о занятиях по почте" does something only then.
    bool reminders = false;

    static ServiceFeatures parse(const QByteArray &header);
};

class ServiceClient {
public:
    ServiceClient(Transport *transport, QUrl baseUrl);

    const QUrl &baseUrl() const { return m_base; }
    void setBaseUrl(QUrl url)
    {
        m_base = std::move(url);
        m_heard->base = m_base;
        m_heard->features = {};
    }
    // As announced by the service's latest reply that carried the header.
    const ServiceFeatures &features() const { return m_heard->features; }

    // Bodies above this size are sent gzip-compressed when the service announced gzip and
    // is not on this machine; replies come compressed on the same terms. On loopback
    // compressing costs more than it saves (a whole large studio: some 60 ms to compress and
    // 25 ms to inflate, against about 6 ms to move the 18 MB as they are), unless tests
    // or measurements ask for it here.
    static constexpr qsizetype compressAbove = 1024;
    void setCompressOnLoopback(bool on) { m_compressOnLoopback = on; }

    void loadDocument(const QString &token, std::function<void(LoadResult)> done);
    // What changed after version `since`: a reply with "diff" (a patch from the document
    // of that version, service members left out, with the new `version` and the reader's
    // `teachers` or `role`), or the whole document when the service no longer holds that
    // version. Only when features().diff.
    void loadChanges(const QString &token, qint64 since, std::function<void(LoadResult)> done);
    // Sends `data` whole with its own `version` (0 when it has none). `saveId` (see
    // newSaveId) goes as "X-Kavri-Save-Id" when given: the same for every retry of one
    // save, so the service can tell a retry of a save it applied from a stale one.
    void saveDocument(const QString &token, const json::Value &data,
                      std::function<void(SaveResult)> done, const QByteArray &saveId = {});
    // Sends only what changed since the document of version `base` (a patch made by
    // json::diff); only when features().diff.
    void saveDifference(const QString &token, qint64 base, const json::Value &patch,
                        std::function<void(SaveResult)> done, const QByteArray &saveId = {});
    // A fresh save id: 128 random bits as 32 lower-case hex digits.
    static QByteArray newSaveId();
    // Revokes the token on the service. An older service without the route answers 404;
    // callers sign out locally whatever the answer.
    void logout(const QString &token, std::function<void(JsonReply)> done = {});
    void readVersion(const QString &token, std::function<void(VersionResult)> done);

    void login(const QString &login, const QString &password,
               std::function<void(AuthResult)> done);
    void registerAccount(const QString &login, const QString &email, const QString &password,
                         std::function<void(AuthResult)> done);
    void forgot(const QString &email, std::function<void(AuthResult)> done);
    void resetPassword(const QString &email, const QString &code, const QString &password,
                       std::function<void(AuthResult)> done);

    void conflictCheck(const QString &token, const QString &date, qint64 roomId, int start,
                       int duration, std::function<void(ConflictResult)> done);

    // The teachers resource: the reply object whatever the status; callers read `ok`,
    // `error` and `teachers` from it.
    void addTeacher(const QString &token, const QString &name, const QString &login,
                    const QString &password, std::function<void(JsonReply)> done);
    void listTeachers(const QString &token, std::function<void(JsonReply)> done);
    void removeTeacher(const QString &token, qint64 id, std::function<void(JsonReply)> done);

    // Secret links (owner: a student's page; anyone: their own calendar feed). The reply
    // object whatever the status; `path` is the link's path on the service.
    void makeStudentLink(const QString &token, qint64 studentId, const QString &timeZone,
                         std::function<void(JsonReply)> done);
    void dropStudentLink(const QString &token, qint64 studentId, std::function<void(JsonReply)> done);
    void makeCalendarLink(const QString &token, const QString &timeZone, std::function<void(JsonReply)> done);
    void dropCalendarLink(const QString &token, std::function<void(JsonReply)> done);

    // Students' reminders (owner): GET /api/reminders (`available`, `mode`, `time_zone`,
    // `recent`, `undelivered`) and the studio's setting.
    void reminderState(const QString &token, std::function<void(JsonReply)> done);
    void setReminderMode(const QString &token, const QString &mode, const QString &timeZone,
                         std::function<void(JsonReply)> done);

    // The rule the sign-in requests share: a reply that is not a JSON object fails with
    // the reason; a non-2xx status fails with the reply's `error`, else "Ошибка".
    static AuthResult authOutcome(const JsonReply &reply);
    static JsonReply readReply(const Reply &reply);

private:
    void request(const QByteArray &method, const QString &path, const QString *token,
                 const json::Value *body, std::function<void(JsonReply)> done, const Headers &extra = {});

    static SaveResult saveOutcome(const JsonReply &r);
    void loadFrom(const QString &path, const QString &token, std::function<void(LoadResult)> done);

    Transport *m_transport;
    QUrl m_base;
    bool m_compressOnLoopback = false;
    // Shared with replies on their way, which may outlive the client.
    struct Heard {
        QUrl base;
        ServiceFeatures features;
    };
    std::shared_ptr<Heard> m_heard = std::make_shared<Heard>();
};

} // namespace service
