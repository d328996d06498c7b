/*
 * Holds the fixed light and dark colour sets as ARGB constants, plus two helpers that turn colours
 * into style-sheet text and scale their opacity. Each preset fills every Palette field explicitly.
 * Several translucent entries are the primary colour at a lower alpha: in the light set,
 * 0x1A6B5FD8 and 0x336B5FD8 are the primary 6B5FD8 at alphas 0x1A and 0x33.
 */
#include "presentation/theme/palette.h"

#include <QString>

namespace tandril {

namespace {
// The top byte is alpha, so values starting with FF are opaque and 0xBBFFFFFF is white at alpha
// 187 out of 255.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}
} // namespace

Palette Palette::light()
{
    return Palette{
        .isDark = false,
        .primary = argb(0xFF6B5FD8),
        .onPrimary = argb(0xFFFFFFFF),
        .secondary = argb(0xFF8B7FE8),
        .onSecondary = argb(0xFFFFFFFF),
        .error = argb(0xFFB00020),
        .onError = argb(0xFFFFFFFF),
        .surface = argb(0xFFFAFAFF),
        .onSurface = argb(0xFF1A1A2E),
        .muted = argb(0xFF6B6B8E),
        .background = argb(0xFFF0F1F8),
        .railBackground = argb(0xFFE8E9F5),
        .glassFill = argb(0xBBFFFFFF),
        .hairline = argb(0x66AAAACC),
        .divider = argb(0xFFDDDDF0),
        .navigationIndicator = argb(0x1A6B5FD8),
        .selectedChip = argb(0x336B5FD8),
    };
}

Palette Palette::dark()
{
    return Palette{
        .isDark = true,
        .primary = argb(0xFF7C6AF7),
        .onPrimary = argb(0xFFFFFFFF),
        .secondary = argb(0xFF9D8DF7),
        .onSecondary = argb(0xFFFFFFFF),
        .error = argb(0xFFCF6679),
        .onError = argb(0xFFFFFFFF),
        .surface = argb(0xFF13151F),
        .onSurface = argb(0xFFE4E4F0),
        .muted = argb(0xFF8A8AA8),
        .background = argb(0xFF0B0C14),
        .railBackground = argb(0xFF0F1020),
        .glassFill = argb(0x0CFFFFFF),
        .hairline = argb(0x16FFFFFF),
        .divider = argb(0x16FFFFFF),
        .navigationIndicator = argb(0x1A7C6AF7),
        .selectedChip = argb(0x337C6AF7),
    };
}

// The alpha is written as a 0–255 integer, on the same scale as the colour channels, so opaque
// white comes out as rgba(255, 255, 255, 255).
QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QColor withOpacity(QColor color, double opacity)
{
    // The existing alpha is multiplied rather than replaced: a colour already at 0.5 alpha, given
    // opacity 0.5, ends at 0.25.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace tandril
