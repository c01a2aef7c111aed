/*
 * Lists the backup folder for QML and puts a chosen copy in place of the current document. Each
 * document change runs refresh, which rebuilds the entries and signals only when they differ.
 * restore checks its input, asks the user, and only then reads the file and passes the merged
 * document to the session.
 */
#include "business/settings/backupsmodel.h"

#include "business/settings/backups.h"
#include "host/platform/backupfolder.h"
#include "service/session/session.h"
#include "service/time.h"

#include <QVariantMap>

namespace {

// Null stands both for no app yet and for a platform without backups, so callers have one case to
// test.
BackupFolder *folderOf(const AppContext *app) { return app ? app->platform().backups : nullptr; }

QDate today() { return QDate::fromString(dates::today(), Qt::ISODate); }

} // namespace

BackupsModel::BackupsModel(QObject *parent) : PageModel(parent) {}

bool BackupsModel::available() const { return folderOf(app()) != nullptr; }

void BackupsModel::onDocumentChanged() { refresh(); }

void BackupsModel::refresh()
{
    QVariantList entries;
    if (BackupFolder *folder = folderOf(app())) {
        const QDate now = today();
        for (const BackupFolder::Entry &e : folder->list()) {
            std::optional<BackupFolder::Counts> counts = folder->counts(e);
            if (!counts) {
                // A copy from an earlier run is read once to count what it holds.
                if (const auto bytes = folder->read(e.day))
                    if (const auto doc = backups::restored(AccountDocument(), *bytes, nullptr)) {
                        // A copy that cannot be read or parsed never gets here: its counts stay
                        // unset, go to details as -1, and the entry shows its size alone.
                        const backups::Counts c = backups::counts(*doc);
                        counts = BackupFolder::Counts{c.students, c.lessons};
                        folder->remember(e, *counts);
                    }
            }
            entries << QVariantMap{
                {QStringLiteral("day"), e.day.toString(Qt::ISODate)},
                {QStringLiteral("title"), backups::dayText(e.day, now)},
                {QStringLiteral("details"),
                 backups::details(e.size, counts ? counts->students : -1, counts ? counts->lessons : -1)},
            };
        }
    }
    // An empty first listing equals the initial m_entries. Without m_listed no signal would go
    // out, and QML would not learn that available has changed.
    if (entries != m_entries || !m_listed) {
        m_listed = true;
        m_entries = entries;
        emit entriesChanged();
    }
}

void BackupsModel::restore(const QString &dayText)
{
    BackupFolder *folder = folderOf(app());
    const QDate day = QDate::fromString(dayText, Qt::ISODate);
    if (!folder || !day.isValid() || !canUpdate())
        return;
    // One date serves both the question and the undo label, so they agree even if the year turns
    // while the question is open.
    const QDate now = today();
    QPointer<BackupsModel> self(this);
    confirm(backups::restoreQuestion(day, now), [self, folder, day, now] {
        const std::optional<QByteArray> bytes = folder->read(day);
        QString error;
        // document() is read after consent, so the service members kept are those current at that
        // moment, not when the question was asked.
        const std::optional<AccountDocument> doc =
            bytes ? backups::restored(self->document(), *bytes, &error) : std::nullopt;
        // Leaving here keeps the current document untouched. Without bytes there is no parse error
        // to quote, so the missing file is named instead.
        if (!doc) {
            self->message(backups::unreadable(bytes ? error : QStringLiteral("файла нет")));
            return;
        }
        self->app()->session()->updateAs(backups::restoreLabel(day, now), *doc);
    });
}
