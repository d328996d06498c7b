#pragma once

#include <QObject>

namespace tandril {

class SettingsStore;

enum class ThemeMode
{
    light,
    dark,
};

// The one switch between the light and the dark theme. Dark unless "app_theme" holds exactly "light"; every
// toggle is written back to "app_theme". Settings failures never reach a caller.
class ThemeModeNotifier : public QObject
{
    Q_OBJECT
public:
    explicit ThemeModeNotifier(SettingsStore &settings, QObject *parent = nullptr);

    ThemeMode state() const { return m_state; }
    bool isDark() const { return m_state == ThemeMode::dark; }

    void toggle();

Q_SIGNALS:
    void stateChanged();

private:
    void _load();

    SettingsStore &m_settings;
    ThemeMode m_state = ThemeMode::dark;
};

} // namespace tandril
