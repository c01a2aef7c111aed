#include "shell/root/root.h"

#include "host/platform/settingsstore.h"
#include "service/session/session.h"
#include "shell/nav/navigation.h"
#include "shell/root/pages.h"

namespace {
const auto kTheme = QStringLiteral("theme");
const auto kNavPos = QStringLiteral("navPos");
} // namespace

Root::Root(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)), m_width(m_deps.initialWidth)
{
    if (!m_deps.timers)
        m_deps.timers = service::makeQtTimer;
    service::Session *s = m_deps.session;
    connect(s, &service::Session::initialisedChanged, this, &Root::viewChanged);
    connect(s, &service::Session::tokenChanged, this, &Root::viewChanged);
    connect(s, &service::Session::documentChanged, this, &Root::onDocumentChanged);
    connect(s, &service::Session::versionChanged, this, &Root::onDocumentChanged);
}

Root::~Root() = default;

void Root::start()
{
    // 1. Theme: the stored one, else the system's preference, stored from now on so that
    //    a later change of the system setting does not matter.
    const auto storedTheme = m_deps.settings->value(kTheme);
    if (storedTheme == QLatin1String("light") || storedTheme == QLatin1String("dark"))
        m_theme = *storedTheme;
    else
        m_theme = m_deps.systemPrefersDark ? QStringLiteral("dark") : QStringLiteral("light");
    m_deps.settings->setValue(kTheme, m_theme);
    emit themeChanged();

    // Position: the stored one wins; without one, a narrow window starts at the bottom.
    const auto storedPos = m_deps.settings->value(kNavPos);
    m_navPos = storedPos ? *storedPos
                         : (m_width < compactBelow ? QStringLiteral("bottom") : QStringLiteral("left"));
    emit navPosChanged();
    updateCompact();

    // The permission check runs at start-up too, before anyone has signed in.
    if (m_deps.reminders)
        m_deps.reminders->checkPermission();

    // 2–3. The stored token, and its document.
    m_deps.session->start();
}

bool Root::initialised() const
{
    return m_deps.session->initialised();
}

QString Root::view() const
{
    const service::Session *s = m_deps.session;
    if (!s->initialised())
        return {};
    if (!s->hasToken() || !s->hasDocument())
        return QStringLiteral("signin");
    return m_compact ? QStringLiteral("compact") : QStringLiteral("desktop");
}

QString Root::pageUrl() const
{
    return ::pageUrl(m_page, m_compact);
}

QString Root::role() const
{
    return m_role;
}

bool Root::teacher() const
{
    return m_role == QLatin1String("teacher");
}

void Root::goToPage(const QString &page)
{
    if (page == m_page)
        return;
    m_page = page;
    emit pageChanged();
    emit pageUrlChanged();
}

void Root::setNavPos(const QString &position)
{
    m_deps.settings->setValue(kNavPos, position);
    if (position == m_navPos)
        return;
    m_navPos = position;
    emit navPosChanged();
}

void Root::nextNavPos()
{
    setNavPos(nav::nextPosition(m_navPos));
}

void Root::setTheme(const QString &theme)
{
    if (theme != QLatin1String("light") && theme != QLatin1String("dark"))
        return;
    m_deps.settings->setValue(kTheme, theme);
    if (theme == m_theme)
        return;
    m_theme = theme;
    emit themeChanged();
}

void Root::toggleTheme()
{
    setTheme(m_theme == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark"));
}

void Root::signIn(const QString &token)
{
    m_deps.session->signIn(token);
}

void Root::signOut()
{
    // Page, theme, position and layout stay as they are. Unsent changes are lost only
    // when the user says so.
    m_deps.session->requestSignOut();
}

void Root::setWindowWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    emit windowWidthChanged();
    updateCompact();
}

void Root::updateCompact()
{
    const bool compact = m_deps.phoneOrTablet || m_width < compactBelow;
    if (compact == m_compact)
        return;
    m_compact = compact;
    emit compactChanged();
    emit pageUrlChanged();
    emit viewChanged();
}

void Root::onDocumentChanged()
{
    const service::Session *s = m_deps.session;
    const QString role = s->hasDocument() ? s->document().role() : QString();
    if (role != m_role) {
        m_role = role;
        emit roleChanged();
    }
    emit viewChanged();

    // Reminder drive: permission check, then the check at once and every 60 s with this
    // very document; a new document replaces the timer, no document leaves none.
    m_reminderTimer.reset();
    if (!m_deps.reminders)
        return;
    m_deps.reminders->checkPermission();
    if (!s->hasDocument())
        return;
    const json::Value doc = s->document().root();
    m_deps.reminders->checkReminders(doc);
    m_reminderTimer = m_deps.timers();
    m_reminderTimer->onTimeout = [this, doc] { m_deps.reminders->checkReminders(doc); };
    m_reminderTimer->start(reminderIntervalMs);
}
