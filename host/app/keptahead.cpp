/*
 * Each document change restarts one delay timer. When it runs out, start() takes the document and
 * the month on this object's thread, the single worker counts into a Made of its own, and a queued
 * call hands that to keep(). The shared kept() results are read and assigned here only on this
 * object's thread, never by the worker.
 */
#include "host/app/keptahead.h"

#include "business/finance/finance.h"
#include "business/reports/reports.h"
#include "service/session/session.h"

#include <QCoreApplication>

struct KeptAhead::Made {
    AccountDocument doc;
    QString month;
    finance::LessonIncome income;
    reports::KeptView report;
};

KeptAhead::KeptAhead(service::Session *session, Month month, service::TimerFactory timers, QObject *parent)
    : QObject(parent), m_session(session), m_month(std::move(month)), m_later(timers())
{
    m_worker.setMaxThreadCount(1);
    m_later->onTimeout = [this] {
        m_later->stop();
        start();
    };
    // Restarted by every change: while changes keep coming, the pages in view count them.
    const auto changed = [this] {
        if (m_session->hasDocument())
            m_later->start(delayMs);
        else
            m_later->stop();
    };
    connect(m_session, &service::Session::documentChanged, this, changed);
    if (m_session->hasDocument())
        m_later->start(delayMs);
}

KeptAhead::~KeptAhead()
{
    // A keep() the worker has already queued is not run after this: Qt drops events posted to a
    // destroyed object.
    m_later->stop();
    m_worker.waitForDone();
}

void KeptAhead::waitForDone()
{
    m_worker.waitForDone();
    // The worker ends by posting keep(), so an idle pool is not enough: the posted call is
    // delivered here.
    QCoreApplication::sendPostedEvents(this);
}

void KeptAhead::start()
{
    auto made = std::make_shared<Made>();
    made->doc = m_session->document();
    made->month = m_month();
    // The page's kept result holds this already: nothing to count.
    if (finance::LessonIncome::kept().holds(made->doc.member(u"lessons"), made->month)
        && reports::KeptView::kept().holds(made->doc, made->month))
        return;
    m_worker.start([this, made] {
        made->income.of(made->doc.member(u"lessons"), made->month);
        made->report.of(made->doc, made->month);
        QMetaObject::invokeMethod(this, [this, made] { keep(made); }, Qt::QueuedConnection);
    });
}

// If a lesson is edited during the count, the income no longer matches the session's lessons and
// is dropped. Income is checked against the lessons, the report against the whole document, so one
// may be kept without the other.
void KeptAhead::keep(const std::shared_ptr<const Made> &made)
{
    if (!m_session->hasDocument())
        return;
    const AccountDocument &now = m_session->document();
    finance::LessonIncome &income = finance::LessonIncome::kept();
    if (made->income.holds(now.member(u"lessons"), made->month) && !income.holds(now.member(u"lessons"), made->month))
        income = made->income;
    reports::KeptView &report = reports::KeptView::kept();
    if (made->report.holds(now, made->month) && !report.holds(now, made->month))
        report = made->report;
}
