#pragma once

#include <QString>

#include <optional>

namespace tandril {

// The core's settings store as the application sees it: text values under text keys. None and "" are treated
// alike by every caller; a key is cleared by writing "". Reads and writes raise tandril::Failure with the core's
// error text when they fail. The production implementation forwards to the core's getSetting / setSetting;
// tests pass an in-memory one.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    virtual std::optional<QString> get(const QString &key) = 0;
    virtual void set(const QString &key, const QString &value) = 0;

    // The value, with none and "" both read as "".
    QString value(const QString &key) { return get(key).value_or(QString()); }
};

} // namespace tandril
