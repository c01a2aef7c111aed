#pragma once
// The per-user key/value store of interface preferences (`theme`, `navPos`,
// `onboard_closed`, reminder markers "ntf_…"). Values are text; they survive restarts.

#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<QString> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// QSettings in the user's configuration folder (an INI file on Linux).
class QtSettingsStore final : public SettingsStore {
public:
    QtSettingsStore();
    explicit QtSettingsStore(const QString &iniPath);
    std::optional<QString> value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QSettings m_settings;
};

// In memory; records every write for tests.
class FakeSettingsStore final : public SettingsStore {
public:
    std::optional<QString> value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

    QMap<QString, QString> values;
    QStringList writes;   // "key=value" or "-key"
};
