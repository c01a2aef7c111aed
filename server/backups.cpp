#include "server/backups.h"

#include "server/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace kavri::server {

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

bool ownerFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, kOwnerFolder);
}

} // namespace

StudioBackups::StudioBackups(QString dir, std::function<qint64()> clock)
    : m_dir(std::move(dir)), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QString StudioBackups::folderOf(const QString &dir, qint64 studioId)
{
    return QDir(dir).filePath(QStringLiteral("studio-%1").arg(studioId));
}

void StudioBackups::changed(qint64 studioId, json::Value document)
{
    Studio &s = m_studios[studioId];
    s.pending = std::move(document);
    const qint64 now = m_clock();
    if (!s.lastWrite || now - *s.lastWrite >= intervalMs || now < *s.lastWrite)
        write(studioId, s, now);
}

void StudioBackups::writeDue(bool everything)
{
    const qint64 now = m_clock();
    for (auto &[id, s] : m_studios)
        if (s.pending && (everything || !s.lastWrite || now - *s.lastWrite >= intervalMs))
            write(id, s, now);
}

std::optional<qint64> StudioBackups::nextDueIn() const
{
    std::optional<qint64> next;
    const qint64 now = m_clock();
    for (const auto &[id, s] : m_studios)
        if (s.pending) {
            const qint64 in = s.lastWrite ? std::max<qint64>(0, *s.lastWrite + intervalMs - now) : 0;
            next = next ? std::min(*next, in) : in;
        }
    return next;
}

void StudioBackups::write(qint64 studioId, Studio &s, qint64 now)
{
    const json::Value doc = *std::exchange(s.pending, std::nullopt);
    s.lastWrite = now;
    const QString folder = folderOf(m_dir, studioId);
    if (!ownerFolder(m_dir) || !ownerFolder(folder)) {
        qCWarning(lcServer) << "backup folder cannot be made:" << folder;
        return;
    }
    const QDate day = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).date();
    const QString path =
        QDir(folder).filePath(QStringLiteral("kavri-backup-") + day.toString(Qt::ISODate) + QStringLiteral(".json"));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcServer) << "backup not written:" << path << f.errorString();
        return;
    }
    f.setPermissions(kOwnerFile);
    f.write(json::stringifyAsScript(doc, true));
    if (!f.commit() || !QFile::setPermissions(path, kOwnerFile)) {
        qCWarning(lcServer) << "backup not written:" << path << f.errorString();
        return;
    }
    // The last 30 days stay; only files of the backup's own name go.
    static const QRegularExpression name(QStringLiteral("^kavri-backup-(\\d{4}-\\d{2}-\\d{2})\\.json$"));
    const QDate oldest = day.addDays(-(keptDays - 1));
    for (const QFileInfo &old : QDir(folder).entryInfoList({QStringLiteral("kavri-backup-*.json")}, QDir::Files)) {
        const QRegularExpressionMatch m = name.match(old.fileName());
        const QDate d = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
        if (d.isValid() && d < oldest && !old.isSymLink())
            QFile::remove(old.absoluteFilePath());
    }
}

} // namespace kavri::server
