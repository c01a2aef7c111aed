/*
 * Compares a text made of the UTC and local dates on each tick, so a change in either date counts.
 */
#include "shell/kit/daywatch.h"

#include "service/time.h"

namespace {
constexpr int kTickMs = 60 * 1000;
}

QString DayWatch::day()
{
    return dates::today() + u' ' + dates::localDate().toString(Qt::ISODate);
}

void DayWatch::start(const service::TimerFactory &timers, std::function<void()> changed)
{
    m_day = day();
    m_changed = std::move(changed);
    m_tick = timers();
    m_tick->onTimeout = [this] {
        QString now = day();
        if (now == m_day)
            return;
        // Stored before the callback runs, so one change is reported once.
        m_day = std::move(now);
        if (m_changed)
            m_changed();
    };
    m_tick->start(kTickMs);
}
