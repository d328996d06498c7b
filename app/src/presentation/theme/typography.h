#pragma once

#include <QFont>
#include <QString>

namespace tandril {

// Loads the Outfit faces shipped in assets/fonts beside the executable. Returns false when none loaded; text then
// falls back to the system's sans-serif face.
bool loadOutfit();

// The family every text style uses: Outfit once loaded, otherwise the fallback.
QString appFontFamily();

// Outfit at a pixel size and weight.
QFont appFont(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace tandril
