#pragma once

#include <QColor>
#include <QPushButton>

class QVariantAnimation;

namespace tandril {

// The full-width button that submits a form: a coloured fill with corner radius 10 and a semi-bold label that a
// white spinner replaces while the form is busy (the button is then disabled).
class ProgressButton : public QPushButton
{
    Q_OBJECT
public:
    ProgressButton(const QString &text, QColor fill, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    bool m_busy = false;
    QVariantAnimation *m_spin;
};

// Paints an indeterminate progress arc at the given phase (0..1).
void paintSpinner(QPainter &painter, const QRectF &rect, const QColor &color, qreal strokeWidth, qreal phase);

} // namespace tandril
