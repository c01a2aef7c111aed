#include "shell/root/shellmodel.h"

#include "business/today/notifications.h"
#include "host/platform/notifier.h"
#include "host/platform/settingsstore.h"
#include "service/session/session.h"
#include "service/time.h"
#include "shell/compact/compact.h"
#include "shell/nav/navigation.h"
#include "shell/onboard/onboard.h"
#include "shell/root/appcontext.h"
#include "shell/root/root.h"

#include <QLocale>

namespace {
const auto kOnboardClosed = QStringLiteral("onboard_closed");
constexpr int kRecheckMs = 500;
} // namespace

ShellModel::ShellModel(QObject *parent) : QObject(parent) {}
ShellModel::~ShellModel() = default;

void ShellModel::setApp(AppContext *app)
{
    if (app == m_app)
        return;
    if (m_app) {
        disconnect(m_app->root(), nullptr, this, nullptr);
        disconnect(m_app->session(), nullptr, this, nullptr);
    }
    m_app = app;
    if (m_app) {
        connect(m_app->root(), &Root::roleChanged, this, &ShellModel::roleChanged);
        connect(m_app->root(), &Root::navPosChanged, this, &ShellModel::positionChanged);
        connect(m_app->session(), &service::Session::documentChanged, this, [this] {
            recount();
            emit documentChanged();
            emit onboardChanged();
        });
    }
    refreshOnboard();
    recount();
    emit appChanged();
    emit roleChanged();
    emit positionChanged();
    emit documentChanged();
}

bool ShellModel::teacher() const
{
    return m_app && m_app->root()->teacher();
}

namespace {
const json::Value &currentDocument(const AppContext *app)
{
    static const json::Value none;
    if (!app || !app->session()->hasDocument())
        return none;
    return app->session()->document().root();
}
} // namespace

QVariantList ShellModel::navItems() const { return nav::toVariantList(nav::visibleItems(teacher())); }
QVariantList ShellModel::navPrimary() const { return nav::toVariantList(nav::primaryItems(teacher())); }
QVariantList ShellModel::navSecondary() const { return nav::toVariantList(nav::secondaryItems(teacher())); }
QString ShellModel::navArrow() const { return m_app ? nav::arrow(m_app->root()->navPos()) : QString(); }
bool ShellModel::navIsBar() const { return m_app && nav::isBar(m_app->root()->navPos()); }

QVariantList ShellModel::tabs() const { return compact::toVariantList(compact::tabs()); }
QVariantList ShellModel::menuItems() const { return compact::toVariantList(compact::menuItems(teacher())); }

void ShellModel::recount()
{
    // One pass over the document per change; the views read the results many times.
    const json::Value &doc = currentDocument(m_app);
    const auto entries = compact::notifications(doc, dates::today(), dates::tomorrow());
    m_notifications = compact::toVariantList(entries);
    m_badge = compact::badgeText(entries.size());
    const auto c = compact::homeCounters(doc, dates::today());
    m_home = {{QStringLiteral("students"), c.students},
              {QStringLiteral("today"), c.todayLessons},
              {QStringLiteral("moves"), c.moves},
              {QStringLiteral("leads"), c.leads},
              {QStringLiteral("balance"), formatNumber(c.totalBalance)}};
}

QString ShellModel::searchPlaceholder(const QString &page) const
{
    return compact::searchPlaceholder(page);
}

QString ShellModel::formatNumber(double value) const
{
    return QLocale(QLocale::Russian, QLocale::Russia).toString(value, 'f', QLocale::FloatingPointShortest);
}

bool ShellModel::notificationsAllowedNow() const
{
    const Notifier *n = m_app ? m_app->platform().notifier : nullptr;
    return n && n->permission() == QLatin1String("granted");
}

QVariantList ShellModel::onboardSteps() const
{
    QVariantList out;
    for (const onboard::Step &s : onboard::steps(currentDocument(m_app), m_notificationsAllowed))
        out << QVariantMap{{QStringLiteral("label"), s.label}, {QStringLiteral("button"), s.button},
                           {QStringLiteral("page"), s.page}, {QStringLiteral("done"), s.done}};
    return out;
}

int ShellModel::onboardDone() const
{
    return onboard::doneCount(onboard::steps(currentDocument(m_app), m_notificationsAllowed));
}

bool ShellModel::onboardShown() const
{
    return m_app && m_app->session()->hasDocument()
           && onboard::shown(currentDocument(m_app), m_dismissed, onboardDone());
}

void ShellModel::refreshOnboard()
{
    const SettingsStore *settings = m_app ? m_app->platform().settings : nullptr;
    m_dismissed = settings && settings->value(kOnboardClosed) == QLatin1String("1");
    m_notificationsAllowed = notificationsAllowedNow();
    emit onboardChanged();
}

void ShellModel::dismissOnboard()
{
    if (m_app && m_app->platform().settings)
        m_app->platform().settings->setValue(kOnboardClosed, QStringLiteral("1"));
    m_dismissed = true;
    emit onboardChanged();
}

void ShellModel::enableNotifications()
{
    if (!m_app)
        return;
    notify::checkPermission(m_app->platform().notifier, m_app->hostCommands(), [](bool) {});
    // Re-read after 500 ms whether or not the check has answered by then.
    m_recheck = m_app->timers()();
    m_recheck->onTimeout = [this] {
        m_recheck->stop();
        m_notificationsAllowed = notificationsAllowedNow();
        emit onboardChanged();
    };
    m_recheck->start(kRecheckMs);
}
