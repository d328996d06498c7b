#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace tandril {

class IconButton;

// The top bar of a screen: transparent, an optional back arrow, the title in the on-surface colour and
// trailing actions.
class AppBar : public QWidget
{
    Q_OBJECT
public:
    explicit AppBar(const QString &title, QWidget *parent = nullptr);

    // Adds the back arrow; it emits backRequested.
    IconButton *addBackButton();
    void addAction(QWidget *action);
    QString title() const;

Q_SIGNALS:
    void backRequested();

private:
    QHBoxLayout *m_row;
    QLabel *m_title;
};

} // namespace tandril
