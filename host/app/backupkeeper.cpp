#include "host/app/backupkeeper.h"

#include "business/settings/export.h"
#include "host/platform/log.h"
#include "service/session/session.h"

BackupKeeper::BackupKeeper(service::Session *session, BackupFolder *folder, Clock now,
                           service::TimerFactory timers, QObject *parent)
    : QObject(parent), m_session(session), m_folder(folder), m_now(std::move(now)), m_timer(timers()),
      m_start(timers())
{
    m_start->onTimeout = [this] {
        m_start->stop();
        startWrite();
    };
    // One at a time, in order: a later copy of the day never lands before an earlier one.
    m_writer.setMaxThreadCount(1);
    m_timer->onTimeout = [this] {
        m_timer->stop();
        write();
    };
    connect(m_session, &service::Session::documentChanged, this, &BackupKeeper::onDocumentChanged);
    connect(m_session, &service::Session::versionChanged, this, &BackupKeeper::onDocumentChanged);
    if (m_session->hasDocument())
        m_seen = m_session->document();
}

BackupKeeper::~BackupKeeper()
{
    m_timer->stop();
    m_start->stop();
    startWrite();
    m_writer.waitForDone();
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
    // A copy still waiting for the same day is replaced (the newer one holds its changes
    // too); one of another day goes now.
    if (m_waiting && m_waiting->day != day)
        startWrite();
    m_waiting = Waiting{doc, day};
    if (!m_start->isActive())
        m_start->start(startDelayMs);
}

void BackupKeeper::startWrite()
{
    if (!m_waiting)
        return;
    const Waiting w = *std::exchange(m_waiting, std::nullopt);
    // The document is immutable and shared: the thread reads it as it was at this change.
    m_writer.start([this, doc = w.doc, day = w.day] {
        if (!m_folder->write(day, exports::backupText(doc)))
            return;
        const BackupFolder::Counts counts{int(doc.list(RecordList::Students).size()),
                                          int(doc.list(RecordList::Lessons).size())};
        {
            const QMutexLocker hold(&m_doneLock);
            m_done.push_back({day, counts});
        }
        QMetaObject::invokeMethod(this, &BackupKeeper::finishWrites, Qt::QueuedConnection);
    });
}

void BackupKeeper::finishWrites()
{
    std::vector<Written> done;
    {
        const QMutexLocker hold(&m_doneLock);
        done.swap(m_done);
    }
    for (const Written &w : done) {
        if (const auto e = m_folder->entry(w.day))
            m_folder->remember(*e, w.counts);
        if (const int removed = m_folder->prune(w.day))
            qCInfo(lcHost) << removed << "backups older than" << BackupFolder::keptDays << "days removed";
    }
}

void BackupKeeper::waitForWrites()
{
    m_start->stop();
    startWrite();
    m_writer.waitForDone();
    finishWrites();
}

void BackupKeeper::flush()
{
    m_timer->stop();
    write();
    waitForWrites();
}
