/*
 * Builds a static error page from the failure text and its stack trace, with no controls. A
 * hand-drawn icon, a bold heading, a muted explanation and a selectable monospace details block
 * are stacked in one column. Stretches above and below the column keep it vertically centred. The
 * column sits in a frameless scroll area that fills the widget, and detailsText() returns the same
 * combined string the block shows.
 */
#include "presentation/startup_error_app.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tandril {

namespace {

const QColor errorColour(0xD9, 0x58, 0x3E);
const QColor mutedGrey(0x6B, 0x72, 0x80);

// An outlined circle with an exclamation mark, drawn on a 24-unit grid like the usual "error outline" glyph.
QPixmap errorOutlineIcon(int size, qreal devicePixelRatio)
{
    // The pixmap is allocated in device pixels and tagged with the ratio, so it displays at the
    // logical size; 40 at ratio 2 gives an 80×80 bitmap shown as 40×40.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto the requested size; at 40 the factor is about 1.667, so the
    // radius-9 circle becomes 15 logical pixels.
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(errorColour, 2.0));
    painter.drawEllipse(QPointF(12, 12), 9, 9);
    painter.setPen(Qt::NoPen);
    painter.setBrush(errorColour);
    // Both rects are 2 units wide from x=11, so they centre on x=12; the stem spans y 7–13 and the
    // dot y 15–17.
    painter.drawRect(QRectF(11, 7, 2, 6));
    painter.drawRect(QRectF(11, 15, 2, 2));
    return pixmap;
}

QLabel *centredLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

StartupErrorApp::StartupErrorApp(const QString &error, const QString &stackTrace, QWidget *parent)
    : QWidget(parent), m_details(error + QStringLiteral("\n\n") + stackTrace)
{
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

    // The content is created without a parent; setWidget on the scroll area below takes ownership
    // of it.
    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    column->addStretch(1);

    auto *icon = new QLabel(content);
    icon->setPixmap(errorOutlineIcon(40, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignHCenter);
    column->addWidget(icon);

    QLabel *heading = centredLabel(QStringLiteral("Tandril failed to start"), content);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(20);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);

    QLabel *explanation = centredLabel(
        QStringLiteral("The native core couldn't be initialised. This usually means app_core.so (next to the "
                       "tandril executable) is missing or failed to load."),
        content);
    QPalette muted = explanation->palette();
    muted.setColor(QPalette::WindowText, mutedGrey);
    explanation->setPalette(muted);
    column->addWidget(explanation);

    QLabel *details = centredLabel(m_details, content);
    details->setObjectName(QStringLiteral("startupErrorDetails"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    details->setFont(mono);
    // Plain text, so any markup-like characters in the failure text are shown literally instead of
    // being rendered as rich text.
    details->setTextFormat(Qt::PlainText);
    // Overrides the centred alignment that centredLabel set, because the monospace block reads
    // top-left.
    details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(details);
    column->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(content);
    // The content follows the viewport's width, which the wrapping labels need in order to break
    // lines instead of growing sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The texts wrap, so only a tall content needs to scroll.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

QString StartupErrorApp::detailsText() const
{
    return m_details;
}

} // namespace tandril
