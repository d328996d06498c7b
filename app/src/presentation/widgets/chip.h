#pragma once

#include <QAbstractButton>

namespace tandril {

// A stadium-shaped filter chip: glass fill with a hairline border, the primary tint when selected, no check mark.
class Chip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit Chip(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tandril
