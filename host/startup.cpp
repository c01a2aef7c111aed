/*
 * Builds the application configuration on a thread with a known stack size and hands it back to
 * the caller. buildAppConfig() starts the thread, waits for it and turns a failed start or an
 * exception into an error text.
 */
#include "host/startup.h"

#include <QThread>

#if defined(Q_OS_UNIX)
#include <pthread.h>
#endif

qint64 currentThreadStackSize()
{
#if defined(Q_OS_LINUX)
    pthread_attr_t attr;
    // Asks for the attributes of the running thread, not the defaults for new ones; they must be
    // destroyed after use.
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return qint64(size);
#else
    return 0;
#endif
}

namespace {
AppConfig makeConfig()
{
    AppConfig c;
    c.productName = QStringLiteral("Kavri CRM");
    c.version = QStringLiteral(KAVRI_VERSION);
    c.identifier = QStringLiteral("app.kavri.crm");
    c.windowLabel = QStringLiteral("main");
    c.windowTitle = c.productName;
    c.initialSize = QSize(1200, 800);
    c.minimumSize = QSize(900, 600);
    // Measures the thread makeConfig() runs on, so this has to be called from the start-up thread.
    c.builderStackSize = currentThreadStackSize();
    return c;
}
} // namespace

std::optional<AppConfig> buildAppConfig(QString *error)
{
    std::optional<AppConfig> result;
    bool threw = false;
    QThread *thread = QThread::create([&] {
        try {
            // An exception must not leave the thread function, as that would end the program.
            result = makeConfig();
        } catch (...) {
            threw = true;
        }
    });
    // The size takes effect only if set before start().
    thread->setStackSize(uint(kStartupStackSize));
    thread->start();
    // Neither running nor finished means the thread never started. A quick builder may already be
    // finished here, which is fine.
    if (!thread->isRunning() && !thread->isFinished()) {
        delete thread;
        if (error)
            *error = QStringLiteral("unable to create thread with 8MiB stack");
        return std::nullopt;
    }
    // The lambda writes to this function's locals by reference, so they are read, and go out of
    // scope, only after the thread has ended.
    thread->wait();
    delete thread;
    if (threw || !result) {
        if (error)
            *error = QStringLiteral("failed to build the generated application configuration");
        return std::nullopt;
    }
    return result;
}
