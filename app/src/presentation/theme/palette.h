#pragma once

#include <QColor>

namespace tandril {

// Every colour of one theme, as ARGB.
struct Palette
{
    bool isDark = true;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface; // also dialogs and snack bars
    QColor onSurface;
    QColor muted; // secondary text, icons, hints, unselected navigation
    QColor background;
    QColor railBackground;
    QColor glassFill;
    QColor hairline;
    QColor divider;
    QColor navigationIndicator;
    QColor selectedChip;

    static Palette light();
    static Palette dark();
};

// Colours the screens use on top of either theme.
namespace accent {
inline const QColor coral = QColor::fromRgba(0xFFEE7A5Cu);
inline const QColor infoGreen = QColor::fromRgba(0xFF4C8A4Cu);
inline const QColor danger = QColor::fromRgba(0xFFD9483Bu);
} // namespace accent

// A colour as the style sheet writes it: rgba(r, g, b, a).
QString cssColor(const QColor &color);

// A colour at a fraction of its own opacity.
QColor withOpacity(QColor color, double opacity);

} // namespace tandril
