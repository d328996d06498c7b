/*
 * Shows one transient message per window as a child widget pinned near the bottom centre. show
 * finds the top-level window of context, dismisses any bar already visible there, builds a new one
 * with an optional action button, places it and starts a single-shot timer that dismisses it. Each
 * bar watches its window through an event filter, so it re-places itself on resize and is raised
 * again when other children arrive. dismiss hides the bar and deletes it later, so current no
 * longer finds it.
 */
#include "presentation/widgets/snack_bar.h"

#include "presentation/theme/app_theme.h"
#include "presentation/widgets/buttons.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace tandril {

SnackBar::SnackBar(QWidget *window, const QString &text, std::chrono::milliseconds duration)
    : QWidget(window), m_label(new QLabel(text, this)), m_timer(new QTimer(this)), m_duration(duration)
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground, false);
    m_label->setProperty("role", QStringLiteral("snackText"));
    m_label->setTextFormat(Qt::PlainText); // messages carry team names and the backend's words: never markup
    m_label->setWordWrap(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 10, 12);
    row->setSpacing(8);
    row->addWidget(m_label, 1);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SnackBar::dismiss);
    // The filter lets place and raise react to the window's resizes and new children.
    window->installEventFilter(this);
}

SnackBar *SnackBar::show(QWidget *context,
                         const QString &text,
                         std::chrono::milliseconds duration,
                         const QString &actionLabel,
                         std::function<void()> onAction)
{
    QWidget *window = context->window();
    // Only one bar shows per window: the visible one is dismissed before the new one is built.
    if (SnackBar *old = current(window))
        old->dismiss();
    auto *bar = new SnackBar(window, text, duration);
    if (!actionLabel.isEmpty()) {
        auto *action = makeButton(actionLabel, ButtonKind::text, bar);
        bar->layout()->addWidget(action);
        // The callback is moved into the lambda; a null callback still dismisses the bar.
        connect(action, &QPushButton::clicked, bar, [bar, onAction = std::move(onAction)] {
            if (onAction)
                onAction();
            bar->dismiss();
        });
    }
    bar->place();
    // Qualified so that it calls QWidget::show rather than this class's static show of the same
    // name.
    bar->QWidget::show();
    bar->raise();
    // Started after placing, so the whole duration counts from when the bar becomes visible.
    bar->m_timer->start(duration);
    return bar;
}

SnackBar *SnackBar::current(QWidget *window)
{
    if (!window)
        return nullptr;
    for (auto *bar : window->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly)) {
        // A dismissed bar is hidden at once but deleted only later, so visibility rather than
        // existence marks the current bar.
        if (bar->isVisible())
            return bar;
    }
    return nullptr;
}

QString SnackBar::text() const
{
    return m_label->text();
}

void SnackBar::dismiss()
{
    m_timer->stop();
    hide();
    // deleteLater lets dismiss run from inside the bar's own timer or button handlers without
    // destroying the sender during its signal.
    deleteLater();
}

void SnackBar::place()
{
    const QWidget *window = parentWidget();
    // At most 560 wide, with 16-pixel margins on each side: a 400-wide window gives 368 and a
    // 1000-wide window gives 560.
    const int width = qMin(560, window->width() - 32);
    // The height follows the wrapped label at that width.
    const int height = layout()->totalHeightForWidth(width);
    // Centred horizontally and set 16 pixels above the window's bottom edge.
    setGeometry((window->width() - width) / 2, window->height() - height - 16, width, height);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
        raise(); // stay above pages and overlays that open after this
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent *)
{
    const Palette &p = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.hairline, 1.0));
    painter.setBrush(p.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace tandril
