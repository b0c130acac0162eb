// Registry values of the desktop, kept in registry.ini in the user's
// configuration folder ($XDG_CONFIG_HOME/tavira, by default ~/.config/tavira):
// one section per key path, "[HKEY_CURRENT_USER\Control Panel\International]",
// the default value of a key written "@=".
#pragma once

#include <QString>
#include <optional>

namespace platform::registry {

// The folder of registry.ini and update-server.ini.
QString configFolder();

// nullopt when the key or value is missing (or the file unreadable).
std::optional<QString> read(const QString& keyPath, const QString& valueName);
// Creates the key when missing; false when the file cannot be written.
bool write(const QString& keyPath, const QString& valueName, const QString& value);

inline const QString kDefaultValue = QStringLiteral("@");
inline const QString kInternational = QStringLiteral("HKEY_CURRENT_USER\\Control Panel\\International");
inline const QString kShortDate = QStringLiteral("sShortDate");

// The user's short date format: the registry value, or the locale's when it is not set.
QString shortDateFormat();

}  // namespace platform::registry
