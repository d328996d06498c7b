#pragma once

#include "presentation/theme/app_theme.h"
#include "presentation/theme/icons.h"
#include "presentation/widgets/buttons.h"
#include "presentation/widgets/modal_overlay.h"

#include <QCoroTask>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tandril {

// An alert dialog over the window: a title (optionally after an icon), a content column and a row of actions
// aligned to the right.
class AppDialog : public ModalOverlay
{
    Q_OBJECT
public:
    AppDialog(QWidget *context, const QString &title, bool dismissible = true);

    void setTitleIcon(Icon icon, ColorRole role);
    QVBoxLayout *content() const { return m_content; }
    // Adds a paragraph in the dialog's content style.
    QLabel *addText(const QString &text);
    // Adds an action; the last filled one becomes the default that Enter presses.
    QPushButton *addAction(const QString &label, ButtonKind kind, std::function<void()> onClick);
    QPushButton *action(const QString &label) const;
    QString title() const { return m_title; }

private:
    QString m_title;
    QHBoxLayout *m_titleRow;
    QVBoxLayout *m_content;
    QHBoxLayout *m_actions;
};

// Asks a yes/no question: "Cancel" answers no, the confirming button (filled red) yes, dismissing no.
QCoro::Task<bool> confirmDestructive(QWidget *context, QString title, QString text, QString confirmLabel);

} // namespace tandril
