/*
 * Connects the reminder rules to the real clock, marker store and notifier.
 */
#include "business/today/reminderdriver.h"

#include "host/platform/notify.h"
#include "business/today/reminders.h"
#include "service/time.h"

void NotificationReminders::checkPermission()
{
    // Both callbacks are empty: the answer changes nothing here.
    notify::checkPermission(m_notifier, m_host, [](bool) {}, [](const QString &) {});
}

void NotificationReminders::checkReminders(const json::Value &document)
{
    // Without a store nothing could be marked as sent, so no rule is checked.
    if (!m_markers)
        return;
    reminders::check(AccountDocument(document), dates::now(), *m_markers,
                     [this](const QString &title, const QString &body) { notify::send(m_notifier, m_host, title, body); });
}
