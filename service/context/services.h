#pragma once
// What every model of the interface may reach below the shell: the session, the service
// client and the platform services. main() builds one (as the shell's AppContext) and
// hands it to the interface as the singleton `App`.

#include "host/platform/dialogs.h"
#include "host/platform/platform.h"
#include "service/session/timer.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class HostCommands;
namespace service {
class Session;
class ServiceClient;
}

class Services : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the program provides App")
    Q_PROPERTY(DialogHost *dialogHost READ dialogHost CONSTANT)
public:
    struct Deps {
        service::Session *session = nullptr;
        service::ServiceClient *client = nullptr;
        Platform platform;
        DialogHost *dialogHost = nullptr;   // what the window draws dialogs from
        const HostCommands *hostCommands = nullptr;
        service::TimerFactory timers = service::makeQtTimer;
    };
    explicit Services(Deps deps, QObject *parent = nullptr) : QObject(parent), m_deps(std::move(deps)) {}

    service::Session *session() const { return m_deps.session; }
    service::ServiceClient *client() const { return m_deps.client; }
    const Platform &platform() const { return m_deps.platform; }
    DialogHost *dialogHost() const { return m_deps.dialogHost; }
    const HostCommands *hostCommands() const { return m_deps.hostCommands; }
    const service::TimerFactory &timers() const { return m_deps.timers; }

    // Opens a web page or a new mail outside the window.
    Q_INVOKABLE void openUrl(const QUrl &url) const;

private:
    Deps m_deps;
};
