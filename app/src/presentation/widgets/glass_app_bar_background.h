#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tandril {

// A frosted-glass fill for a screen's top bar: the part of the backdrop widget under the bar, blurred with a
// Gaussian of sigma 24 and covered with the theme's translucent tint. The bar sits above the backdrop in the
// same parent; call backdropChanged() when what lies under it changes (it also follows scrolling and resizing).
class GlassAppBarBackground : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal blurSigma = 24.0;

    GlassAppBarBackground(QWidget *backdrop, QWidget *parent);

    // Schedules a fresh blur of what lies under the bar.
    void backdropChanged();
    QColor tint() const;
    bool hasBackdrop() const { return !m_blurred.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<QWidget> m_backdrop;
    QImage m_blurred;
    QTimer m_coalesce;
    bool m_refreshing = false;
};

} // namespace tandril
