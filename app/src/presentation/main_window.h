#pragma once

#include <QMainWindow>

namespace tandril {

// The application's one window. With prevent-close on, the close button does not close it: it raises
// closeRequested for whoever owns the application's reactions (hiding to the tray, or quitting).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);

    void setPreventClose(bool on) { m_preventClose = on; }
    bool preventClose() const { return m_preventClose; }

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_preventClose = false;
};

// The window set-up of start-up, in its order: title "Tandril", minimum 640 x 480, size 900 x 640, centred on its
// screen, prevent-close on, shown and focused.
void setUpWindow(MainWindow &window);

} // namespace tandril
