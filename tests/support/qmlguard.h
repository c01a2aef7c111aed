#pragma once
// Qt Quick test mains: a QML script error, a binding loop or a dialog that failed to load
// fails the run, even where no test case looks at the log.

#include "host/platform/log.h"

#include <QQmlEngine>
#include <QQmlError>
#include <QtQuickTest/quicktest.h>

#include <atomic>
#include <cstdio>

namespace qmlguard {

inline std::atomic<int> &faults()
{
    static std::atomic<int> n{0};
    return n;
}

inline QtMessageHandler &previous()
{
    static QtMessageHandler h = nullptr;
    return h;
}

inline void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type != QtDebugMsg && diaglog::isQmlFault(msg))
        ++faults();
    if (previous())
        previous()(type, ctx, msg);
}

// While a test function runs, Qt Test takes the message handler and keeps what it logs to
// itself, so the engine's own warnings are counted too.
inline void watch(QQmlEngine *engine)
{
    QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &w : warnings) {
            if (diaglog::isQmlFault(w.toString()))
                ++faults();
        }
    });
}

inline int finish(int result)
{
    if (faults() > 0) {
        std::fprintf(stderr, "FAIL: the interface logged %d QML fault(s) (see above)\n", int(faults()));
        return result ? result : 1;
    }
    return result;
}

} // namespace qmlguard

// Like QUICK_TEST_MAIN_WITH_SETUP, with the guard around the run.
#define KAVRI_QUICK_TEST_MAIN(name, SetupClass)                                                      \
    int main(int argc, char **argv)                                                                  \
    {                                                                                                \
        qmlguard::previous() = qInstallMessageHandler(qmlguard::handler);                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                   \
        SetupClass setup;                                                                            \
        return qmlguard::finish(quick_test_main_with_setup(argc, argv, #name, QUICK_TEST_SOURCE_DIR, &setup)); \
    }
