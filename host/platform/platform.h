#pragma once
// The platform services one program instance uses, handed to the root and the pages.

class SettingsStore;
class SecretStore;
class Notifier;
class Dialogs;
class Desktop;
class BackupFolder;

struct Platform {
    SettingsStore *settings = nullptr;
    SecretStore *secrets = nullptr;
    Notifier *notifier = nullptr;
    Dialogs *dialogs = nullptr;
    Desktop *desktop = nullptr;
    BackupFolder *backups = nullptr;   // the automatic backups; none for a file looked at
};
