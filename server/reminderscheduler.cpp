/*
 * Decides in passes which lesson reminders and cancellation notices are due, and mails them. A
 * pass goes through the studios storage lists, brings each one's plan up to date, then takes the
 * planned mails one by one. A mail must be inside its time window, not settled in memory and not
 * to a refused address before it is claimed in the database, sent, and its outcome recorded. The
 * plans and the settled times last between passes and have no lock, so passes must not overlap.
 */
#include "server/reminderscheduler.h"

#include "server/api.h"
#include "server/crypto.h"
#include "server/log.h"

#include <QTimeZone>

#include <limits>

namespace kavri::server {

namespace {

// Lessons starting within this window are planned; the plan is made again at least every
// kRebuildMs, so a lesson is in it well before even a 24-hour reminder is due.
constexpr qint64 kHorizonMs = 49LL * 3600 * 1000;
constexpr qint64 kRebuildMs = 3600LL * 1000;
// A mail another instance holds, or a notice whose reminder had not gone, is looked at
// again after this long.
constexpr qint64 kRecheckMs = 5 * 60 * 1000;
constexpr qint64 kCleanupEveryMs = 6LL * 3600 * 1000;
constexpr qint64 kForever = std::numeric_limits<qint64>::max();

// The kind is part of the key, so a lesson's reminder and its cancellation notice are settled
// apart. The start time is not, so a lesson moved after its mail went keeps its entry.
QByteArray mailKey(qint64 studioId, const reminders::Mail &m)
{
    return QByteArray::number(studioId) + '/' + QByteArray::number(m.lessonId) + '/'
           + reminders::addressHash(m.address).toHex() + '/' + reminders::kindId(m.kind).toLatin1();
}

// An empty or unknown name falls back to the zone of the machine, so planning still has a valid
// zone.
QTimeZone zoneNamed(const QString &name)
{
    if (!name.isEmpty() && QTimeZone::isTimeZoneIdAvailable(name.toLatin1()))
        return QTimeZone(name.toLatin1());
    return QTimeZone::systemTimeZone();
}

} // namespace

ReminderScheduler::ReminderScheduler(Storage &storage, SchedulerSettings settings)
    : m_storage(storage), m_settings(std::move(settings)), m_cache(storage, 64LL * 1024 * 1024, 2)
{
    // Calling an empty std::function throws, so the system clock stands in when no clock is given.
    if (!m_settings.nowMs)
        m_settings.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

qint64 ReminderScheduler::backoffMs(int tries)
{
    // The clamp keeps the shift between 0 and 6: try 1 gives 1 minute, try 3 gives 4, and try 7
    // gives 64, which the next line cuts to 60.
    const int step = std::clamp(tries - 1, 0, 6);
    return std::min<qint64>(qint64(60'000) << step, 60 * 60'000);
}

ReminderScheduler::Pass ReminderScheduler::runOnce()
{
    Pass pass;
    const qint64 now = m_settings.nowMs();
    if (now - m_lastCleanupMs >= kCleanupEveryMs) {
        m_lastCleanupMs = now;
        m_storage.dropOldReminders(now - kKeptMs);
        // An entry whose time has passed means the same to handle() as no entry, so dropping it
        // changes nothing. Those settled for good stay.
        for (auto it = m_settled.begin(); it != m_settled.end();)
            it = it.value() != kForever && it.value() <= now ? m_settled.erase(it) : std::next(it);
    }
    // When the studios cannot be read the pass ends here, before the clean-up below could take
    // every plan for that of a removed studio.
    const auto studios = m_storage.studioStates();
    if (!studios)
        return pass;
    QSet<qint64> seen;
    for (const StudioState &studio : *studios) {
        seen.insert(studio.studioId);
        // A studio seen for the first time gets an empty plan with version -1, which refresh()
        // then fills.
        StudioPlan &plan = m_plans[studio.studioId];
        if (!refresh(studio, now, plan))
            continue;
        for (const reminders::Mail &mail : plan.mails)
            handle(studio.studioId, plan, mail, now, pass);
    }
    for (auto it = m_plans.begin(); it != m_plans.end();)
        it = seen.contains(it.key()) ? std::next(it) : m_plans.erase(it);
    return pass;
}

bool ReminderScheduler::refresh(const StudioState &studio, qint64 now, StudioPlan &plan)
{
    const bool sameSettings = plan.settings.mode == studio.reminders.mode
                              && plan.settings.timeZone == studio.reminders.timeZone;
    // A plan dated after `now` means the clock was set back; it is made again, since its age can't
    // be trusted.
    if (plan.version == studio.version && sameSettings && now - plan.builtMs < kRebuildMs && now >= plan.builtMs)
        return true;
    const auto tree = m_cache.at(studio.studioId, studio.version);
    if (!tree)
        return false;
    // Both reads come before the plan is touched: if either fails, the old plan keeps its old
    // version and the next pass tries again.
    const auto refused = m_storage.refusedAddresses(studio.studioId);
    if (!refused)
        return false;
    QString zoneName = studio.reminders.timeZone;
    if (zoneName.isEmpty()) {
        // Never set in Settings: the zone the studio's calendar feed was made in.
        const LinkLookup feed = m_storage.secretLink(studio.studioId, QStringLiteral("studio"), 0);
        if (feed.outcome == Outcome::Done)
            zoneName = feed.link.timeZone;
    }
    const reminders::Mode mode = reminders::modeFromId(studio.reminders.mode).value_or(reminders::Mode::Evening);
    plan.mails = reminders::plan(tree->doc, mode, zoneNamed(zoneName),
                                 QDateTime::fromMSecsSinceEpoch(now, Qt::UTC), kHorizonMs);
    plan.refused = QSet<QByteArray>(refused->begin(), refused->end());
    // The version of the tree actually read, so the next pass compares with what these mails were
    // made from.
    plan.version = tree->version;
    plan.settings = studio.reminders;
    plan.builtMs = now;
    return true;
}

void ReminderScheduler::handle(qint64 studioId, StudioPlan &plan, const reminders::Mail &mail, qint64 now, Pass &pass)
{
    // The window includes the due moment and excludes the start: for a lesson at 15:00 with a
    // three-hour reminder, 12:00 passes and 15:00 does not.
    if (now < mail.dueMs || now >= mail.startMs)
        return;
    const QByteArray key = mailKey(studioId, mail);
    if (m_settled.value(key, 0) > now)
        return;
    const QByteArray hash = reminders::addressHash(mail.address);
    if (plan.refused.contains(hash))
        return;
    if (mail.kind == reminders::Kind::Cancel) {
        // A notice only follows a reminder that went out.
        const auto sent = m_storage.reminderSent(studioId, mail.lessonId, hash);
        // A failed read settles nothing, so the next pass asks again; a clear "not sent" waits for
        // kRecheckMs.
        if (!sent)
            return;
        if (!*sent) {
            m_settled.insert(key, now + kRecheckMs);
            return;
        }
    }
    ReminderRecord record{studioId, mail.lessonId, hash, reminders::kindId(mail.kind), mail.studentId,
                          reminders::recipientId(mail.recipient), mail.startMs, {}, 0, now, 0};
    ReminderRecord stored;
    // The claim must come before the sending, as it is what keeps two instances from mailing the
    // same thing.
    const Claim claim = m_storage.claimReminder(record, now, now - kStaleMs, &stored);
    if (claim == Claim::Failed)
        return;
    if (claim == Claim::Taken) {
        // Looked at again when it could next be anyone's: a retry at its time, an attempt
        // in another's hands once it would count as cut short.
        if (stored.status == QLatin1String("retry"))
            m_settled.insert(key, stored.nextTryMs);
        else if (stored.status == QLatin1String("sending"))
            m_settled.insert(key, stored.claimedMs + kStaleMs);
        else
            m_settled.insert(key, kForever);
        return;
    }
    const int tries = stored.tries;
    const QString unsubscribe = m_settings.publicUrl + QStringLiteral("/u/")
                                + QString::fromLatin1(reminders::unsubscribeToken(m_settings.linkKey, studioId, mail.studentId));
    const MailMessage message = reminders::message(mail, unsubscribe, pageUrl(studioId, mail.studentId));
    const Delivery delivery = m_settings.send ? m_settings.send(message)
                                              : Delivery{Delivery::Outcome::Failed, 0, QStringLiteral("no mail server")};
    // Sending can take a while, so the clock is read again and the retry pause counts from the end
    // of the attempt.
    const qint64 after = m_settings.nowMs();
    record.claimedMs = after;
    const char *what = mail.kind == reminders::Kind::Cancel ? "notice" : "reminder";
    switch (delivery.outcome) {
    case Delivery::Outcome::Sent:
        record.status = QStringLiteral("sent");
        m_settled.insert(key, kForever);
        ++pass.sent;
        qCInfo(lcServer).noquote() << "reminders:" << what << "for lesson" << mail.lessonId << "of studio" << studioId
                                   << "sent to the" << record.recipient;
        break;
    case Delivery::Outcome::Refused:
        record.status = QStringLiteral("refused");
        m_settled.insert(key, kForever);
        // Later mails to this address in the same pass are skipped at once, without waiting for
        // the plan to be made again.
        plan.refused.insert(hash);
        m_storage.addRefusedAddress(studioId, hash, after);
        ++pass.refused;
        qCWarning(lcServer).noquote() << "reminders: the mail server refused the" << record.recipient << "address of"
                                      << "student" << mail.studentId << "of studio" << studioId << "(SMTP"
                                      << delivery.smtpCode << ")";
        break;
    case Delivery::Outcome::Failed: {
        const qint64 next = after + backoffMs(tries);
        // A retry that would fall at or after the start is pointless: after a third failure the
        // pause is 4 minutes, so a lesson starting in 3 is given up.
        const bool giveUp = tries >= kMaxTries || next >= mail.startMs;
        record.status = giveUp ? QStringLiteral("failed") : QStringLiteral("retry");
        record.nextTryMs = giveUp ? 0 : next;
        m_settled.insert(key, giveUp ? kForever : next);
        ++pass.failed;
        qCWarning(lcServer).noquote() << "reminders:" << what << "for lesson" << mail.lessonId << "of studio" << studioId
                                      << "not sent, try" << tries << (giveUp ? "(given up):" : "(tried again later):")
                                      << delivery.reason;
        break;
    }
    }
    m_storage.finishReminder(record);
}

// Returns an empty string when the student has no page link or there is no key; the mail then goes
// without a page address.
QString ReminderScheduler::pageUrl(qint64 studioId, qint64 studentId)
{
    const LinkLookup found = m_storage.secretLink(studioId, QStringLiteral("student"), studentId);
    if (found.outcome != Outcome::Done || m_settings.linkKey.isEmpty())
        return {};
    const QByteArray token = secretLinkToken(m_settings.linkKey, found.link);
    // A link made under an older key opens nothing any more.
    if (!crypto::sameBytes(crypto::tokenHash(token), found.link.hash))
        return {};
    return m_settings.publicUrl + QStringLiteral("/s/") + QString::fromLatin1(token);
}

} // namespace kavri::server
