/*
 * Keeps the program's files private to their owner while still letting it make ordinary files for
 * the user. restrictNewFiles() saves the user's umask before tightening it,
 * sharedFilePermissions() turns that saved mask back into permissions, and secureFolder() repairs
 * what already exists on disk.
 */
#include "host/platform/privatedata.h"

#include "host/platform/log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace privatedata {
namespace {
#if defined(Q_OS_UNIX)
mode_t g_userMask = 022;
#endif
} // namespace

void restrictNewFiles()
{
#if defined(Q_OS_UNIX)
    // umask() returns the mask it replaces. A second call would save 077 here and lose the user's
    // own mask.
    g_userMask = ::umask(077);
#endif
}

QFileDevice::Permissions sharedFilePermissions()
{
    // Each bit absent from the mask is granted. With 022, group and others get read but not write,
    // which gives 0644.
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
#if defined(Q_OS_UNIX)
    if (!(g_userMask & S_IRGRP))
        p |= QFileDevice::ReadGroup;
    if (!(g_userMask & S_IWGRP))
        p |= QFileDevice::WriteGroup;
    if (!(g_userMask & S_IROTH))
        p |= QFileDevice::ReadOther;
    if (!(g_userMask & S_IWOTH))
        p |= QFileDevice::WriteOther;
#endif
    return p;
}

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

bool secureFolder(const QString &dir)
{
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        qCWarning(lcHost) << "the data folder could not be created:" << dir;
        return false;
    }
#if defined(Q_OS_UNIX)
    // The folder first: once it is 0700 nobody else can reach or swap what is inside.
    if (::chmod(QFile::encodeName(dir).constData(), 0700) != 0) {
        qCWarning(lcHost) << "the data folder could not be made private:" << dir;
        return false;
    }
    bool ok = true;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);   // does not follow links to folders
    while (it.hasNext()) {
        const QByteArray path = QFile::encodeName(it.next());
        struct stat st;
        // chmod() follows links, so a link is skipped to leave its target alone. An entry that
        // vanished meanwhile is skipped too and is no failure.
        if (::lstat(path.constData(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        // Keeps only the owner's bits: 0644 becomes 0600 and 0755 becomes 0700. An entry that
        // already matches needs no chmod().
        const mode_t wanted = st.st_mode & 0700;
        if ((st.st_mode & 07777) != wanted && ::chmod(path.constData(), wanted) != 0) {
            qCWarning(lcHost) << "could not make private:" << QFile::decodeName(path);
            // One failure does not stop the walk; the remaining entries are still tightened.
            ok = false;
        }
    }
    return ok;
#else
    return true;
#endif
}

} // namespace privatedata
