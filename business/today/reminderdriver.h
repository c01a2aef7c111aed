#pragma once
// The reminder drive's real side: the permission check and the reminder check against the
// notifier, the host's commands and the local settings store, at the program's clock.

#include "shell/root/root.h"

class Notifier;
class HostCommands;
class SettingsStore;

class NotificationReminders final : public ReminderDriver {
public:
    NotificationReminders(Notifier *notifier, const HostCommands *host, SettingsStore *markers)
        : m_notifier(notifier), m_host(host), m_markers(markers)
    {
    }
    void checkPermission() override;
    void checkReminders(const json::Value &document) override;

private:
    Notifier *m_notifier;
    const HostCommands *m_host;
    SettingsStore *m_markers;
};
