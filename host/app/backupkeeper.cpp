#include "host/app/backupkeeper.h"

#include "business/settings/export.h"
#include "host/platform/log.h"
#include "service/session/session.h"

BackupKeeper::BackupKeeper(service::Session *session, BackupFolder *folder, Clock now,
                           service::TimerFactory timers, QObject *parent)
    : QObject(parent), m_session(session), m_folder(folder), m_now(std::move(now)), m_timer(timers())
{
    m_timer->onTimeout = [this] {
        m_timer->stop();
        write();
    };
    connect(m_session, &service::Session::documentChanged, this, &BackupKeeper::onDocumentChanged);
    if (m_session->hasDocument())
        m_seen = m_session->document();
}

BackupKeeper::~BackupKeeper()
{
    m_timer->stop();
}

void BackupKeeper::onDocumentChanged()
{
    if (!m_session->hasDocument()) {
        // Signed out: what changed before is still the studio's, written now.
        write();
        m_seen.reset();
        m_lastWrite.reset();
        return;
    }
    // The document as loaded is no change. Every later one is, the version a save earns
    // included: the copy is what the export would write.
    const bool changed = m_seen.has_value();
    m_seen = m_session->document();
    if (!changed)
        return;
    m_unwritten = *m_seen;
    const QDateTime now = m_now();
    const qint64 since = m_lastWrite ? m_lastWrite->msecsTo(now) : intervalMs;
    if (since >= intervalMs || since < 0) {
        m_timer->stop();
        write();
    } else if (!m_timer->isActive()) {
        m_timer->start(intervalMs - since);
    }
}

void BackupKeeper::write()
{
    if (!m_unwritten)
        return;
    const AccountDocument doc = *std::exchange(m_unwritten, std::nullopt);
    const QDateTime now = m_now();
    const QDate day = now.toUTC().date();
    m_lastWrite = now;
    if (!m_folder->write(day, exports::backupText(doc)))
        return;
    if (const auto e = m_folder->entry(day))
        m_folder->remember(*e, {int(doc.list(RecordList::Students).size()), int(doc.list(RecordList::Lessons).size())});
    if (const int removed = m_folder->prune(day))
        qCInfo(lcHost) << removed << "backups older than" << BackupFolder::keptDays << "days removed";
}

void BackupKeeper::flush()
{
    m_timer->stop();
    write();
}
