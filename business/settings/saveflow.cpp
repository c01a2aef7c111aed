/*
 * Saves generated bytes where the user chooses, with the desktop's download as the second route.
 * The choice arrives in a callback, so save returns no result to its caller.
 */
#include "business/settings/saveflow.h"

#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "host/platform/log.h"

namespace saveflow {

namespace {
void fallback(Desktop *desktop, const QString &name, const QByteArray &bytes, const QString &error)
{
    qCWarning(lcDialog).noquote() << "dialog fail, fallback" << error;
    // A missing desktop counts as a failed download; either way only the log records it.
    if (!desktop || !desktop->download(name, bytes))
        qCWarning(lcDialog).noquote() << "download failed:" << name;
}
} // namespace

void save(Dialogs *dialogs, Desktop *desktop, const QString &suggestedName, const QString &fileType,
          const QByteArray &bytes)
{
    if (!dialogs)
        return fallback(desktop, suggestedName, bytes, QStringLiteral("no save dialog"));
    // Name and bytes are captured as copies because the caller's references may be gone when the
    // callback runs. dialogs and desktop are plain pointers and must outlive an open chooser.
    dialogs->chooseSaveFile(suggestedName, fileType, [dialogs, desktop, suggestedName, bytes](std::optional<QString> path) {
        if (!path || path->isEmpty())
            return;
        QString error;
        if (!files::writeFile(*path, bytes, &error))
            return fallback(desktop, suggestedName, bytes, error);
        dialogs->message(savedMessage(*path));
    });
}

QString savedMessage(const QString &path)
{
    return QStringLiteral("✅ Файл сохранён:\n") + path;
}

} // namespace saveflow
