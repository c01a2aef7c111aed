/*
 * Backs the settings page: reminder state, file exports, the calendar link and the support links.
 * Reminder data flows one way, from loadReminders through the stored reply to deriveReminders,
 * which fills the fields QML reads and emits remindersChanged. setReminderMode shows the choice at
 * once and then loads again, so the service has the last word. Exports are built from the current
 * document and go out through one save helper. Requests need the app, its client and its session,
 * and their callbacks hold a QPointer because the page may be gone when the answer comes.
 */
#include "business/settings/settingspagemodel.h"

#include "business/settings/export.h"
#include "business/settings/reminderview.h"
#include "shell/kit/saveflow.h"
#include "host/platform/settingsstore.h"
#include "service/client/secretlinks.h"
#include "service/client/serviceclient.h"
#include "service/session/session.h"
#include "service/time.h"

#include <QPointer>
#include <QTimeZone>
#include <QVariantMap>

namespace {

// Works without an app too, giving the default address and an empty base. The links are worked out
// at each call and not kept.
exports::SupportLinks linksOf(const AppContext *app)
{
    QString mail = exports::defaultSupportEmail();
    QUrl base;
    if (app) {
        // The setting replaces the default only when it is present, since value_or falls back to
        // the address already in mail.
        if (const SettingsStore *settings = app->platform().settings)
            mail = settings->value(QStringLiteral("support_email")).value_or(mail);
        if (app->client())
            base = app->client()->baseUrl();
    }
    return exports::supportLinks(base, mail);
}

} // namespace

SettingsPageModel::SettingsPageModel(QObject *parent) : PageModel(parent)
{
    // Loading needs app(), so it is tied to the app being set and not started here.
    connect(this, &PageModel::appChanged, this, &SettingsPageModel::loadReminders);
}

bool SettingsPageModel::remindersShown() const { return app() && !document().isTeacher(); }

QString SettingsPageModel::remindersNote() const
{
    // Unavailability is tested first, because the list is empty in that case too and "no mails
    // yet" would hide the real reason. With rows to show the note is empty.
    if (!m_remindersAvailable)
        return reminderview::unavailableText();
    return m_recent.isEmpty() ? reminderview::emptyText() : QString();
}

QStringList SettingsPageModel::reminderModes() const { return reminderview::modeLabels(); }

void SettingsPageModel::loadReminders()
{
    // Teachers do not see this block, so nothing is asked for them. Leaving here changes no field
    // and sends no signal.
    if (!app() || !app()->client() || !app()->session() || document().isTeacher())
        return;
    // A service that does not announce reminders sends none: nothing to ask it.
    if (!app()->client()->features().reminders) {
        // Shown all the same, with the reason they are off.
        m_reminderReply = json::Value();
        // The empty reply takes the same path as a real one, so rows left from an earlier answer
        // are cleared and QML is told.
        deriveReminders();
        return;
    }
    QPointer<SettingsPageModel> self(this);
    app()->client()->reminderState(app()->session()->token(), [self](const service::JsonReply &r) {
        if (!self)
            return;
        // An older service without the route, or a failure: nothing is sent from there.
        self->m_reminderReply = r.ok && r.status == 200 ? r.body : json::Value();
        self->deriveReminders();
    });
}

void SettingsPageModel::deriveReminders()
{
    const json::Value &r = m_reminderReply;
    // An answer without this member counts as unavailable, which is how an empty reply switches
    // the block off.
    m_remindersAvailable = r[u"available"].toBool(false);
    m_reminderMode = reminderview::modeIndex(r[u"mode"].toString());
    // Each answer is a whole list; without clearing, a second load would append the same mails
    // again.
    m_recent.clear();
    for (const reminderview::Row &row : reminderview::rows(document(), r, QTimeZone::systemTimeZone()))
        m_recent << QVariantMap{{QStringLiteral("date"), row.date},
                                {QStringLiteral("student"), row.student},
                                {QStringLiteral("status"), row.status},
                                {QStringLiteral("bad"), row.bad}};
    emit remindersChanged();
}

