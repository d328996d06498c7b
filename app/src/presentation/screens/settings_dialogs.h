#pragma once

#include "infrastructure/api/auth_api_service.h"
#include "presentation/widgets/app_dialog.h"

#include <QCoroTask>

class QLabel;

namespace tandril {

class ApiClient;
class TextField;

// "Change Password": current, new and confirmation; closes accepted once the backend took the new password.
class ChangePasswordDialog : public AppDialog
{
    Q_OBJECT
public:
    ChangePasswordDialog(QWidget *context, ApiClient &client);

    QString errorText() const { return m_errorText; }
    QCoro::Task<> change();

private:
    void setErrorText(const QString &text);

    AuthApiService m_auth;
    TextField *m_current;
    TextField *m_new;
    TextField *m_confirm;
    QLabel *m_error;
    QString m_errorText;
    bool m_busy = false;
};

// "Confirm Deletion": the password that deletes the account; closes accepted once the account is gone.
class ConfirmDeletionDialog : public AppDialog
{
    Q_OBJECT
public:
    ConfirmDeletionDialog(QWidget *context, ApiClient &client);

    QString errorText() const { return m_errorText; }
    QCoro::Task<> deleteAccount();

private:
    void setErrorText(const QString &text);

    AuthApiService m_auth;
    TextField *m_password;
    QLabel *m_error;
    QString m_errorText;
    bool m_busy = false;
};

} // namespace tandril
