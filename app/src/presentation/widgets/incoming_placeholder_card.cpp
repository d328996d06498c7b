/*
 * A placeholder card for an item still arriving. Its icon and label come from the upper-cased
 * content type, and a shimmer bar and spinner are drawn from one shared phase. A looping
 * QVariantAnimation moves the phase from 0 to 1 every periodMs and repaints on each step. setPhase
 * stops the animation, and nothing here restarts it, so the card then holds a still frame at the
 * given phase.
 */
#include "presentation/widgets/incoming_placeholder_card.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/typography.h"
#include "presentation/widgets/item_painting.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tandril {

namespace {

// This helper compares against upper-case names only; the constructor upper-cases the type before
// it reaches here. Any unknown type gets the clipboard icon.
Icon iconFor(const QString &type)
{
    if (type == QLatin1String("IMAGE"))
        return Icon::image;
    if (type == QLatin1String("FILE_REFERENCE"))
        return Icon::fileOutline;
    return Icon::clipboard;
}

} // namespace

IncomingPlaceholderCard::IncomingPlaceholderCard(const QString &contentType, QWidget *parent)
    : QWidget(parent), m_contentType(contentType.toUpper()), m_controller(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("incomingPlaceholder"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed at sizeHint's 74 pixels while the width expands with the layout.
    setFixedHeight(sizeHint().height());
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    m_controller->setDuration(periodMs);
    // A loop count of -1 repeats the animation until it is stopped.
    m_controller->setLoopCount(-1);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toDouble();
        update();
    });
    m_controller->start();
}

QString IncomingPlaceholderCard::labelFor(const QString &contentType)
{
    // labelFor is static and may get any case, so it upper-cases the type itself.
    const QString type = contentType.toUpper();
    if (type == QLatin1String("IMAGE"))
        return QStringLiteral("Receiving image…");
    if (type == QLatin1String("FILE_REFERENCE"))
        return QStringLiteral("Receiving file…");
    return QStringLiteral("Receiving…");
}

double IncomingPlaceholderCard::phase() const
{
    return m_phase;
}

void IncomingPlaceholderCard::setPhase(double phase)
{
    // The animation is stopped so its next step cannot overwrite the phase set here.
    m_controller->stop();
    m_phase = phase;
    update();
}

void IncomingPlaceholderCard::paintEvent(QPaintEvent *)
{
    const Palette &p = AppTheme::current();
    const bool dark = p.isDark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(12, 5, -12, -5);
    // The border is black or white at alpha 31, whichever contrasts with the theme.
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 31), 1));
    painter.setBrush(p.glassFill);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);

    const QColor grey(0x9E, 0x9E, 0x9E);
    paintIcon(painter, iconFor(m_contentType), QRectF(card.left() + 16, card.center().y() - 12, 24, 24), grey);
    const qreal textLeft = card.left() + 56;
    // The text ends 48 pixels from the card's right edge: a 16-pixel margin, 16 for the spinner
    // and a 16-pixel gap.
    const qreal textRight = card.right() - 16 - 16 - 16;
    painter.setPen(grey);
    painter.setFont(appFont(14, QFont::Medium));
    painter.drawText(QRectF(textLeft, card.top() + 11, textRight - textLeft, 20), Qt::AlignVCenter, label());

    // The shimmer: base, highlight, base at 0.25, 0.5 and 0.75 of a gradient as wide as the bar, starting at the
    // bar's left edge plus phase times its width, so the highlight runs from the middle out to the right; beyond
    // the gradient the base continues.
    const QRectF bar(textLeft, card.top() + 38, textRight - textLeft, 10);
    const QColor base = dark ? QColor::fromRgba(0x22FFFFFFu) : QColor::fromRgba(0x14000000u);
    const QColor highlight = dark ? QColor::fromRgba(0x55FFFFFFu) : QColor::fromRgba(0x28000000u);
    // For a 200-pixel bar at phase 0.25, the gradient spans left+50 to left+250, so the highlight
    // falls at left+150.
    QLinearGradient shimmer(QPointF(bar.left() + m_phase * bar.width(), 0),
                            QPointF(bar.left() + (m_phase + 1) * bar.width(), 0));
    shimmer.setColorAt(0, base);
    shimmer.setColorAt(0.25, base);
    shimmer.setColorAt(0.5, highlight);
    shimmer.setColorAt(0.75, base);
    shimmer.setColorAt(1, base);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shimmer);
    painter.drawRoundedRect(bar, 4, 4);

    painter.save();
    // The spinner centre sits 24 pixels in from the right edge, so its radius of 7 stays within
    // the 16 pixels reserved for it.
    const QPointF spinnerCentre(card.right() - 16 - 8, card.center().y());
    painter.translate(spinnerCentre);
    // Rotating by 360 × phase gives the spinner one full turn per shimmer period.
    painter.rotate(360.0 * m_phase);
    paintSpinner(painter, QPointF(0, 0), 7, accent::coral);
    painter.restore();
}

} // namespace tandril
