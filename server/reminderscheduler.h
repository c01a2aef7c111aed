#pragma once
// Sends the reminders the studios' documents call for (reminders.h), a pass at a time, on
// a thread of its own with a storage of its own. Each mail is claimed in the database
// before it goes (insert-once), so instances sharing one database, a restart or a lesson
// edited after its mail went never send it twice. A mail the server could not take is
// tried again with a growing pause (1, 2, 4 … 60 minutes) until the lesson starts, at most
// kMaxTries times; one the server refused for good marks its address for the owner, and
// nothing more goes to that address until the student's address changes. The log names
// studios, lessons and outcomes, never an address.

#include "server/documentcache.h"
#include "server/mail.h"
#include "server/reminders.h"
#include "server/storage.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace kavri::server {

struct SchedulerSettings {
    std::function<qint64()> nowMs;
    // Hands one message to the mail server and says how it went (smtpDeliver).
    std::function<Delivery(const MailMessage &)> send;
    QString publicUrl;       // the service as students reach it, without a trailing "/"
    QByteArray linkKey;      // unsubscribe tokens and student page links
};

class ReminderScheduler {
public:
    static constexpr int kMaxTries = 8;
    // An attempt still "sending" this long after its claim was cut short (the instance
    // stopped): it is tried again.
    static constexpr qint64 kStaleMs = 15 * 60 * 1000;
    // Records are kept for lessons of the last 90 days.
    static constexpr qint64 kKeptMs = 90LL * 24 * 3600 * 1000;

    ReminderScheduler(Storage &storage, SchedulerSettings settings);

    struct Pass {
        int sent = 0, failed = 0, refused = 0;
    };
    // One look at every studio; mails that are due go now.
    Pass runOnce();

    // The pause before try number `tries + 1`.
    static qint64 backoffMs(int tries);

private:
    struct StudioPlan {
        qint64 version = -1;
        ReminderSettings settings;
        qint64 builtMs = 0;
        std::vector<reminders::Mail> mails;
        QSet<QByteArray> refused;
    };
    bool refresh(const StudioState &studio, qint64 now, StudioPlan &plan);
    void handle(qint64 studioId, StudioPlan &plan, const reminders::Mail &mail, qint64 now, Pass &pass);
    QString pageUrl(qint64 studioId, qint64 studentId);

    Storage &m_storage;
    SchedulerSettings m_settings;
    DocumentCache m_cache;
    QHash<qint64, StudioPlan> m_plans;
    // Mails this instance need not look at again before the time given (sent or taken).
    QHash<QByteArray, qint64> m_settled;
    qint64 m_lastCleanupMs = 0;
};

} // namespace kavri::server
