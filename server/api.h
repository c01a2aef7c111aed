#pragma once
// The service's requests and answers, apart from HTTP: a request is a method, a path, the
// bearer header, the caller's address and the body; the answer a status, a body and its
// type. The HTTP front hands every request here, so every rule can be read in one place:
// the route table in api.cpp says which method of which path who may call.

#include "server/documentcache.h"
#include "server/storage.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QJsonObject;

namespace kavri::server {

class Mailer;

struct ApiRequest {
    QByteArray method;         // "GET", "POST", ...
    QString path;              // without the query
    QString query;             // after the "?", as sent
    QByteArray authorization;  // the Authorization header, as sent
    QString peer;              // the caller's address, for the abuse limits
    // X-Kavri-Save-Id as sent (repeated fields joined by ", "): the client's id of a
    // save, the same on its retries; nullopt when not sent.
    std::optional<QByteArray> saveId;
    // A large body is a view of the temporary file it arrived in: valid while the
    // request is handled, so whatever outlives it is copied out.
    QByteArray body;
};

struct ApiReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;   // further headers of the answer
};

// At most `count` attempts per `windowMs` (fixed windows), counted in the database so
// that every instance sharing it counts together.
struct Limit {
    int count = 0;
    qint64 windowMs = 0;
};

struct AbuseLimits {
    Limit signInPerAddress{60, 10 * 60 * 1000};
    Limit signInPerLogin{20, 10 * 60 * 1000};
    Limit registerPerAddress{20, 60 * 60 * 1000};
    Limit forgotPerAddress{20, 60 * 60 * 1000};
    Limit forgotPerEmail{5, 60 * 60 * 1000};
    Limit resetPerAddress{60, 60 * 60 * 1000};
    // Opening a student's page or fetching a calendar feed.
    Limit linkPerAddress{300, 60 * 60 * 1000};
};

// Called when a reset code is issued, with the account's login, its e-mail and the code:
// the embedded service shows it to the person at the computer. May be called on any of
// the service's threads.
using ResetCodeHook = std::function<void(const QString &login, const QString &email, const QString &code)>;

// The largest request body by default: the large demo studio (5,000 students, 100,000
// lessons) is 19 MB as sent, so this is several times what a studio reaches in years.
inline constexpr qint64 kDefaultBodyLimit = 64LL * 1024 * 1024;

// What one posted document may build (json::ParseLimits). The large demo studio is 1.2
// million values, 100,000 in its longest list, and an estimated 93 MB of tree; a save
// beyond these is answered 413, so a body's cost in memory stays a small multiple of
// its size whatever its shape (bench/amplification_bench.cpp).
json::ParseLimits documentParseLimits();

struct ApiSettings {
    qint64 bodyLimit = kDefaultBodyLimit;
    std::function<qint64()> nowMs;   // the clock (milliseconds since the epoch)
    qint64 tokenIdleMs = 180LL * 24 * 60 * 60 * 1000;   // a token unused this long is gone
    qint64 tokenMaxAgeMs = 365LL * 24 * 60 * 60 * 1000; // and one made this long ago, however used
    AbuseLimits limits;
    ResetCodeHook onResetCode;
    // The journal of a studio's document is folded into its base text after this many
    // patches or bytes of patches. `compact` does it elsewhere (the service's own
    // thread); without it, at once.
    int journalPatches = 64;
    qint64 journalBytes = 1024 * 1024;
    std::function<void(qint64 studioId, qint64 version, json::Value stored)> compact;
    // After every save: the studio's document as its owner now reads it (the backups).
    std::function<void(qint64 studioId, json::Value ownerDocument)> saved;
    // The key secret links are derived under; empty: one made once and kept in the database.
    QByteArray linkKey;
    json::ParseLimits documentLimits = documentParseLimits();
    // The service sends students' reminders (it has a mail server): announced to clients
    // as "reminders" in X-Kavri-Features.
    bool reminders = false;
};

class Api {
public:
    Api(Storage &storage, Mailer &mailer, ApiSettings settings);

    ApiReply handle(const ApiRequest &request);

