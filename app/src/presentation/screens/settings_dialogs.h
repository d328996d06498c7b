#pragma once

#include "infrastructure/api/auth_api_service.h"
#include "presentation/widgets/app_dialog.h"

#include <QCoroTask>

#include <functional>

class QLabel;

namespace tandril {

class ApiClient;
class TextField;

// A dialog that sends one password request: its error line, and the busy state that keeps a second press from
// sending the request twice.
class PasswordRequestDialog : public AppDialog
{
    Q_OBJECT
public:
    PasswordRequestDialog(QWidget *context, const QString &title, ApiClient &client);

    QString errorText() const { return m_errorText; }

protected:
    QLabel *errorLine() const { return m_error; }
    AuthApiService &auth() { return m_auth; }
    void setErrorText(const QString &text);
    // Sends the request with the action button disabled; closes accepted once it succeeded, shows its failure
    // otherwise.
    QCoro::Task<> send(QString actionLabel, std::function<QCoro::Task<>()> request);

private:
    AuthApiService m_auth;
    QLabel *m_error;
    QString m_errorText;
    bool m_busy = false;
};

// "Change Password": current, new and confirmation; closes accepted once the backend took the new password.
class ChangePasswordDialog : public PasswordRequestDialog
{
    Q_OBJECT
public:
    ChangePasswordDialog(QWidget *context, ApiClient &client);

    QCoro::Task<> change();

private:
    TextField *m_current;
    TextField *m_new;
    TextField *m_confirm;
};

// "Confirm Deletion": the password that deletes the account; closes accepted once the account is gone.
class ConfirmDeletionDialog : public PasswordRequestDialog
{
    Q_OBJECT
public:
    ConfirmDeletionDialog(QWidget *context, ApiClient &client);

    QCoro::Task<> deleteAccount();

private:
    TextField *m_password;
};

} // namespace tandril
