/*
 * Wraps a frameless QLineEdit in a pill-shaped box that this widget paints itself. The left layout
 * margin of 40 leaves room for the search icon painted at x 12. A clear button appears only while
 * the trimmed text is not empty. Text changes are forwarded as this widget's textChanged, and an
 * event filter on the edit repaints the outline when focus moves in or out.
 */
#include "presentation/widgets/search_field.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/typography.h"
#include "presentation/widgets/icon_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace tandril {

SearchField::SearchField(const QString &hint, QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_clear(new IconButton(Icon::close, QStringLiteral("Clear"), this))
{
    setFixedHeight(40);
    m_edit->setPlaceholderText(hint);
    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setFrame(false);
    m_edit->setFont(appFont(14));
    // The transparent background lets the pill drawn in paintEvent show through the edit.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    m_clear->setFixedSize(32, 32);
    // Hidden at first because the field starts empty.
    m_clear->hide();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(40, 0, 4, 0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_clear);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Whitespace-only text hides the clear button, but it is still emitted exactly as typed.
        m_clear->setVisible(!text.trimmed().isEmpty());
        Q_EMIT textChanged(text);
    });
    // Clearing emits textChanged with an empty string through the connection above, which hides
    // the button again.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_edit->clear(); });
    m_edit->installEventFilter(this);
}

bool SearchField::eventFilter(QObject *watched, QEvent *event)
{
    // The outline follows the field's focus.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

QString SearchField::text() const
{
    return m_edit->text();
}

void SearchField::setText(const QString &text)
{
    m_edit->setText(text);
}

void SearchField::paintEvent(QPaintEvent *)
{
    const Palette &p = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_edit->hasFocus();
    // When focused, the outline is primary at width 1.5; otherwise it is hairline at 1.0.
    painter.setPen(QPen(focused ? p.primary : p.hairline, focused ? 1.5 : 1.0));
    painter.setBrush(p.glassFill);
    // The 0.75 inset keeps the widest 1.5 stroke inside the widget, and a radius of half the
    // height makes the ends semicircles.
    const QRectF shape = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    // The 20-pixel icon is centred vertically; at the fixed 40-pixel height its top is at y 10.
    paintIcon(painter, Icon::search, QRectF(12, height() / 2.0 - 10, 20, 20), p.muted);
}

} // namespace tandril
