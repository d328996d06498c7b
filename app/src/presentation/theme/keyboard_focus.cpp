/*
 * Records on each widget whether its latest focus came from Tab or Shift+Tab. An application-wide
 * event filter stores that flag as a dynamic property on every FocusIn, and hasKeyboardFocus
 * combines the flag with the widget's current focus. Until trackFocusReasons has run with a
 * QApplication present, no flag is set and hasKeyboardFocus returns false.
 */
#include "presentation/theme/keyboard_focus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

namespace tandril {

namespace {

const char *const keyboardFocusProperty = "tandrilKeyboardFocus";

class FocusReasonWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            watched->setProperty(keyboardFocusProperty,
                                 reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
        }
        // Returning false lets the focus event carry on to the widget; the filter only observes.
        return false;
    }
};

} // namespace

bool hasKeyboardFocus(const QWidget *widget)
{
    return widget->hasFocus() && widget->property(keyboardFocusProperty).toBool();
}

void trackFocusReasons()
{
    static FocusReasonWatcher *watcher = nullptr;
    // The static pointer makes later calls do nothing. A call made before the application exists
    // also does nothing, so it must be repeated once the application has been created.
    if (watcher || !qApp)
        return;
    watcher = new FocusReasonWatcher(qApp);
    qApp->installEventFilter(watcher);
}

} // namespace tandril
