#include "application/theme_provider.h"

#include "infrastructure/settings/settings_store.h"

#include <exception>

namespace tandril {

namespace {
const QString themeKey = QStringLiteral("app_theme");
}

ThemeModeNotifier::ThemeModeNotifier(SettingsStore &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    _load();
}

void ThemeModeNotifier::_load()
{
    try {
        if (m_settings.get(themeKey) == QStringLiteral("light"))
            m_state = ThemeMode::light;
    } catch (const std::exception &) {
        // An unreadable setting leaves the default.
    }
}

void ThemeModeNotifier::toggle()
{
    m_state = m_state == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark;
    try {
        m_settings.set(themeKey, m_state == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    } catch (const std::exception &) {
        // The mode still changes for this run; it is just not remembered.
    }
    Q_EMIT stateChanged();
}

} // namespace tandril