void SettingsPageModel::setReminderMode(int index)
{
    const QStringList ids = reminderview::modeIds();
    // The range check comes before ids[index] below. A choice is also refused while reminders are
    // unavailable, whatever the page lets through.
    if (!m_remindersAvailable || index < 0 || index >= ids.size() || !app() || !app()->client() || !app()->session())
        return;
    // Set before the request, so the selector does not jump back while the answer is awaited.
    m_reminderMode = index;
    emit remindersChanged();
    QPointer<SettingsPageModel> self(this);
    // The id sent is a zone name such as Europe/Moscow, not an offset.
    app()->client()->setReminderMode(app()->session()->token(), ids[index],
                                     QString::fromLatin1(QTimeZone::systemTimeZoneId()),
                                     [self](const service::JsonReply &r) {
                                         if (!self)
                                             return;
                                         // Two kinds of failure: with r.ok set the service
                                         // answered and its own error text is shown; otherwise no
                                         // usable answer came and r.failure tells why.
                                         if (!r.ok || r.status != 200)
                                             self->message(r.ok ? r.body[u"error"].toString() : r.failure);
                                         // Runs after success and failure alike. After a refused
                                         // change it brings back the mode the service still holds,
                                         // undoing the early update above. If this load fails as
                                         // well, the block becomes unavailable.
                                         self->loadReminders();
                                     });
}

QVariantList SettingsPageModel::questions() const
{
    QVariantList out;
    // Answers go along with the questions here, unlike in dumpPage, so QML can open one without
    // another call.
    for (const exports::Question &q : exports::questions())
        out << QVariantMap{{QStringLiteral("question"), q.question}, {QStringLiteral("answer"), q.answer}};
    return out;
}

QString SettingsPageModel::mailText() const
{
    return linksOf(app()).mailText;
}

void SettingsPageModel::save(const QString &name, const QString &fileType, const QByteArray &bytes)
{
    // The dialogs and desktop come from the app's platform, so without an app the export ends
    // silently.
    if (!app())
        return;
    saveflow::save(app()->platform().dialogs, app()->platform().desktop, name, fileType, bytes);
}

void SettingsPageModel::saveBackup()
{
    // The bytes are made from the document as it stands at the click, before the save dialog
    // opens; changes made while it is open are not in the file.
    save(exports::backupFileName(dates::today()), QStringLiteral("JSON"), exports::backupText(document()));
}

void SettingsPageModel::saveStudents()
{
    save(exports::studentsFileName(dates::today()), QStringLiteral("CSV"), exports::studentsCsv(document()));
}

void SettingsPageModel::copyCalendarLink()
{
    if (!app() || !app()->client() || !app()->session())
        return;
    QPointer<SettingsPageModel> self(this);
    // share reports back with a text, which becomes the page's message if the page still exists.
    service::secretlinks::share(*app()->client(), app()->session()->token(), app()->platform().desktop,
                                service::secretlinks::Kind::CalendarFeed, 0, [self](const QString &text) {
                                    if (self)
                                        self->message(text);
                                });
}

void SettingsPageModel::revokeCalendarLink()
{
    if (!app() || !app()->client() || !app()->session())
        return;
    QPointer<SettingsPageModel> self(this);
    confirm(service::secretlinks::revokeQuestion(service::secretlinks::Kind::CalendarFeed), [self] {
        // Checked a second time because the question may stay open for a while, and the client or
        // session can go away before the user agrees. The token is likewise read only now, so it
        // belongs to the session of this moment.
        if (!self->app() || !self->app()->client() || !self->app()->session())
            return;
        service::secretlinks::revoke(*self->app()->client(), self->app()->session()->token(),
                                     service::secretlinks::Kind::CalendarFeed, 0, [self](const QString &text) {
                                         if (self)
                                             self->message(text);
                                     });
    });
}

void SettingsPageModel::open(QUrl url) const
{
    // An empty address is dropped here, so the three callers below need no check of their own.
    if (app() && !url.isEmpty())
        app()->openUrl(url);
}

// linksOf runs at the click, so a support address changed in the settings is used without
// reopening the page.
void SettingsPageModel::openMail() const { open(linksOf(app()).mail); }
void SettingsPageModel::openOffer() const { open(linksOf(app()).offer); }
void SettingsPageModel::openPrivacy() const { open(linksOf(app()).privacy); }
