#pragma once

#include "infrastructure/api/auth_api_service.h"
#include "presentation/app/app_services.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tandril {

class ProgressButton;
class TextField;

// Sets a new password with a code the backend e-mails: first ask for the code, then enter it with the new
// password. Opened over the sign-in screen with the e-mail typed there.
class ForgotPasswordScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Stage
    {
        sendCode,
        reset,
    };

    ForgotPasswordScreen(AppServices services, const QString &email, QWidget *parent = nullptr);

    Stage stage() const { return m_stage; }
    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    QString infoText() const { return m_infoText; }

    QCoro::Task<> sendCode();
    QCoro::Task<> reset();

private:
    void showStage();
    void setBusy(bool busy);
    void setErrorText(const QString &text);
    void setInfoText(const QString &text);
    void returnToSignIn();

    AuthApiService m_auth;
    Stage m_stage = Stage::sendCode;
    bool m_busy = false;
    QString m_errorText;
    QString m_infoText;

    QLabel *m_heading;
    QLabel *m_explanation;
    TextField *m_email;
    TextField *m_code;
    TextField *m_newPassword;
    QLabel *m_error;
    QLabel *m_info;
    ProgressButton *m_main;
    QPushButton *m_resend;
};

} // namespace tandril
