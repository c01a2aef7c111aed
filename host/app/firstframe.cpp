#include "host/app/firstframe.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace firstframe {

namespace {

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

// "VmHWM:    12345 kB" from /proc/self/status; 0 where there is none.
long long statusKb(const QByteArray &status, const char *field)
{
    const qsizetype at = status.indexOf(field);
    if (at < 0)
        return 0;
    const qsizetype end = status.indexOf('\n', at);
    return status.mid(at + qsizetype(qstrlen(field)), end - at).trimmed().split(' ').value(0).toLongLong();
}

constexpr int kSettleMs = 500;

} // namespace

bool requested()
{
    return qEnvironmentVariableIsSet("KAVRI_FIRST_FRAME");
}

void watch(QQuickWindow *window, std::function<bool()> ready)
{
    // frameSwapped comes from the render thread where there is one: times are taken
    // there, `ready` is asked on the window's thread, which may be busy meanwhile. The
    // ready frame is the first one swapped after `ready` was seen to hold.
    struct State {
        std::atomic<long long> first{0}, readyAt{0};
        std::atomic<int> swaps{0}, armedAfter{-1};
        bool reported = false;
    };
    auto state = std::make_shared<State>();
    if (!ready)
        state->armedAfter = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [state] {
        const long long now = monotonicNs();
        const int n = ++state->swaps;
        if (n == 1)
            state->first = now;
        const int armed = state->armedAfter;
        if (armed >= 0 && n == armed + 1)
            state->readyAt = now;
    }, Qt::DirectConnection);
    auto check = [state, window, ready = std::move(ready)] {
        if (state->reported)
            return;
        if (state->armedAfter < 0) {
            if (!ready())
                return;
            state->armedAfter = state->swaps.load();
            window->update();   // a frame that shows it
            return;
        }
        if (state->readyAt == 0)
            return;
        state->reported = true;
        // Memory once the work queued behind the frame is done: what the program holds.
        QTimer::singleShot(kSettleMs, QCoreApplication::instance(), [state] {
            QFile self(QStringLiteral("/proc/self/status"));
            const QByteArray status = self.open(QIODevice::ReadOnly) ? self.readAll() : QByteArray();
            std::printf("first-frame-ns %lld\nready-frame-ns %lld\nvmhwm-kb %lld\nvmrss-kb %lld\n",
                        state->first.load(), state->readyAt.load(), statusKb(status, "VmHWM:"),
                        statusKb(status, "VmRSS:"));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    };
    QObject::connect(window, &QQuickWindow::frameSwapped, window, check, Qt::QueuedConnection);
}

} // namespace firstframe
