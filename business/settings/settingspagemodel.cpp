#include "business/settings/settingspagemodel.h"

#include "business/settings/export.h"
#include "shell/kit/saveflow.h"
#include "host/platform/settingsstore.h"
#include "service/client/secretlinks.h"
#include "service/client/serviceclient.h"
#include "service/session/session.h"
#include "service/time.h"

#include <QPointer>
#include <QVariantMap>

namespace {

exports::SupportLinks linksOf(const AppContext *app)
{
    QString mail = exports::defaultSupportEmail();
    QUrl base;
    if (app) {
        if (const SettingsStore *settings = app->platform().settings)
            mail = settings->value(QStringLiteral("support_email")).value_or(mail);
        if (app->client())
            base = app->client()->baseUrl();
    }
    return exports::supportLinks(base, mail);
}

} // namespace

SettingsPageModel::SettingsPageModel(QObject *parent) : PageModel(parent) {}

QVariantList SettingsPageModel::questions() const
{
    QVariantList out;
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
    if (!app())
        return;
    saveflow::save(app()->platform().dialogs, app()->platform().desktop, name, fileType, bytes);
}

void SettingsPageModel::saveBackup()
{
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
    if (app() && !url.isEmpty())
        app()->openUrl(url);
}

void SettingsPageModel::openMail() const { open(linksOf(app()).mail); }
void SettingsPageModel::openOffer() const { open(linksOf(app()).offer); }
void SettingsPageModel::openPrivacy() const { open(linksOf(app()).privacy); }
