#pragma once

#include <QWidget>

namespace tandril {

// What the window shows once the core is up, until the application root with its screens takes this place: the
// signed-in state start-up found.
class PlainRoot : public QWidget
{
    Q_OBJECT

public:
    explicit PlainRoot(bool isAuthenticated, QWidget *parent = nullptr);

    bool isAuthenticated() const { return m_isAuthenticated; }

private:
    bool m_isAuthenticated;
};

} // namespace tandril
