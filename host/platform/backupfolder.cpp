/*
 * Stores one backup per date, with the date in the file name as the sole index: listing, looking
 * up and pruning all work from it, and symbolic links are passed over. Writing goes through a
 * temporary file that replaces the day's file in one step. Beside the files, a table in memory
 * keeps the counts a caller worked out for a file, valid while its size and time stay the same.
 */
#include "host/platform/backupfolder.h"

#include "host/platform/log.h"
#include "host/platform/privatedata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

BackupFolder::BackupFolder(QString path) : m_path(std::move(path)) {}

QString BackupFolder::fileName(QDate day)
{
    return QStringLiteral("kavri-backup-") + day.toString(Qt::ISODate) + QStringLiteral(".json");
}

std::optional<QDate> BackupFolder::dayOf(const QString &fileName)
{
    // Anchored at both ends, so "kavri-backup-2026-03-12 (1).json" is not a backup. The pattern
    // checks digits alone; "2026-02-30" matches it and is turned down by isValid() below.
    static const QRegularExpression re(QStringLiteral("^kavri-backup-(\\d{4}-\\d{2}-\\d{2})\\.json$"));
    const QRegularExpressionMatch m = re.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d = QDate::fromString(m.captured(1), Qt::ISODate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::vector<BackupFolder::Entry> BackupFolder::list() const
{
    std::vector<Entry> out;
    // The wildcard is a rough first pass; "kavri-backup-old.json" gets through it and is dropped
    // by dayOf. A folder that does not exist gives an empty list.
    const QFileInfoList files = QDir(m_path).entryInfoList({QStringLiteral("kavri-backup-*.json")}, QDir::Files);
    for (const QFileInfo &f : files)
        if (const auto day = dayOf(f.fileName()); day && !f.isSymLink())
            out.push_back({*day, f.absoluteFilePath(), f.size(), f.lastModified()});
    // Two entries cannot share a day, since a day has exactly one accepted name.
    std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) { return a.day > b.day; });
    return out;
}

std::optional<BackupFolder::Entry> BackupFolder::entry(QDate day) const
{
    const QFileInfo f(QDir(m_path).filePath(fileName(day)));
    if (!f.isFile() || f.isSymLink())
        return std::nullopt;
    return Entry{day, f.absoluteFilePath(), f.size(), f.lastModified()};
}

std::optional<QByteArray> BackupFolder::read(QDate day) const
{
    const auto e = entry(day);
    if (!e)
        return std::nullopt;
    QFile f(e->path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty array, not nullopt; nullopt means there is no such backup or it
    // cannot be opened.
    return f.readAll();
}

bool BackupFolder::write(QDate day, const QByteArray &bytes)
{
    if (!privatedata::secureFolder(m_path))
        return false;
    const QString path = QDir(m_path).filePath(fileName(day));
    // The bytes go to a temporary file and take the real name in commit(); until then an earlier
    // backup of the same day stays whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcHost) << "backup not written:" << path << f.errorString();
        return false;
    }
    // Owner-only before the first byte: the copy holds every student's name and phone.
    f.setPermissions(kOwnerOnly);
    // The result need not be checked here: QSaveFile remembers a failed write, and commit() then
    // returns false.
    f.write(bytes);
    if (!f.commit()) {
        qCWarning(lcHost) << "backup not written:" << path << f.errorString();
        return false;
    }
    // Set again on the final name. False here means the backup is in place but its permissions
    // could not be set.
    return QFile::setPermissions(path, kOwnerOnly);
}

int BackupFolder::prune(QDate today)
{
    int removed = 0;
    // Today counts as one of the kept days: on 2026-03-31 the oldest kept is 2026-03-02, 29 days
    // back, and 2026-03-01 goes. Days after today are kept too.
    const QDate oldest = today.addDays(-(keptDays - 1));
    // list() returns a copy, so files can be removed during the loop. One that cannot be removed
    // is not counted and keeps its remembered counts.
    for (const Entry &e : list())
        if (e.day < oldest && QFile::remove(e.path)) {
            m_known.remove(e.path);
            ++removed;
        }
    return removed;
}

std::optional<BackupFolder::Counts> BackupFolder::counts(const Entry &e) const
{
    const auto it = m_known.constFind(e.path);
    // A rewritten file differs in time or size, so its old counts are not returned; nullopt tells
    // the caller to read the file again.
    if (it == m_known.constEnd() || it->size != e.size || it->modified != e.modified)
        return std::nullopt;
    return it->counts;
}

void BackupFolder::remember(const Entry &e, Counts counts)
{
    m_known.insert(e.path, {e.size, e.modified, counts});
}