    // True for the requests the front hands elsewhere (see lane()).
    static bool isHeavy(const QByteArray &method, const QString &path);

    // The document a new studio starts from.
    static QByteArray initialDocument();

    // The path as the request log may show it: a secret link's token masked.
    static QString loggedPath(const QString &path);

    // Who may call a route.
    enum class Access { Anyone, Account, Owner };

    // What a handler gets: the request, and for Account and Owner routes the caller and
    // the hash of the token it used.
    struct Call {
        const ApiRequest &request;
        const Account *caller = nullptr;
        QByteArray tokenHash;
        qint64 studioVersion = 0;   // the caller's document version, read with the token
    };

    // Where the front serves a request: on its own thread (answers of a few bytes), on
    // the hashing threads (anything that hashes a password), on the documents' thread
    // (reading, saving and checking the document, which parse and write megabytes), so
    // that neither holds up the polls of a thousand devices; polls go where the service
    // answers them fastest (see server.cpp).
    enum class Lane { Front, Hashing, Documents, Polls };
    static Lane lane(const QByteArray &method, const QString &path);

private:
    ApiReply registerAccount(const Call &call);
    ApiReply login(const Call &call);
    ApiReply logout(const Call &call);
    ApiReply forgot(const Call &call);
    ApiReply resetPassword(const Call &call);

    ApiReply getData(const Call &call);
    ApiReply postData(const Call &call);
    ApiReply getVersion(const Call &call);
    ApiReply conflictCheck(const Call &call);

    ApiReply addTeacher(const Call &call);
    ApiReply listTeachers(const Call &call);
    ApiReply deleteTeacher(const Call &call);

    ApiReply page(const Call &call);

    ApiReply makeStudentLink(const Call &call);
    ApiReply dropStudentLink(const Call &call);
    ApiReply makeCalendarLink(const Call &call);
    ApiReply dropCalendarLink(const Call &call);
    ApiReply secretLinkPage(const Call &call);
    // The token of the link for (kind, subject) of the studio, made when there is none;
    // empty on failure.
    QByteArray ensureLink(qint64 studioId, const QString &kind, qint64 subjectId, const QString &timeZone);
    QByteArray linkKey();

    ApiReply reminderState(const Call &call);
    ApiReply setReminderSettings(const Call &call);
    ApiReply unsubscribe(const Call &call);

    ApiReply dispatch(const ApiRequest &request);

    struct Route;
    static const Route kRoutes[];
    static const Route *findRoute(const QByteArray &method, const QString &path, bool *pathKnown);

    // False (and the attempt counted) once `limit` is used up for this key.
    bool allow(const char *action, const QString &subject, const Limit &limit);
    // Seconds until the current window of `limit` ends.
    int retryAfter(const Limit &limit) const;

    // The token's account; nullopt with *failed set when the store could not tell.
    std::optional<Account> caller(const QByteArray &authorization, QByteArray *tokenHash, qint64 *studioVersion,
                                  bool *failed);
    ApiReply issueToken(const Account &account);
    qint64 now() const;

    ApiReply saveDifference(const Call &call, qint64 baseVersion, const json::Value &patch, const SaveTag &tag);
    void noteJournalGrowth(qint64 studioId, qint64 version, const json::Value &stored, qint64 bytes);

    Storage &m_storage;
    Mailer &m_mailer;
    ApiSettings m_settings;
    DocumentCache m_cache;
    QByteArray m_linkKey;
};

// The token of a stored secret link under `key` (what /s/ and /cal/ paths carry).
QByteArray secretLinkToken(const QByteArray &key, const SecretLink &link);

// Answers shared by the parts of Api.
ApiReply jsonReply(const QJsonObject &object, int status = 200);
ApiReply errorReply(int status, const QString &text);
// The one answer for a failure on the service's side (a store that failed, no memory).
ApiReply internalError();
// The answer while the database cannot be reached: try again shortly.
ApiReply unavailable();
// 429 with Retry-After: the seconds until the caller's window ends, or 1 when the service
// is only busy for now.
ApiReply tooManyAttempts(int retryAfterSeconds = 1);

} // namespace kavri::server
