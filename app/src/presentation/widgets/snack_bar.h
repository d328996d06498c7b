#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QTimer;

namespace tandril {

// A floating message at the bottom of the window: surface background, corner radius 12, 13-pixel text and an
// optional action in the primary colour. It closes itself after its duration; a new one replaces the old.
class SnackBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{4000};

    // Shows text over the window of context for the given duration.
    static SnackBar *show(QWidget *context,
                          const QString &text,
                          std::chrono::milliseconds duration = defaultDuration,
                          const QString &actionLabel = {},
                          std::function<void()> onAction = {});
    // The snack bar showing over a window, or null.
    static SnackBar *current(QWidget *window);

    QString text() const;
    std::chrono::milliseconds duration() const { return m_duration; }
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackBar(QWidget *window, const QString &text, std::chrono::milliseconds duration);
    void place();

    QLabel *m_label;
    QTimer *m_timer;
    std::chrono::milliseconds m_duration;
};

} // namespace tandril
