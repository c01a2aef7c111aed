#pragma once
// What every view and page model may reach: the root, the session, the service client
// and the platform services. main() builds one and hands it to the interface as the
// singleton `App`; page models take it as their `app` property.

#include "host/platform/dialogs.h"
#include "host/platform/platform.h"
#include "shell/root/root.h"
#include "service/session/timer.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class HostCommands;
namespace service {
class Session;
class ServiceClient;
}

class AppContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the program provides App")
    Q_PROPERTY(Root *root READ root CONSTANT)
    Q_PROPERTY(DialogHost *dialogHost READ dialogHost CONSTANT)
public:
    struct Deps {
        Root *root = nullptr;
        service::Session *session = nullptr;
        service::ServiceClient *client = nullptr;
        Platform platform;
        DialogHost *dialogHost = nullptr;   // what the window draws dialogs from
        const HostCommands *hostCommands = nullptr;
        service::TimerFactory timers = service::makeQtTimer;
    };
    explicit AppContext(Deps deps, QObject *parent = nullptr) : QObject(parent), m_deps(std::move(deps)) {}

    Root *root() const { return m_deps.root; }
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
