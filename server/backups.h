#pragma once
// `kavri-server --backup-dir DIR`: a copy of each studio's document per day on which it
// changed, `DIR/studio-{id}/kavri-backup-YYYY-MM-DD.json` (the UTC day), pretty-printed as
// the program's own "📦 Скачать всё (JSON)" writes it, of the document as its owner loads
// it. A studio's copy is written at most every 10 minutes while it keeps changing, and
// whatever is pending when the service stops; folders and files are the service user's
// only, the last 30 days kept. Runs on a thread of its own: the savers only hand over trees.

#include "service/json/value.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace kavri::server {

class StudioBackups {
public:
    static constexpr qint64 intervalMs = 10 * 60 * 1000;
    static constexpr int keptDays = 30;

    // `clock`: milliseconds since the epoch.
    StudioBackups(QString dir, std::function<qint64()> clock);

    // The studio's document changed; `document` as its owner reads it. Written at once
    // when the studio's last copy is 10 minutes old or more.
    void changed(qint64 studioId, json::Value document);
    // Writes the copies that are due; all that are pending with `everything` (at stop).
    void writeDue(bool everything = false);
    // Milliseconds until the next pending copy is due; nullopt when none is pending.
    std::optional<qint64> nextDueIn() const;

    static QString folderOf(const QString &dir, qint64 studioId);   // "DIR/studio-{id}"

private:
    struct Studio {
        std::optional<json::Value> pending;
        std::optional<qint64> lastWrite;
    };
    void write(qint64 studioId, Studio &studio, qint64 now);

    QString m_dir;
    std::function<qint64()> m_clock;
    std::map<qint64, Studio> m_studios;
};

} // namespace kavri::server
