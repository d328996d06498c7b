/*
 * With prevent-close on, close attempts are ignored and turned into closeRequested. setUpWindow
 * sizes, centres and shows the window.
 */
#include "presentation/main_window.h"

#include <QCloseEvent>
#include <QScreen>

namespace tandril {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_preventClose) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    Q_EMIT closeRequested();
}

void setUpWindow(MainWindow &window)
{
    window.setWindowTitle(QStringLiteral("Tandril"));
    window.setMinimumSize(640, 480);
    window.resize(900, 640);
    if (const QScreen *screen = window.screen()) {
        // Example: a 900 x 640 frame centred on a 1920 x 1040 area at the origin gets its top-left
        // at (510, 200).
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.setPreventClose(true);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace tandril
