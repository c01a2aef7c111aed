/*
 * Answers view reads by combining the app's root, session and platform with the nav, compact and
 * onboard helpers. A new app runs attach(), which moves the role and position connections to its
 * root and starts the minute tick. Navigation values are worked out anew at each read.
 * Notifications, badge and home are kept instead, guarded by m_stale: a document change sets the
 * flag and the next read counts once for all three. The quick-start values combine the document
 * with two flags that refreshOnboard() reads from the platform.
 */
#include "shell/root/shellmodel.h"

#include "host/platform/notify.h"
#include "host/platform/notifier.h"
#include "host/platform/settingsstore.h"
#include "service/session/session.h"
#include "service/time.h"
#include "shell/compact/compact.h"
#include "shell/kit/numbers.h"
#include "shell/nav/navigation.h"
#include "shell/onboard/onboard.h"
#include "shell/root/appcontext.h"
#include "shell/root/root.h"

#include <QLocale>

namespace {
const auto kOnboardClosed = QStringLiteral("onboard_closed");
constexpr int kRecheckMs = 500;
// Today and tomorrow move at midnight without any change of the document.
constexpr int kTickMs = 60 * 1000;
} // namespace

ShellModel::ShellModel(QObject *parent) : PageModel(parent)
{
    connect(this, &PageModel::appChanged, this, &ShellModel::attach);
}

ShellModel::~ShellModel() = default;

void ShellModel::attach()
{
    // The old connections go first: attached again to the same root, the model would otherwise
    // signal each change twice. m_root is a QPointer, so a root destroyed meanwhile reads as null
    // and is skipped.
    if (m_root)
        disconnect(m_root, nullptr, this, nullptr);
    m_root = app() ? app()->root() : nullptr;
    if (m_root) {
        connect(m_root, &Root::roleChanged, this, &ShellModel::roleChanged);
        connect(m_root, &Root::navPosChanged, this, &ShellModel::positionChanged);
    }
    m_tick.reset();
    if (app()) {
        m_tick = app()->timers()();
        m_tick->onTimeout = [this] { recount(); };
        m_tick->start(kTickMs);
    }
    refreshOnboard();
    // Sent even when the app is now null, so that bound views drop what the old root gave them.
    emit roleChanged();
    emit positionChanged();
}

void ShellModel::onDocumentChanged()
{
    // Counted again when read: a view that shows them reads them on countsChanged.
    if (!m_stale) {
        // Raised before the signal: a view that reads inside its handler must find the flag up, or
        // it would get the old counts. Further changes before a read send no countsChanged, since
        // the views were already told.
        m_stale = true;
        emit countsChanged();
    }
    emit documentChanged();
    emit onboardChanged();
}

bool ShellModel::teacher() const
{
    return app() && app()->root()->teacher();
}

namespace {
const json::Value &currentDocument(const AppContext *app)
{
    // Static because a reference is returned: a local empty value would be gone by the time the
    // caller looked at it.
    static const json::Value none;
    if (!app || !app->session()->hasDocument())
        return none;
    return app->session()->document().root();
}
} // namespace

QVariantList ShellModel::navItems() const { return nav::toVariantList(nav::visibleItems(teacher())); }
QVariantList ShellModel::navPrimary() const { return nav::toVariantList(nav::primaryItems(teacher())); }
QVariantList ShellModel::navSecondary() const { return nav::toVariantList(nav::secondaryItems(teacher())); }
QString ShellModel::navArrow() const { return app() ? nav::arrow(app()->root()->navPos()) : QString(); }
bool ShellModel::navIsBar() const { return app() && nav::isBar(app()->root()->navPos()); }

QVariantList ShellModel::tabs() const { return compact::toVariantList(compact::tabs()); }
QVariantList ShellModel::menuItems() const { return compact::toVariantList(compact::menuItems(teacher())); }
QStringList ShellModel::homePages() const { return compact::homePages(teacher()); }

QVariantList ShellModel::notifications() const
{
    countIfStale();
    return m_notifications;
}

QString ShellModel::badge() const
{
    countIfStale();
    return m_badge;
}

QVariantMap ShellModel::home() const
{
    countIfStale();
    return m_home;
}

