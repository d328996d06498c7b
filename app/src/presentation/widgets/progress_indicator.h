#pragma once

#include <QWidget>

class QVariantAnimation;

namespace tandril {

// An indeterminate circular progress indicator in the primary colour, spinning while shown.
class ProgressIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressIndicator(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_spin;
};

} // namespace tandril
