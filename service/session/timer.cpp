/*
 * Implements Timer twice: one forwards to QTimer, the other fires only from FakeClock::advance().
 * A fake timer lists itself in its clock by raw pointer and leaves the list when destroyed, so the
 * clock must outlive its timers.
 */
#include "service/session/timer.h"

#include <QTimer>

#include <algorithm>

namespace service {
namespace {

class QtTimer final : public Timer {
public:
    QtTimer()
    {
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<Timer> makeQtTimer() { return std::make_unique<QtTimer>(); }

class FakeClock::FakeTimer final : public Timer {
public:
    explicit FakeTimer(FakeClock *clock) : m_clock(clock) { clock->m_timers.push_back(this); }
    ~FakeTimer() override
    {
        auto &v = m_clock->m_timers;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    void start(int ms) override
    {
        // At least 1 ms: with 0, advance() would find the same timer due forever and never return.
        m_interval = std::max(1, ms);
        m_due = m_clock->m_now + m_interval;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    FakeClock *m_clock;
    bool m_active = false;
    int m_interval = 0;
    qint64 m_due = 0;
};

TimerFactory FakeClock::factory()
{
    return [this] { return std::make_unique<FakeTimer>(this); };
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    for (;;) {
        // Searched afresh each round, since a callback may change the list; equal due times go to
        // the timer created first.
        FakeTimer *next = nullptr;
        for (FakeTimer *t : m_timers)
            if (t->m_active && t->m_due <= target && (!next || t->m_due < next->m_due))
                next = t;
        if (!next)
            break;
        m_now = next->m_due;
        // Moved on before the callback, so a start() inside it has the last word. With interval 30
        // started at 0, advance(70) fires at 30 and 60 and leaves 90 due.
        next->m_due += next->m_interval;
        if (next->onTimeout)
            next->onTimeout();   // may stop, restart or destroy timers
    }
    m_now = target;
}

} // namespace service
