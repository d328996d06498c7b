/*
 * A centred, modal panel built on ModalOverlay, laid out top to bottom as a title row, a
 * stretching content column and an action row aligned right. confirmDestructive shows a Cancel and
 * confirm pair and suspends until the overlay returns a result.
 */
#include "presentation/widgets/app_dialog.h"

#include "presentation/widgets/icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tandril {

AppDialog::AppDialog(QWidget *context, const QString &title, bool dismissible)
    : ModalOverlay(context, dismissible, Placement::centre), m_title(title)
{
    // The object name is the title text.
    setObjectName(title);
    auto *column = new QVBoxLayout(panel());
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);

    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(10);
    auto *titleLabel = new QLabel(title, panel());
    // Titles and texts carry names and messages from elsewhere (a team's name, the backend's words): never markup.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setProperty("role", QStringLiteral("dialogTitle"));
    titleLabel->setWordWrap(true);
    m_titleRow->addWidget(titleLabel, 1);
    column->addLayout(m_titleRow);
    column->addSpacing(14);

    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    column->addLayout(m_content, 1);
    column->addSpacing(22);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    // The leading stretch keeps the buttons on the right, in the order they are added.
    m_actions->addStretch(1);
    column->addLayout(m_actions);
}

void AppDialog::setTitleIcon(Icon icon, ColorRole role)
{
    // The icon is inserted at index 0, before the title label.
    m_titleRow->insertWidget(0, new IconView(icon, role, 26, panel()));
}

QLabel *AppDialog::addText(const QString &text)
{
    auto *label = new QLabel(text, panel());
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", QStringLiteral("dialogContent"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_content->addWidget(label);
    return label;
}

QPushButton *AppDialog::addAction(const QString &label, ButtonKind kind, std::function<void()> onClick)
{
    auto *button = makeButton(label, kind, panel());
    m_actions->addWidget(button);
    // Using the dialog as the connection context drops the handler once the dialog is destroyed.
    connect(button, &QPushButton::clicked, this, std::move(onClick));
    // Text-style actions are never made the default button; every other kind is passed to
    // setDefaultButton.
    if (kind != ButtonKind::text)
        setDefaultButton(button);
    return button;
}

QPushButton *AppDialog::action(const QString &label) const
{
    // The button is found by its object name, so this returns a button only when that name matches
    // the label; otherwise it returns null.
    return panel()->findChild<QPushButton *>(label);
}

QCoro::Task<bool> confirmDestructive(QWidget *context, QString title, QString text, QString confirmLabel)
{
    // The lambdas capture the raw pointer held here, and the dialog is shown before the coroutine
    // suspends.
    QPointer<AppDialog> dialog = new AppDialog(context, title);
    dialog->addText(text);
    dialog->addAction(
        QStringLiteral("Cancel"), ButtonKind::text, [d = dialog.data()] { d->done(ModalOverlay::rejected); });
    dialog->addAction(confirmLabel, ButtonKind::danger, [d = dialog.data()] { d->done(ModalOverlay::accepted); });
    dialog->open();
    const int answer = co_await dialog->result();
    // Only the accepted result counts as confirmation; rejection and any other code return false.
    co_return answer == ModalOverlay::accepted;
}

} // namespace tandril
