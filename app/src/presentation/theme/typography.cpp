/*
 * Registers the font files shipped next to the executable once, remembers the family they provide,
 * and builds antialiased pixel-sized fonts in that family, falling back to sans-serif when none
 * loaded.
 */
#include "presentation/theme/typography.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

namespace tandril {

namespace {
// A function-local static shared by the three functions below; an empty string means no family has
// loaded.
QString &loadedFamily()
{
    static QString family;
    return family;
}
} // namespace

bool loadOutfit()
{
    // Once a family is known, later calls return at once without reading the directory again.
    if (!loadedFamily().isEmpty())
        return true;
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts"));
    const auto files = fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files);
    // Every .ttf file is registered. Files that fail to load are skipped, and each file that
    // succeeds overwrites the family, so the first family of the last successful file is kept.
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            loadedFamily() = families.first();
    }
    return !loadedFamily().isEmpty();
}

QString appFontFamily()
{
    return loadedFamily().isEmpty() ? QStringLiteral("sans-serif") : loadedFamily();
}

QFont appFont(int pixelSize, QFont::Weight weight)
{
    QFont font(appFontFamily());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace tandril
