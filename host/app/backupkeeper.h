#pragma once
// Writes the automatic backups: the studio's document, in the exact bytes of Settings'
// "📦 Скачать всё (JSON)", into the backup folder's file of the day (UTC, as the export
// names it) whenever it changes, at most every 10 minutes while changes keep coming, and
// once more when the program closes or the account signs out with a change not yet written.

#include "host/platform/backupfolder.h"
#include "service/document/accountdocument.h"
#include "service/session/timer.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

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

    // At close: a change not yet written is written now.
    void flush();

private:
    void onDocumentChanged();
    void write();

    service::Session *m_session;
    BackupFolder *m_folder;
    Clock m_now;
    std::unique_ptr<service::Timer> m_timer;
    std::optional<AccountDocument> m_seen;      // the document as last seen (none: not signed in)
    std::optional<AccountDocument> m_unwritten; // a change not in the folder yet
    std::optional<QDateTime> m_lastWrite;
};
