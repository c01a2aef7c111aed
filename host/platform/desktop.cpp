/*
 * Reaches the system clipboard and URL handler, and writes files for the user. A download passes
 * through the helpers in order: uniquePath() cleans the name with safeFileName() and finds a free
 * one, writeFile() stores the bytes, and the permissions are set once the file exists.
 */
#include "host/platform/desktop.h"

#include "host/platform/log.h"
#include "host/platform/privatedata.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>

namespace files {

// Where a backslash is not a folder separator, "..\x.txt" passes fileName() whole and becomes
// ".._x.txt". A name ending in a slash leaves nothing and becomes "download".
QString safeFileName(const QString &name)
{
    QString base = QFileInfo(name).fileName();   // drops any folder part
    base.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("download");
    return base;
}

QString uniquePath(const QString &dir, const QString &name)
{
    const QString safe = safeFileName(name);
    QDir d(dir);
    if (!d.exists(safe))
        return d.filePath(safe);
    // "archive.tar.gz" keeps its whole suffix: "archive (1).tar.gz".
    const qsizetype dot = safe.indexOf(QLatin1Char('.'), 1);
    // The search began at index 1, so a leading dot does not start a suffix: a second ".profile"
    // becomes ".profile (1)".
    const QString stem = dot > 0 ? safe.left(dot) : safe;
    const QString ext = dot > 0 ? safe.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
        if (!d.exists(candidate))
            return d.filePath(candidate);
    }
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed
    // open, a short write or a failed commit therefore leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool writeTextFile(const QString &path, const QString &text, QString *error)
{
    return writeFile(path, text.toUtf8(), error);
}

} // namespace files

bool SystemDesktop::setClipboardText(const QString &text)
{
    QClipboard *cb = QGuiApplication::clipboard();
    if (!cb)
        return false;
    cb->setText(text);
    // The platform reports no failure; a clipboard that refused still holds something else.
    return cb->text() == text;
}

bool SystemDesktop::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

std::optional<QString> SystemDesktop::download(const QString &suggestedName, const QByteArray &bytes)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    // The result is not checked here: if the folder cannot be made, the write below fails and
    // reports it.
    QDir().mkpath(dir);
    const QString path = files::uniquePath(dir, suggestedName);
    QString error;
    if (!files::writeFile(path, bytes, &error)) {
        qCWarning(lcDialog) << "download failed:" << error;
        return std::nullopt;
    }
    // A download is the user's to share: it keeps the user's usual permissions.
    QFile::setPermissions(path, privatedata::sharedFilePermissions());
    // This is the name really used, which may differ from the suggested one.
    return path;
}
