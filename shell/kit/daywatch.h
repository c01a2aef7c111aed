#pragma once
// A minute tick that tells a page when the day has changed, so that a page left open past
// midnight shows the new day rather than the one it was opened on. "Today" is a UTC date
// and the calendar's today a local one; either may change first, so both are watched.

#include "service/session/timer.h"

#include <QString>

#include <functional>
#include <memory>

class DayWatch {
public:
    bool isActive() const { return m_tick != nullptr; }
    // Ticks on a timer from `timers`; `changed` runs on the first tick in a new day.
    void start(const service::TimerFactory &timers, std::function<void()> changed);

private:
    static QString day();

    QString m_day;
    std::function<void()> m_changed;
    std::unique_ptr<service::Timer> m_tick;
};
