/*
 * A two-stage password reset form. The first stage sends a code to the entered email; the second
 * submits the code with a new password and returns to sign-in. m_stage decides which action runs
 * from the main button and from Enter in any field, and showStage relabels, shows or hides the
 * widgets to match. Each action refuses to start while m_busy is set and validates input before
 * calling the API client. Each action also checks a QPointer after every await, because the screen
 * may be destroyed while the request is pending.
 */
#include "presentation/screens/forgot_password_screen.h"

#include "infrastructure/api/error_message.h"
#include "presentation/theme/palette.h"
#include "presentation/widgets/app_bar.h"
#include "presentation/widgets/buttons.h"
#include "presentation/widgets/form_column.h"
#include "presentation/widgets/page_stack.h"
#include "presentation/widgets/progress_button.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/text_field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tandril {

namespace {

QLabel *paragraph(const char *role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("role", QString::fromLatin1(role));
    label->setWordWrap(true);
    return label;
}

} // namespace

// services.apiClient is dereferenced here, so it must be set before the screen is built.
ForgotPasswordScreen::ForgotPasswordScreen(AppServices services, const QString &email, QWidget *parent)
    : QWidget(parent), m_auth(*services.apiClient)
{
    setObjectName(QStringLiteral("ForgotPasswordScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Reset password"), this);
    bar->addBackButton();
    // The back button leaves this page the same way a successful reset does: by popping the page
    // stack.
    connect(bar, &AppBar::backRequested, this, &ForgotPasswordScreen::returnToSignIn);
    outer->addWidget(bar);
    auto *form = new FormColumn(400, 32, this);
    outer->addWidget(form, 1);
    QVBoxLayout *column = form->column();

    m_heading = paragraph("title", this);
    m_explanation = paragraph("subtitle", this);
    column->addWidget(m_heading);
    column->addSpacing(8);
    column->addWidget(m_explanation);
    column->addSpacing(24);

    m_email = new TextField(QStringLiteral("Email"), TextField::Kind::email, this);
    // The email passed in is prefilled. It stays editable only during the first stage.
    m_email->setText(email);
    m_code = new TextField(QStringLiteral("6-digit code"), TextField::Kind::number, this);
    m_newPassword = new TextField(QStringLiteral("New password"), TextField::Kind::password, this);
    m_newPassword->addVisibilityToggle(QStringLiteral("Show password"), QStringLiteral("Hide password"));
    column->addWidget(m_email);
    column->addSpacing(12);
    column->addWidget(m_code);
    column->addSpacing(12);
    column->addWidget(m_newPassword);
    column->addSpacing(12);

    m_error = paragraph("error", this);
    m_error->setObjectName(QStringLiteral("errorText"));
    m_info = paragraph("info", this);
    m_info->setObjectName(QStringLiteral("infoText"));
    column->addWidget(m_error);
    column->addWidget(m_info);
    column->addSpacing(12);

    m_main = new ProgressButton(QStringLiteral("Send code"), accent::coral, this);
    column->addWidget(m_main);
    column->addSpacing(8);
    m_resend = makeButton(QStringLiteral("Resend code"), ButtonKind::text, this);
    auto *resendRow = new QHBoxLayout;
    resendRow->addStretch(1);
    resendRow->addWidget(m_resend);
    resendRow->addStretch(1);
    column->addLayout(resendRow);

    // Enter in any of the three fields and the main button all run the same stage-dependent
    // action. The returned task is not awaited.
    auto runMain = [this] { m_stage == Stage::sendCode ? sendCode() : reset(); };
    for (TextField *field : {m_email, m_code, m_newPassword})
        connect(field, &TextField::submitted, this, runMain);
    connect(m_main, &QPushButton::clicked, this, runMain);
    // Resend always calls sendCode, whatever the stage, but showStage makes it visible only in the
    // reset stage.
    connect(m_resend, &QPushButton::clicked, this, [this] { sendCode(); });
    // Both message lines start empty, which also hides them.
    setErrorText(QString());
    setInfoText(QString());
    showStage();
}

