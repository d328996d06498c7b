#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <QAbstractButton>

namespace tandril {

template <typename T>
class SharedResult;

// A modal layer inside the window: a scrim over everything and a panel on top, either centred (dialogs) or
// along the bottom edge (bottom sheets). It keeps the keyboard inside the panel, closes on Escape or a click on
// the scrim when dismissible, presses the default button on Enter, and finishes once with a result.
class ModalOverlay : public QWidget
{
    Q_OBJECT
public:
    enum class Placement
    {
        centre,
        bottom,
    };
    static constexpr int rejected = 0;
    static constexpr int accepted = 1;
    // Closed without the user answering: the overlay went away with its window or its face of the application.
    static constexpr int abandoned = -1;

    ModalOverlay(QWidget *context, bool dismissible, Placement placement);
    ~ModalOverlay() override;

    QWidget *panel() const { return m_panel; }
    bool isDismissible() const { return m_dismissible; }
    void setDefaultButton(QAbstractButton *button) { m_default = button; }

    // Shows the overlay over the context's window and moves the focus into the panel.
    void open();
    // Closes with a result (the first call only) and deletes the overlay later.
    void done(int result);
    bool isFinished() const;

    // Completes when the overlay has closed, with its result.
    QCoro::Task<int> result();

    // The overlays currently open over a window, topmost last.
    static QList<ModalOverlay *> openOverlays(QWidget *window);

Q_SIGNALS:
    void finished(int result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // Where the panel goes inside the overlay.
    virtual QRect panelGeometry() const;
    void relayout();

private:
    QList<QWidget *> focusChain() const;

    QWidget *m_panel;
    bool m_dismissible;
    Placement m_placement;
    QPointer<QAbstractButton> m_default;
    QPointer<QWidget> m_previousFocus;
    std::shared_ptr<SharedResult<int>> m_result;
};

} // namespace tandril