// The getters are const but fill the kept results on first read, hence the cast. count() clears
// the flag, so reading all three properties in a row costs one pass.
void ShellModel::countIfStale() const
{
    if (m_stale)
        const_cast<ShellModel *>(this)->count();
}

void ShellModel::recount()
{
    // Nobody has read the counts since the last change: the next read makes them.
    if (m_stale)
        return;
    // The old results are held for comparison, so a tick that changes nothing wakes no view; once
    // the date moves, a differing result sends countsChanged.
    const QVariantList notifications = m_notifications;
    const QString badge = m_badge;
    const QVariantMap home = m_home;
    count();
    if (notifications != m_notifications || badge != m_badge || home != m_home)
        emit countsChanged();
}

void ShellModel::count()
{
    // One pass over the document per change; the views read the results many times.
    m_stale = false;
    const json::Value &doc = currentDocument(app());
    const auto entries = compact::notifications(doc, dates::today(), dates::tomorrow());
    const auto c = compact::homeCounters(doc, dates::today(), m_moved);
    QVariantList notifications = compact::toVariantList(entries);
    QString badge = compact::badgeText(entries.size());
    QVariantMap home = {{QStringLiteral("students"), c.students},
                        {QStringLiteral("today"), c.todayLessons},
                        {QStringLiteral("moves"), c.moves},
                        {QStringLiteral("leads"), c.leads},
                        {QStringLiteral("balance"), formatNumber(c.totalBalance)}};
    m_notifications = std::move(notifications);
    m_badge = std::move(badge);
    m_home = std::move(home);
}

QString ShellModel::searchPlaceholder(const QString &page) const
{
    return compact::searchPlaceholder(page);
}

QString ShellModel::formatNumber(double value) const
{
    return shownNumber(value);
}

bool ShellModel::notificationsAllowedNow() const
{
    const Notifier *n = app() ? app()->platform().notifier : nullptr;
    return n && n->permission() == QLatin1String("granted");
}

QVariantList ShellModel::onboardSteps() const
{
    QVariantList out;
    for (const onboard::Step &s : onboard::steps(currentDocument(app()), m_notificationsAllowed))
        out << QVariantMap{{QStringLiteral("label"), s.label}, {QStringLiteral("button"), s.button},
                           {QStringLiteral("page"), s.page}, {QStringLiteral("done"), s.done}};
    return out;
}

int ShellModel::onboardDone() const
{
    return onboard::doneCount(onboard::steps(currentDocument(app()), m_notificationsAllowed));
}

bool ShellModel::onboardShown() const
{
    // Without the hasDocument() test the panel would be judged on the empty value that
    // currentDocument() falls back to.
    return app() && app()->session()->hasDocument()
           && onboard::shown(currentDocument(app()), m_dismissed, onboardDone());
}

void ShellModel::refreshOnboard()
{
    const SettingsStore *settings = app() ? app()->platform().settings : nullptr;
    // Only a stored "1" counts as dismissed; a missing store or another value does not.
    m_dismissed = settings && settings->value(kOnboardClosed) == QLatin1String("1");
    m_notificationsAllowed = notificationsAllowedNow();
    emit onboardChanged();
}

void ShellModel::dismissOnboard()
{
    if (app() && app()->platform().settings)
        app()->platform().settings->setValue(kOnboardClosed, QStringLiteral("1"));
    // Set even when there is no store to write to, so the panel's state changes at once.
    m_dismissed = true;
    emit onboardChanged();
}

void ShellModel::enableNotifications()
{
    if (!app())
        return;
    notify::checkPermission(app()->platform().notifier, app()->hostCommands(), [](bool) {});
    // Re-read after 500 ms whether or not the check has answered by then.
    m_recheck = app()->timers()();
    // Capturing this is sound because the model owns the timer. A second request replaces the
    // timer, which starts the wait over.
    m_recheck->onTimeout = [this] {
        // Stopped so that one request leads to one reading, not one every 500 ms.
        m_recheck->stop();
        m_notificationsAllowed = notificationsAllowedNow();
        emit onboardChanged();
    };
    m_recheck->start(kRecheckMs);
}
