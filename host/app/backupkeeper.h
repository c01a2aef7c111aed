#pragma once
// Writes the automatic backups: the studio's document, in the exact bytes of Settings'
// "📦 Скачать всё (JSON)", into the backup folder's file of the day (UTC, as the export
// names it) whenever it changes, at most every 10 minutes while changes keep coming, and
// once more when the program closes or the account signs out with a change not yet written.
// The text is made and written on a thread of its own, a moment after the change: a large
// studio's copy takes a tenth of a second, which the window would otherwise stop for, and
// the change itself is drawn first.

#include "host/platform/backupfolder.h"
#include "service/document/accountdocument.h"
#include "service/session/timer.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace service {
class Session;
}

class BackupKeeper : public QObject {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qint64 intervalMs = 10 * 60 * 1000;

    BackupKeeper(service::Session *session, BackupFolder *folder, Clock now,
                 service::TimerFactory timers = service::makeQtTimer, QObject *parent = nullptr);
    ~BackupKeeper() override;

    // At close: a change not yet written is written now, and every write is done.
    void flush();
    // Starts a write still waiting for its moment, and waits for the writes under way.
    void waitForWrites();
    static constexpr int startDelayMs = 1000;

private:
    void onDocumentChanged();
    void write();
    void startWrite();   // hands the waiting copy to the writer thread
    // On this thread, once a write is done: its counts are remembered, old files pruned.
    void finishWrites();

    struct Written {
        QDate day;
        BackupFolder::Counts counts;
    };

    service::Session *m_session;
    BackupFolder *m_folder;
    Clock m_now;
    std::unique_ptr<service::Timer> m_timer;
    std::optional<AccountDocument> m_seen;      // the document as last seen (none: not signed in)
    std::optional<AccountDocument> m_unwritten; // a change not in the folder yet
    std::optional<QDateTime> m_lastWrite;
    std::unique_ptr<service::Timer> m_start;   // the moment after a change
    struct Waiting {
        AccountDocument doc;
        QDate day;
    };
    std::optional<Waiting> m_waiting;          // taken from m_unwritten, not yet started
    QMutex m_doneLock;
    std::vector<Written> m_done;   // written, not yet finished here
    QThreadPool m_writer;          // last: waited for before the rest goes
};
