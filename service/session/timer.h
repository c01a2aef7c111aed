#pragma once
// A repeating timer behind a small interface, so that the version poll can run on a
// clock that tests advance by hand instead of sleeping.

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace service {

class Timer {
public:
    virtual ~Timer() = default;
    // (Re)starts: the first timeout comes `ms` from now, then every `ms`.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    std::function<void()> onTimeout;
};

using TimerFactory = std::function<std::unique_ptr<Timer>()>;

// QTimer on the calling thread.
std::unique_ptr<Timer> makeQtTimer();

// Timers that fire only when the test advances the clock.
class FakeClock {
public:
    FakeClock() = default;
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    TimerFactory factory();
    // Moves time forward, firing every due timer in order (a repeating timer as often as
    // it falls due).
    void advance(qint64 ms);
    qint64 now() const { return m_now; }

private:
    class FakeTimer;
    friend class FakeTimer;
    qint64 m_now = 0;
    std::vector<FakeTimer *> m_timers;
};

} // namespace service
