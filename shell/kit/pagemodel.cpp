/*
 * Links a page to its app's session: document changes come in through one handler, while edits,
 * questions and messages go out to the session or the platform dialogs. Without an app, reads fall
 * back to a default document and actions do nothing. Callbacks that finish later hold a QPointer
 * to the model, so they may outlive it.
 */
#include "shell/kit/pagemodel.h"

#include "host/platform/dialogs.h"
#include "shell/kit/daywatch.h"
#include "service/session/session.h"

namespace {
const AccountDocument kNoDocument;
}

PageModel::PageModel(QObject *parent) : QObject(parent) {}

// Defined here because deleting the DayWatch needs its full type, which the header only declares.
PageModel::~PageModel() = default;

void PageModel::setApp(AppContext *app)
{
    if (app == m_app)
        return;
    // Otherwise the former session would keep driving this page.
    if (m_app && m_app->session())
        disconnect(m_app->session(), nullptr, this, nullptr);
    m_app = app;
    if (m_app && m_app->session())
        connect(m_app->session(), &service::Session::documentChanged, this, &PageModel::handleDocumentChanged);
    emit appChanged();
    handleDocumentChanged();
}

void PageModel::handleDocumentChanged()
{
    // The subclass rederives its state first, so listeners to the signal find it current.
    onDocumentChanged();
    emit currentDocumentChanged();
}

const AccountDocument &PageModel::document() const
{
    return m_app && m_app->session() ? m_app->session()->document() : kNoDocument;
}

bool PageModel::canUpdate() const
{
    return m_app && m_app->session();
}

void PageModel::update(AccountDocument next, std::function<void()> done)
{
    if (!canUpdate())
        return;
    // The save may end after the page has closed.
    QPointer<PageModel> self(this);
    m_app->session()->update(std::move(next), [self, done = std::move(done)] {
        if (self && done)
            done();
    });
}

void PageModel::confirm(const QString &question, std::function<void()> yes, std::function<bool()> stillWanted)
{
    if (!m_app || !m_app->platform().dialogs)
        return;
    QPointer<PageModel> self(this);
    m_app->platform().dialogs->confirm(question, [self, yes = std::move(yes), stillWanted = std::move(stillWanted)](bool answer) {
        // `self` is tested before `stillWanted` runs, since that callback may use the model.
        if (!answer || !self || (stillWanted && !stillWanted()))
            return;
        yes();
    });
}

void PageModel::message(const QString &text) const
{
    if (m_app && m_app->platform().dialogs)
        m_app->platform().dialogs->message(text);
}

void PageModel::followDay(std::function<void()> changed)
{
    // A call before the app is set starts nothing and must be repeated; once the watch runs, a
    // later `changed` is ignored.
    if (!m_app || (m_day && m_day->isActive()))
        return;
    if (!m_day)
        m_day = std::make_unique<DayWatch>();
    m_day->start(m_app->timers(), std::move(changed));
}
