/*
 * Turns a name from outside into one plain file name. safeFileName keeps the text after the last
 * slash or backslash, replaces reserved and control characters with underscores, trims dots and
 * spaces from both ends, and puts an underscore before device names. It then cuts the result to a
 * UTF-8 byte limit, and an empty result becomes "download".
 */
#include "transfers/safe_file_name.h"

#include <QRegularExpression>

namespace tandril::core {

namespace {

constexpr qsizetype maxNameBytes = 200;

QString lastComponent(const QString &name)
{
    QString out = name;
    // Backslashes count as separators too, so "a\\b.txt" and "a/b.txt" both give "b.txt", and a
    // name that ends in a separator gives an empty string.
    out.replace(u'\\', u'/');
    return out.section(u'/', -1);
}

bool isReserved(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"<>:\"|?*").contains(c) ||
           c.category() == QChar::Other_Format || c.category() == QChar::Other_Control;
}

bool isDeviceName(const QString &name)
{
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first dot is tested, after trimming, so "nul.txt" and "Com1.tar.gz"
    // both match.
    return device.match(name.section(u'.', 0, 0).trimmed()).hasMatch();
}

// Shortens the stem so the whole name fits, keeping a short extension and whole characters.
QString fitLength(const QString &name)
{
    if (name.toUtf8().size() <= maxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension is kept only when its dot is not the first character and it is at most 16
    // characters long, dot included; otherwise the whole name is treated as the stem.
    const QString extension = (dot > 0 && name.size() - dot <= 16) ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - extension.size());
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > maxNameBytes) {
        stem.chop(1);
        // A high surrogate left at the end goes too, so a character outside the BMP is never split
        // in half.
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + extension;
}

} // namespace

QString safeFileName(const QString &name)
{
    QString out = lastComponent(name);
    for (QChar &c : out) {
        if (isReserved(c))
            c = u'_';
    }
    while (out.startsWith(u'.') || out.startsWith(u' '))
        out.remove(0, 1);
    while (out.endsWith(u'.') || out.endsWith(u' '))
        out.chop(1);
    if (isDeviceName(out))
        out.prepend(u'_');
    out = fitLength(out);
    return out.isEmpty() ? QStringLiteral("download") : out;
}

} // namespace tandril::core
