#pragma once
// Counts, on a thread of its own and a moment after the studio changes (or is loaded),
// what the finance and reports pages would count first when opened: the month's lesson
// income and the month's report. On a large studio each is a few milliseconds of reading
// thousands of lessons, which opening the page would otherwise wait for. What is counted
// is kept only while the studio is still the one it was counted from, and only where the
// page has not counted it itself meanwhile.

#include "service/session/timer.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace service {
class Session;
}

class KeptAhead : public QObject {
public:
    using Month = std::function<QString()>;   // "yyyy-MM", the month the pages open on
    static constexpr int delayMs = 300;

    KeptAhead(service::Session *session, Month month, service::TimerFactory timers = service::makeQtTimer,
              QObject *parent = nullptr);
    ~KeptAhead() override;

    // Waits for a count under way and keeps what it made (tests).
    void waitForDone();

private:
    struct Made;
    void start();
    void keep(const std::shared_ptr<const Made> &made);

    service::Session *m_session;
    Month m_month;
    std::unique_ptr<service::Timer> m_later;
    QThreadPool m_worker;   // last: waited for before the rest goes
};
