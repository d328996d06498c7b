/*
 * Implements the two password dialogs of the settings screen on a shared base. Each subclass
 * checks its fields, wraps its auth call in a std::function and hands it to send. send disables
 * the named action and awaits the call, then either closes the dialog as accepted or shows the
 * failure text and re-enables the action. The error line lives in the base, and each subclass adds
 * it to its own content.
 */
#include "presentation/screens/settings_dialogs.h"

#include "presentation/widgets/text_field.h"

#include <tandril/failure.h>

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tandril {

namespace {

// Starts hidden; setErrorText shows it once there is text.
QLabel *makeErrorLine(QWidget *parent)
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

// m_auth is initialised before m_error by declaration order. The error line is parented to the
// panel but is laid out only where a subclass adds it.
PasswordRequestDialog::PasswordRequestDialog(QWidget *context, const QString &title, ApiClient &client)
    : AppDialog(context, title), m_auth(client), m_error(makeErrorLine(panel()))
{}

void PasswordRequestDialog::setErrorText(const QString &text)
{
    m_errorText = text;
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    // The dialog is laid out again because showing or hiding the line changes its height.
    relayout();
}

QCoro::Task<> PasswordRequestDialog::send(QString actionLabel, std::function<QCoro::Task<>()> request)
{
    // A press while a request is running is dropped.
    if (m_busy)
        co_return;
    QPointer<PasswordRequestDialog> self(this);
    m_busy = true;
    // action finds the button by its label, so actionLabel must match the text given to addAction,
    // such as "Change".
    action(actionLabel)->setEnabled(false);
    try {
        co_await request();
        // On success the method returns without clearing busy or re-enabling the button, because
        // the dialog is closing.
        if (self)
            done(accepted);
        co_return;
    } catch (const std::exception &failure) {
        // If the dialog was deleted during the await, none of its members are touched.
        if (!self)
            co_return;
        setErrorText(failureText(failure));
    }
    // Reached only after a failure, so the user can correct the fields and press again.
    m_busy = false;
    action(actionLabel)->setEnabled(true);
}

ChangePasswordDialog::ChangePasswordDialog(QWidget *context, ApiClient &client)
    : PasswordRequestDialog(context, QStringLiteral("Change Password"), client)
{
    setObjectName(QStringLiteral("ChangePasswordDialog"));
    m_current = passwordField(QStringLiteral("Current password"), panel());
    m_new = passwordField(QStringLiteral("New password"), panel());
    m_confirm = passwordField(QStringLiteral("Confirm new password"), panel());
    for (QWidget *widget : {static_cast<QWidget *>(m_current),
                            static_cast<QWidget *>(m_new),
                            static_cast<QWidget *>(m_confirm),
                            static_cast<QWidget *>(errorLine())})
        content()->addWidget(widget);
    addAction(QStringLiteral("Cancel"), ButtonKind::text, [this] { done(rejected); });
    addAction(QStringLiteral("Change"), ButtonKind::accent, [this] { change(); });
}

QCoro::Task<> ChangePasswordDialog::change()
{
    const QString current = m_current->text();
    const QString newPassword = m_new->text();
    // The mismatch check comes before the length check. "abc" and "abd" give "Passwords do not
    // match", while "abc" twice gives "Min 8 characters".
    if (newPassword != m_confirm->text()) {
        setErrorText(QStringLiteral("Passwords do not match"));
        co_return;
    }
    if (newPassword.size() < 8) {
        setErrorText(QStringLiteral("Min 8 characters"));
        co_return;
    }
    // Named apart from the co_await: a temporary inside the awaited expression is not safe with this compiler.
    std::function<QCoro::Task<>()> request = [this, current, newPassword] {
        return auth().changePassword(current, newPassword);
    };
    co_await send(QStringLiteral("Change"), std::move(request));
}

ConfirmDeletionDialog::ConfirmDeletionDialog(QWidget *context, ApiClient &client)
    : PasswordRequestDialog(context, QStringLiteral("Confirm Deletion"), client)
{
    setObjectName(QStringLiteral("ConfirmDeletionDialog"));
    addText(QStringLiteral("Enter your password to permanently delete your account."));
    m_password = passwordField(QStringLiteral("Password"), panel());
    content()->addWidget(m_password);
    content()->addWidget(errorLine());
    addAction(QStringLiteral("Cancel"), ButtonKind::text, [this] { done(rejected); });
    addAction(QStringLiteral("Delete My Account"), ButtonKind::danger, [this] { deleteAccount(); });
}

QCoro::Task<> ConfirmDeletionDialog::deleteAccount()
{
    const QString password = m_password->text();
    // An empty password returns without sending and without showing an error.
    if (password.isEmpty())
        co_return;
    std::function<QCoro::Task<>()> request = [this, password] { return auth().deleteAccount(password); };
    co_await send(QStringLiteral("Delete My Account"), std::move(request));
}

} // namespace tandril
