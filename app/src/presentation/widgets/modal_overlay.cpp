/*
 * An in-window modal layer: the overlay is a child of the context's window, covers it with a scrim
 * and holds one panel placed by panelGeometry. It watches the window for resizes, keeps Tab inside
 * the panel's own focus chain, and reports its result once through a shared SharedResult that
 * result() awaits and the destructor completes with abandoned if done never ran. Callers fill the
 * panel, call open(), then await result() or listen to finished.
 */
#include "presentation/widgets/modal_overlay.h"

#include "infrastructure/async/shared_result.h"
#include "presentation/theme/app_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace tandril {

namespace {

// The panel: the theme's surface with rounded corners (only the top ones along the bottom edge).
class OverlayPanel : public QWidget
{
public:
    OverlayPanel(ModalOverlay::Placement placement, QWidget *parent) : QWidget(parent), m_placement(placement)
    {
        setObjectName(QStringLiteral("overlayPanel"));
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(40);
        shadow->setOffset(0, 12);
        shadow->setColor(QColor(0, 0, 0, 90));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &p = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        if (m_placement == ModalOverlay::Placement::centre) {
            path.addRoundedRect(shape, 20, 20);
        } else {
            // A bottom sheet's shape runs 40 px below the widget, so its lower corners are cut off
            // and only the top ones show rounded.
            path.addRoundedRect(shape.adjusted(0, 0, 0, 40), 28, 28);
        }
        painter.setPen(QPen(p.hairline, 1.0));
        painter.setBrush(p.surface);
        painter.drawPath(path);
    }

private:
    ModalOverlay::Placement m_placement;
};

// True for the ancestor itself or any descendant; false for null.
bool isInside(const QWidget *ancestor, const QWidget *widget)
{
    return widget && (widget == ancestor || ancestor->isAncestorOf(widget));
}

} // namespace

ModalOverlay::ModalOverlay(QWidget *context, bool dismissible, Placement placement)
    : QWidget(context->window()), m_panel(new OverlayPanel(placement, this)), m_dismissible(dismissible),
      m_placement(placement), m_result(std::make_shared<SharedResult<int>>())
{
    setObjectName(QStringLiteral("modalOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    // The parent is the top-level window, watched so relayout follows its resizes.
    parentWidget()->installEventFilter(this);
    hide();
}

ModalOverlay::~ModalOverlay()
{
    // Whoever waits for the answer learns that none will come, instead of waiting forever.
    if (!m_result->isSet())
        m_result->set(abandoned);
    // Focus returns to whatever had it when open() ran, if that widget still exists.
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
}

QList<ModalOverlay *> ModalOverlay::openOverlays(QWidget *window)
{
    QList<ModalOverlay *> open;
    if (!window)
        return open;
    // Only direct children of the window are searched, which is where the constructor puts every
    // overlay; finished ones awaiting deletion are skipped.
    for (auto *overlay : window->findChildren<ModalOverlay *>(Qt::FindDirectChildrenOnly)) {
        if (!overlay->isFinished())
            open.append(overlay);
    }
    return open;
}

bool ModalOverlay::isFinished() const
{
    return m_result->isSet();
}

void ModalOverlay::open()
{
    m_previousFocus = QApplication::focusWidget();
    relayout();
    show();
    raise();
    // Focus goes to the first focusable non-button in the panel, else the default button, else the
    // first focusable widget.
    const auto chain = focusChain();
    QWidget *first = nullptr;
    for (QWidget *widget : chain) {
        if (qobject_cast<QAbstractButton *>(widget) == nullptr) {
            first = widget; // the first input, if there is one
            break;
        }
    }
    if (!first)
        first = m_default ? static_cast<QWidget *>(m_default.data()) : (chain.isEmpty() ? nullptr : chain.first());
    if (first)
        first->setFocus(Qt::PopupFocusReason);
}

void ModalOverlay::done(int result)
{
    // Later calls do nothing, so the first result wins and finished is emitted once.
    if (isFinished())
        return;
    hide();
    deleteLater();
    Q_EMIT finished(result);
    m_result->set(result);
}

QCoro::Task<int> ModalOverlay::result()
{
    // Copying the shared pointer into the coroutine frame keeps the SharedResult alive after
    // done() has deleted the overlay while the caller still waits.
    auto shared = m_result;
    co_return co_await shared->wait();
}

QRect ModalOverlay::panelGeometry() const
{
    QSize size = m_panel->layout() ? m_panel->layout()->sizeHint() : m_panel->sizeHint();
    // In a 1000 px window a dialog asking for 200 px is widened to 320 and one asking for 700 is
    // held at 560, while a sheet always takes 640; in a 300 px window both are limited to 252.
    const int maxWidth = qMin(width() - 48, m_placement == Placement::centre ? 560 : 640);
    // Dialogs take the width their content asks for; a sheet spans the window up to its own maximum.
    size.setWidth(m_placement == Placement::bottom ? maxWidth : qBound(qMin(320, maxWidth), size.width(), maxWidth));
    // Layouts whose height depends on width are measured at the chosen width, then capped to leave
    // 48 px (dialog) or 32 px (sheet) of the window uncovered.
    if (m_panel->layout() && m_panel->layout()->hasHeightForWidth())
        size.setHeight(m_panel->layout()->totalHeightForWidth(size.width()));
    size.setHeight(qMin(size.height(), height() - (m_placement == Placement::centre ? 48 : 32)));
    if (m_placement == Placement::centre)
        return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    return QRect(QPoint((width() - size.width()) / 2, height() - size.height()), size);
}

void ModalOverlay::relayout()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    m_panel->setGeometry(panelGeometry());
}

void ModalOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, AppTheme::current().isDark ? 150 : 110));
}

void ModalOverlay::mousePressEvent(QMouseEvent *event)
{
    // A click on the scrim closes a dismissible overlay as rejected; every click is accepted so
    // nothing under the scrim receives it.
    if (!m_panel->geometry().contains(event->position().toPoint()) && m_dismissible)
        done(rejected);
    event->accept();
}

void ModalOverlay::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_dismissible)
            done(rejected);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter clicks the focused button if it lies inside the overlay, else an enabled default
        // button; the event is consumed either way.
        auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        if (focused && isInside(this, focused))
            focused->click();
        else if (m_default && m_default->isEnabled())
            m_default->click();
        event->accept();
        return;
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

QList<QWidget *> ModalOverlay::focusChain() const
{
    QList<QWidget *> chain;
    // Walks Qt's focus chain once round from the overlay, keeping visible, enabled, Tab-focusable
    // descendants that have no focus proxy.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy())
            chain.append(w);
    }
    return chain;
}

bool ModalOverlay::focusNextPrevChild(bool next)
{
    const auto chain = focusChain();
    // Returning true even with an empty chain keeps Tab from leaving the overlay.
    if (chain.isEmpty())
        return true;
    const int current = int(chain.indexOf(QApplication::focusWidget()));
    int target = 0;
    // Focus outside the chain jumps to its first or last widget; otherwise it wraps, so with 3
    // widgets Tab from index 2 gives (2+1+3)%3 = 0 and Backtab from 0 gives 2.
    if (current < 0)
        target = next ? 0 : int(chain.size()) - 1;
    else
        target = (current + (next ? 1 : -1) + int(chain.size())) % int(chain.size());
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace tandril
