/*
 * Keeps interface preferences as text under string keys, in an INI file or, for tests, in a map.
 * Both stores return nullopt for a missing key, so callers can tell it from a stored empty text.
 */
#include "host/platform/settingsstore.h"

// These two names determine the file's location; changing either would leave existing preferences
// behind.
QtSettingsStore::QtSettingsStore()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kavri"),
                 QStringLiteral("kavri-crm"))
{
}

QtSettingsStore::QtSettingsStore(const QString &iniPath)
    : m_settings(iniPath, QSettings::IniFormat)
{
}

std::optional<QString> QtSettingsStore::value(const QString &key) const
{
    const QVariant v = m_settings.value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void QtSettingsStore::setValue(const QString &key, const QString &value)
{
    m_settings.setValue(key, value);
    // Written out at once, so a later crash does not lose the change.
    m_settings.sync();
}

void QtSettingsStore::remove(const QString &key)
{
    m_settings.remove(key);
    m_settings.sync();
}

std::optional<QString> FakeSettingsStore::value(const QString &key) const
{
    const auto it = values.constFind(key);
    if (it == values.cend())
        return std::nullopt;
    return *it;
}

void FakeSettingsStore::setValue(const QString &key, const QString &value)
{
    values.insert(key, value);
    writes << key + QLatin1Char('=') + value;
}

void FakeSettingsStore::remove(const QString &key)
{
    values.remove(key);
    // Logged even when the key was not there: removing `theme` adds "-theme".
    writes << QLatin1Char('-') + key;
}
