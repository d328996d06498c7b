/*
 * Shared drawing helpers for history rows and cells: an icon chosen from a content type, text
 * wrapped into a capped number of lines, a rectangle covered by a cached image, and a loading arc.
 * lineCount and paintLines both pass the text through layoutText, so a row measured with one and
 * painted with the other breaks into the same lines for the same font and width. paintCoverImage
 * only reads the ImageCache and picks what to draw from whether the image is there or has failed.
 */
#include "presentation/widgets/item_painting.h"

#include "presentation/widgets/image_cache.h"

#include <QPainter>
#include <QTextLayout>

namespace tandril {

namespace {

// Long clipboard texts are cut before laying out: two lines never need more.
constexpr int laidOutChars = 600;

// Newlines become QChar::LineSeparator so QTextLayout breaks there inside one paragraph, and tabs
// become single spaces; the separators stay in each line's text and are stripped again when
// painting.
QString layoutText(const QString &text)
{
    QString shown = text.left(laidOutChars);
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return shown;
}

} // namespace

Icon iconForType(const QString &contentType)
{
    // The comparison is upper-cased, so "image" and "Image" both give the image icon.
    const QString type = contentType.toUpper();
    if (type == QLatin1String("IMAGE"))
        return Icon::image;
    if (type == QLatin1String("URL"))
        return Icon::link;
    if (type == QLatin1String("FILE_REFERENCE"))
        return Icon::attachFile;
    if (type == QLatin1String("HTML") || type == QLatin1String("RICH_TEXT"))
        return Icon::code;
    return Icon::clipboard;
}

int lineCount(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QTextLayout layout(layoutText(text), font);
    layout.beginLayout();
    int lines = 0;
    // Stops after maxLines lines or when the text runs out; empty text still counts as one line
    // through qMax.
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return qMax(1, lines);
}

void paintLines(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, int maxLines)
{
    const QString shown = layoutText(text);
    QTextLayout layout(shown, font);
    const QFontMetricsF metrics(font);
    layout.beginLayout();
    qreal y = rect.top();
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        const bool last = i == maxLines - 1;
        const QString lineText = shown.mid(line.textStart(), line.textLength());
        const bool more = line.textStart() + line.textLength() < shown.size();
        painter.setFont(font);
        // On the last allowed line with text left over, the whole rest is drawn elided to the
        // width rather than just this line, so the ellipsis marks where the text was cut.
        if (last && more) {
            const QString rest = shown.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            painter.drawText(QPointF(rect.left(), y + metrics.ascent()),
                             metrics.elidedText(rest, Qt::ElideRight, rect.width()));
        } else {
            painter.drawText(QPointF(rect.left(), y + metrics.ascent()),
                             QString(lineText).remove(QChar::LineSeparator));
        }
        // Lines are drawn with drawText at the baseline (top plus ascent) and spaced by the font's
        // line spacing, not at QTextLine positions.
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

void paintCoverImage(
    QPainter &painter, const QRectF &rect, ImageCache &images, const QString &url, const QColor &backdrop)
{
    painter.fillRect(rect, backdrop);
    if (url.isEmpty()) {
        paintIcon(
            painter, Icon::brokenImage, QRectF(rect.center() - QPointF(14, 14), QSizeF(28, 28)), QColor(0x9E9E9E));
        return;
    }
    if (const QImage *image = images.image(url)) {
        // KeepAspectRatioByExpanding fills the rect and overflows on one side: a 200x100 image in
        // a 100x100 rect stays 200x100, is placed 50 px left of the rect, and the clip crops it.
        const QSizeF scaled = QSizeF(image->size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(rect.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        // save and restore keep the clip and the smooth-scaling hint from leaking into the
        // caller's painter.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawImage(target, *image);
        painter.restore();
        return;
    }
    if (images.status(url) == ImageCache::Status::failed) {
        paintIcon(
            painter, Icon::brokenImage, QRectF(rect.center() - QPointF(14, 14), QSizeF(28, 28)), QColor(0x9E9E9E));
        return;
    }
    // Neither cached nor failed means the image is still loading.
    paintSpinner(painter, rect.center(), 10, QColor::fromRgba(0xFFEE7A5Cu));
}

void paintSpinner(QPainter &painter, const QPointF &centre, qreal radius, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree: the arc starts at twelve o'clock and the negative
    // span runs 270 degrees clockwise.
    painter.drawArc(QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), 90 * 16, -270 * 16);
    painter.restore();
}

} // namespace tandril
