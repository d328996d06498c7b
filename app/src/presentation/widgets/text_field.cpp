/*
 * Builds a form field whose frame and label this widget paints itself, while a frameless QLineEdit
 * is placed by hand inside the top 54 pixels. The layout reserves that band with spacing and puts
 * an error label below it, so setError grows or shrinks the widget. The label sits centred in the
 * frame while the field is empty and unfocused, and moves to a small line above the text
 * otherwise. Focus changes reach paintEvent through an event filter on the edit, and text changes
 * through a signal. addVisibilityToggle adds an eye button that flips masking and narrows the
 * edit.
 */
#include "presentation/widgets/text_field.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/typography.h"
#include "presentation/widgets/icon_button.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tandril {

namespace {
// Height of the painted frame; the edit and the toggle are placed inside it, and the error label
// goes below it.
constexpr int fieldHeight = 54;
constexpr int horizontalPadding = 14;
constexpr int radius = 20;
} // namespace

TextField::TextField(const QString &label, Kind kind, QWidget *parent)
    : QWidget(parent), m_label(label), m_edit(new QLineEdit(this)), m_errorLabel(new QLabel(this))
{
    setObjectName(label);
    setAccessibleName(label);
    m_edit->setAccessibleName(label);
    m_edit->setFrame(false);
    m_edit->installEventFilter(this);
    // Kind only sets input hints and echo mode; it does not validate anything.
    switch (kind) {
    case Kind::email:
        m_edit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
        break;
    case Kind::number:
        m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
        break;
    case Kind::password:
        m_edit->setEchoMode(QLineEdit::Password);
        m_edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
        break;
    case Kind::plain:
        break;
    }
    // Focus given to this widget goes on to the edit, so tab order and setFocus reach the text.
    setFocusProxy(m_edit);
    setCursor(Qt::IBeamCursor);

    m_errorLabel->setProperty("role", QStringLiteral("error"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Empty space in the layout; layoutEdit positions the edit there by hand, not the layout.
    layout->addSpacing(fieldHeight);
    auto *errorRow = new QHBoxLayout;
    errorRow->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    errorRow->addWidget(m_errorLabel);
    layout->addLayout(errorRow);

    // Repaints on text changes because the label floats once the text is non-empty.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { update(); });
    // Return pressed in the edit is re-emitted as submitted.
    connect(m_edit, &QLineEdit::returnPressed, this, &TextField::submitted);
}

void TextField::setError(const QString &message)
{
    m_error = message;
    m_errorLabel->setText(message);
    // An empty message hides the label, which shrinks the layout height back to the frame.
    m_errorLabel->setVisible(!message.isEmpty());
    update();
}

void TextField::addVisibilityToggle(const QString &showTip, const QString &hideTip)
{
    m_showTip = showTip;
    m_hideTip = hideTip;
    // The button starts with the crossed-out eye; setMasked below sets the matching icon and tips.
    m_toggle = new IconButton(Icon::eyeOff, showTip, this);
    // NoFocus keeps keyboard focus in the edit while the toggle is clicked.
    m_toggle->setFocusPolicy(Qt::NoFocus);
    m_toggle->setCursor(Qt::PointingHandCursor);
    // Each click inverts the current echo mode.
    connect(m_toggle, &IconButton::clicked, this, [this] { setMasked(!isMasked()); });
    setMasked(true);
    // Lays the edit out again because the toggle takes 44 pixels from its width.
    layoutEdit();
}

void TextField::setMasked(bool masked)
{
    // Works without a toggle too, in which case only the echo mode changes.
    m_edit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    if (m_toggle) {
        // Masked: the crossed-out eye offers to show; visible: the open eye offers to hide.
        m_toggle->setIcon(masked ? Icon::eyeOff : Icon::eye);
        m_toggle->setToolTip(masked ? m_showTip : m_hideTip);
        m_toggle->setAccessibleName(masked ? m_showTip : m_hideTip);
    }
}

bool TextField::isFloating() const
{
    // Floating when focused or non-empty; whitespace counts as content here.
    return m_edit->hasFocus() || !m_edit->text().isEmpty();
}

QRect TextField::frameRect() const
{
    return QRect(0, 0, width(), fieldHeight);
}

void TextField::layoutEdit()
{
    const int trailing = m_toggle ? 44 : 0;
    // The edit is 24 high and starts 22 from the top, below the floating label at 7..23. On a
    // 300-wide field with a toggle its width is 300 - 28 - 44 = 228.
    m_edit->setGeometry(horizontalPadding, 22, width() - 2 * horizontalPadding - trailing, 24);
    if (m_toggle)
        m_toggle->move(width() - m_toggle->width() - 8, (fieldHeight - m_toggle->height()) / 2);
}

void TextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutEdit();
}

void TextField::mousePressEvent(QMouseEvent *event)
{
    // A click anywhere on the widget, including the label area, focuses the edit.
    m_edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool TextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void TextField::changeEvent(QEvent *event)
{
    // Repaints because the fill becomes half transparent when the field is disabled.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void TextField::paintEvent(QPaintEvent *)
{
    const Palette &p = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const bool focused = m_edit->hasFocus();
    const bool failed = !m_error.isEmpty();
    const qreal borderWidth = focused ? 1.5 : 1.0;
    QColor border = p.hairline;
    // The error colour wins over the focus colour, while the border width still depends only on
    // focus.
    if (failed)
        border = p.error;
    else if (focused)
        border = p.primary;
    // Inset by half the stroke so the border lies fully inside the frame.
    const QRectF frame =
        QRectF(frameRect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(isEnabled() ? p.glassFill : withOpacity(p.glassFill, 0.5));
    painter.drawRoundedRect(frame, radius, radius);

    QColor labelColor = p.muted;
    if (failed)
        labelColor = p.error;
    else if (focused)
        labelColor = p.primary;
    painter.setPen(labelColor);
    // The label width matches the edit's, so the label does not run under the toggle.
    const int textWidth = width() - 2 * horizontalPadding - (m_toggle ? 44 : 0);
    if (isFloating()) {
        painter.setFont(appFont(12, QFont::Medium));
        // The floating label is 12-point on a 16-high line at y 7, above the edit at 22.
        painter.drawText(QRect(horizontalPadding, 7, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    } else {
        painter.setFont(appFont(15));
        painter.drawText(
            QRect(horizontalPadding, 0, textWidth, fieldHeight), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    }
}

} // namespace tandril
