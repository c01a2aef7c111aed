/*
 * Writing and reporting happen in the callback given to the dialog, once a path is chosen; a
 * missing dialog and a failed write both end in fallback(), which tries the download and reports
 * either outcome.
 */
#include "shell/kit/saveflow.h"

#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "host/platform/log.h"

namespace saveflow {

namespace {
void fallback(Dialogs *dialogs, Desktop *desktop, const QString &name, const QByteArray &bytes,
              const QString &error)
{
    qCWarning(lcDialog).noquote() << "dialog fail, fallback" << error;
    // A null `desktop` counts as a failed download, so the user gets the not-saved message.
    const std::optional<QString> path = desktop ? desktop->download(name, bytes) : std::nullopt;
    if (!path)
        qCWarning(lcDialog).noquote() << "download failed:" << name;
    if (dialogs)
        dialogs->message(path ? downloadedMessage(*path) : notSavedMessage(name));
}
} // namespace

void save(Dialogs *dialogs, Desktop *desktop, const QString &suggestedName, const QString &fileType,
          const QByteArray &bytes)
{
    if (!dialogs)
        return fallback(nullptr, desktop, suggestedName, bytes, QStringLiteral("no save dialog"));
    // The name and bytes are captured by copy because the callback may run after save() has
    // returned; the two raw pointers must still be valid then.
    dialogs->chooseSaveFile(suggestedName, fileType, [dialogs, desktop, suggestedName, bytes](std::optional<QString> path) {
        // An empty path counts as cancelling too.
        if (!path || path->isEmpty())
            return;
        QString error;
        if (!files::writeFile(*path, bytes, &error))
            return fallback(dialogs, desktop, suggestedName, bytes, error);
        dialogs->message(savedMessage(*path));
    });
}

QString savedMessage(const QString &path)
{
    return QStringLiteral("✅ Файл сохранён:\n") + path;
}

QString downloadedMessage(const QString &path)
{
    return QStringLiteral("✅ Файл сохранён в папку загрузок:\n") + path;
}

QString notSavedMessage(const QString &name)
{
    return QStringLiteral("⛔ Не удалось сохранить файл ") + name;
}

} // namespace saveflow
