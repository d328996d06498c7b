/*
 * Declares the sign-in form widget. submit is its one public action, and mode, busy state and
 * error text are exposed for reading. The auth and device services are held by value and share the
 * application's API client.
 */
#pragma once

#include "infrastructure/api/auth_api_service.h"
#include "infrastructure/api/device_api_service.h"
#include "presentation/app/app_services.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tandril {

class ProgressButton;
class TextField;

// The sign-in and create-account form: the only screen while nobody is signed in.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    // Decides the texts, which fields are visible and which auth call submit makes; starts as
    // signIn.
    enum class Mode
    {
        signIn,
        createAccount,
    };

    // onSignedIn is called once a submit has succeeded and everything has been stored.
    LoginScreen(AppServices services, std::function<void()> onSignedIn, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_errorText; }

    // The submit button's action; completes when the submit has finished.
    QCoro::Task<> submit();

private:
    void toggleMode();
    void showMode();
    void setBusy(bool busy);
    void setErrorText(const QString &text);
    bool validate();
    void openForgotPassword();
    void storeSignIn(const AuthTokens &tokens, const QString &email);
    void clearPreviousAccount();

    // Declared before m_auth and m_devices, which the constructor builds from its apiClient.
    AppServices m_services;
    std::function<void()> m_onSignedIn;
    AuthApiService m_auth;
    DeviceApiService m_devices;
    Mode m_mode = Mode::signIn;
    bool m_busy = false;
    QString m_errorText;

    QLabel *m_subtitle;
    TextField *m_displayName;
    TextField *m_email;
    TextField *m_password;
    QPushButton *m_forgot;
    QLabel *m_error;
    ProgressButton *m_submit;
    QPushButton *m_switchMode;
};

} // namespace tandril
