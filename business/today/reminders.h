#pragma once
// The reminder check: four rules over the account document, each fired at most once per
// UTC date on this device, remembered by markers "ntf_{rule key}" in the local settings
// store. The marker is written before the notification is sent, so a refused or failed
// send still uses it up and a check running meanwhile does not repeat the rule.

#include "service/document/accountdocument.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

class SettingsStore;
class Notifier;
class HostCommands;
class Dialogs;

namespace reminders {

struct Reminder {
    QString key;     // rule key: "h1_{lessonId}", "tomorrow", "debt", "low"
    QString title;
    QString body;
};

// Every rule whose condition holds at `now`, in rule order (one-hour reminders in document
// order first), markers not consulted. A student without a name is neither a debtor nor an
// expiring package here. Today and tomorrow are UTC dates; the minutes of
// the day are local.
std::vector<Reminder> candidates(const AccountDocument &doc, const QDateTime &now);

// The marker's key in the settings store: "ntf_" + rule key.
QString markerKey(const QString &ruleKey);

using Send = std::function<void(const QString &title, const QString &body)>;

// Fires the candidates whose marker does not hold today's UTC date and whose body is not
// empty: sets the marker to that date, then starts the send. Returns the rule keys fired.
QStringList check(const AccountDocument &doc, const QDateTime &now, SettingsStore &markers, const Send &send);

// The Today page's test button: a permission check; allowed -> a test notification (the
// send checks again), not allowed -> a message box; a failed check shows nothing.
void sendTest(Notifier *notifier, const HostCommands *host, Dialogs *dialogs);

QString testTitle();        // "🔔 Тест Kavri CRM"
QString testBody();         // "Уведомления работают!"
QString deniedMessage();    // "Разрешение отклонено — включи: Настройки Windows → Система → Уведомления"

} // namespace reminders
