#include "presentation/screens/settings_dialogs.h"

#include "presentation/widgets/text_field.h"

#include <tandril/failure.h>

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tandril {

namespace {

QLabel *errorLine(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("errorText"));
    label->setProperty("role", QStringLiteral("error"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

TextField *passwordField(const QString &label, QWidget *parent)
{
    auto *field = new TextField(label, TextField::Kind::password, parent);
    field->setMinimumWidth(340);
    return field;
}

// A failure as its own text: what the HTTP client says, not the backend's message.
QString failureText(const std::exception &failure)
{
    if (const auto *own = dynamic_cast<const Failure *>(&failure))
        return own->text();
    return QString::fromUtf8(failure.what());
}

} // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget *context, ApiClient &client)
    : AppDialog(context, QStringLiteral("Change Password")), m_auth(client)
{
    setObjectName(QStringLiteral("ChangePasswordDialog"));
    m_current = passwordField(QStringLiteral("Current password"), panel());
    m_new = passwordField(QStringLiteral("New password"), panel());
    m_confirm = passwordField(QStringLiteral("Confirm new password"), panel());
    m_error = errorLine(panel());
    for (QWidget *widget : {static_cast<QWidget *>(m_current),
                            static_cast<QWidget *>(m_new),
                            static_cast<QWidget *>(m_confirm),
                            static_cast<QWidget *>(m_error)})
        content()->addWidget(widget);
    addAction(QStringLiteral("Cancel"), ButtonKind::text, [this] { done(rejected); });
    addAction(QStringLiteral("Change"), ButtonKind::accent, [this] { change(); });
}

void ChangePasswordDialog::setErrorText(const QString &text)
{
    m_errorText = text;
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    relayout();
}

QCoro::Task<> ChangePasswordDialog::change()
{
    if (m_busy)
        co_return;
    const QString newPassword = m_new->text();
    if (newPassword != m_confirm->text()) {
        setErrorText(QStringLiteral("Passwords do not match"));
        co_return;
    }
    if (newPassword.size() < 8) {
        setErrorText(QStringLiteral("Min 8 characters"));
        co_return;
    }
    QPointer<ChangePasswordDialog> self(this);
    m_busy = true;
    action(QStringLiteral("Change"))->setEnabled(false);
    try {
        co_await m_auth.changePassword(m_current->text(), newPassword);
        if (self)
            done(accepted);
        co_return;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        setErrorText(failureText(failure));
    }
    m_busy = false;
    action(QStringLiteral("Change"))->setEnabled(true);
}

ConfirmDeletionDialog::ConfirmDeletionDialog(QWidget *context, ApiClient &client)
    : AppDialog(context, QStringLiteral("Confirm Deletion")), m_auth(client)
{
    setObjectName(QStringLiteral("ConfirmDeletionDialog"));
    addText(QStringLiteral("Enter your password to permanently delete your account."));
    m_password = passwordField(QStringLiteral("Password"), panel());
    m_error = errorLine(panel());
    content()->addWidget(m_password);
    content()->addWidget(m_error);
    addAction(QStringLiteral("Cancel"), ButtonKind::text, [this] { done(rejected); });
    addAction(QStringLiteral("Delete My Account"), ButtonKind::danger, [this] { deleteAccount(); });
}

void ConfirmDeletionDialog::setErrorText(const QString &text)
{
    m_errorText = text;
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    relayout();
}

QCoro::Task<> ConfirmDeletionDialog::deleteAccount()
{
    const QString password = m_password->text();
    if (m_busy || password.isEmpty())
        co_return;
    QPointer<ConfirmDeletionDialog> self(this);
    m_busy = true;
    action(QStringLiteral("Delete My Account"))->setEnabled(false);
    try {
        co_await m_auth.deleteAccount(password);
        if (self)
            done(accepted);
        co_return;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        setErrorText(failureText(failure));
    }
    m_busy = false;
    action(QStringLiteral("Delete My Account"))->setEnabled(true);
}

} // namespace tandril
