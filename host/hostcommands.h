#pragma once
// The host command channel: named commands with JSON arguments, answered with a JSON
// result or an error text. Known: `greet`, "plugin:dialog|save", "plugin:fs|write_text_file"
// and "plugin:notification|is_permission_granted"; every other name is not handled.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

class Dialogs;
class Notifier;

class HostCommands {
public:
    struct Result {
        bool ok = false;
        QJsonValue value;   // the result when ok
        QString error;      // the reason when not
    };
    using Done = std::function<void(const Result &)>;

    HostCommands(Dialogs *dialogs, Notifier *notifier) : m_dialogs(dialogs), m_notifier(notifier) {}

    // `done` runs once; at once for synchronous commands, later for dialogs.
    void invoke(const QString &name, const QJsonObject &args, Done done) const;

private:
    Dialogs *m_dialogs;
    Notifier *m_notifier;
};
