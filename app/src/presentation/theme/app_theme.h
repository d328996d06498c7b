#pragma once

#include "application/theme_provider.h"
#include "presentation/theme/palette.h"

#include <QPalette>
#include <QString>

namespace tandril {

// One complete visual theme: its palette, the style sheet that styles the stock widgets and the QPalette the
// custom-painted ones and the platform read. apply() makes it the application's theme.
class AppTheme
{
public:
    static AppTheme light();
    static AppTheme dark();
    static AppTheme forMode(ThemeMode mode);

    const Palette &palette() const { return m_palette; }
    QString styleSheet() const;
    QPalette qtPalette() const;

    // Installs the theme on the running application; the custom-painted widgets read current() when they paint.
    static void apply(const AppTheme &theme);
    static const Palette &current();

private:
    explicit AppTheme(Palette palette) : m_palette(std::move(palette)) {}

    Palette m_palette;
};

} // namespace tandril

namespace tandril {

// A colour named by what it does, resolved against the current theme when a widget paints.
enum class ColorRole
{
    onSurface,
    muted,
    primary,
    error,
    danger,
    coral,
    white,
};

QColor colorFor(ColorRole role);

} // namespace tandril
