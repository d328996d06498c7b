#pragma once

#include <QWidget>

namespace tandril {

// The application's mark: a coral tile with a white clipboard.
class LogoTile : public QWidget
{
    Q_OBJECT
public:
    explicit LogoTile(int size = 64, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tandril