void ForgotPasswordScreen::showStage()
{
    const bool sending = m_stage == Stage::sendCode;
    m_heading->setText(sending ? QStringLiteral("Forgot your password?")
                               : QStringLiteral("Enter the code we emailed you"));
    m_explanation->setText(sending
                               ? QStringLiteral("Enter your account email and we'll send a reset code.")
                               : QStringLiteral("Check your inbox for a 6-digit code, then choose a new password."));
    // In the reset stage the email is locked, so reset() reads the same address the code was sent
    // to.
    m_email->setEnabled(sending);
    m_code->setVisible(!sending);
    m_newPassword->setVisible(!sending);
    m_resend->setVisible(!sending);
    m_main->setText(sending ? QStringLiteral("Send code") : QStringLiteral("Reset password"));
    if (!sending)
        m_code->setFocus(Qt::OtherFocusReason);
}

void ForgotPasswordScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_main->setBusy(busy);
    // Only the resend button is disabled outright. The main button shows its busy state, and
    // m_busy makes both actions drop any press while a request is pending.
    m_resend->setEnabled(!busy);
}

void ForgotPasswordScreen::setErrorText(const QString &text)
{
    m_errorText = text;
    m_error->setText(text);
    // Empty text hides the label, so it takes no space in the column.
    m_error->setVisible(!text.isEmpty());
}

void ForgotPasswordScreen::setInfoText(const QString &text)
{
    m_infoText = text;
    m_info->setText(text);
    m_info->setVisible(!text.isEmpty());
}

void ForgotPasswordScreen::returnToSignIn()
{
    // Does nothing when the screen is not inside a page stack.
    if (PageStack *stack = PageStack::of(this))
        stack->pop();
}

QCoro::Task<> ForgotPasswordScreen::sendCode()
{
    // A press while a request is pending is dropped, not queued.
    if (m_busy)
        co_return;
    const QString email = m_email->text().trimmed();
    // The only check is for an '@': "a@b" passes, "ab" fails.
    if (!email.contains(QLatin1Char('@'))) {
        setErrorText(QStringLiteral("Enter a valid email"));
        co_return;
    }
    // Guards the awaits below, so nothing on a destroyed screen is touched after the request
    // returns.
    QPointer<ForgotPasswordScreen> self(this);
    setBusy(true);
    setErrorText(QString());
    // Clears an earlier "code on its way" message before a resend.
    setInfoText(QString());
    try {
        co_await m_auth.forgotPassword(email);
        if (!self)
            co_return;
        // A resend from the reset stage lands here too: the stage stays reset and showStage moves
        // focus back to the code field.
        m_stage = Stage::reset;
        showStage();
        setInfoText(QStringLiteral("If that email has an account, a 6-digit code is on its way. "
                                   "Enter it below within 15 minutes."));
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // The stage stays as it was, so the user can correct the input and retry.
        setErrorText(errorMessageFor(failure));
    }
    // Reached after success or failure while the screen still exists.
    setBusy(false);
}

QCoro::Task<> ForgotPasswordScreen::reset()
{
    if (m_busy)
        co_return;
    const QString code = m_code->text().trimmed();
    // Trimmed codes shorter than 4 characters, such as "123", are rejected before any request is
    // made.
    if (code.size() < 4) {
        setErrorText(QStringLiteral("Enter the code from your email"));
        co_return;
    }
    // The password is not trimmed, so surrounding spaces count toward the 8-character minimum.
    const QString newPassword = m_newPassword->text();
    if (newPassword.size() < 8) {
        setErrorText(QStringLiteral("New password must be at least 8 characters"));
        co_return;
    }
    QPointer<ForgotPasswordScreen> self(this);
    setBusy(true);
    // The info line is left alone, so the "code on its way" message stays visible during the
    // attempt.
    setErrorText(QString());
    try {
        const QString email = m_email->text().trimmed();
        co_await m_auth.resetPassword(email, code, newPassword);
        if (!self)
            co_return;
        // The window is read before leaving the page, so the snack bar has somewhere to appear
        // once this screen is gone from it.
        QWidget *window = this->window();
        returnToSignIn();
        SnackBar::show(window, QStringLiteral("Password reset. Please sign in with your new password."));
        // Success ends here without clearing busy, since the page has already been left.
        co_return;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        setErrorText(errorMessageFor(failure));
    }
    if (self)
        setBusy(false);
}

} // namespace tandril
