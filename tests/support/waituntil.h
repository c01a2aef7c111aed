#pragma once
// Waiting in a test for what the event loop brings (a reply, a save's end), without a
// clock of its own: the loop runs until `done` holds or `ms` pass. Between events it
// sleeps in the loop rather than spinning, as a spinning wait takes a core from the
// service's threads; its password hashing runs at idle priority and would never get one
// on a two-core machine with two such tests running.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace testwait {

inline bool until(const std::function<bool()> &done, int ms = 20'000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

} // namespace testwait
