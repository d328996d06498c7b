/*
 * Runs the sign-in and create-account form. One set of fields switches between the two modes and
 * is checked locally before the auth service is called. A successful submit stores the returned
 * tokens and e-mail, tries to register the device, writes the socket URL, token and device id,
 * wipes what a previous account left and finally calls the signed-in callback. A failure at any
 * awaited step lands in the error line and makes the form usable again. A second submit while one
 * is running is ignored through the busy flag.
 */
#include "presentation/screens/login_screen.h"

#include "infrastructure/api/error_message.h"
#include "infrastructure/settings/settings_store.h"
#include "presentation/screens/forgot_password_screen.h"
#include "presentation/theme/palette.h"
#include "presentation/widgets/buttons.h"
#include "presentation/widgets/form_column.h"
#include "presentation/widgets/logo_tile.h"
#include "presentation/widgets/page_stack.h"
#include "presentation/widgets/progress_button.h"
#include "presentation/widgets/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tandril {

namespace {

// Settings keys are written as ASCII literals; this turns one into the QString the settings store
// takes.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A centred, word-wrapped label tagged with a "role" dynamic property that names its text style.
QLabel *centredLabel(const QString &text, const char *role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", QString::fromLatin1(role));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// m_auth and m_devices are built from m_services.apiClient. This works because m_services is
// declared before them and so is initialised first; apiClient must not be null.
LoginScreen::LoginScreen(AppServices services, std::function<void()> onSignedIn, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_onSignedIn(std::move(onSignedIn)),
      m_auth(*m_services.apiClient), m_devices(*m_services.apiClient)
{
    setObjectName(QStringLiteral("LoginScreen"));
    auto *form = new FormColumn(400, 32, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(form);
    QVBoxLayout *column = form->column();

    auto *logoRow = new QHBoxLayout;
    logoRow->addStretch(1);
    logoRow->addWidget(new LogoTile(64, this));
    logoRow->addStretch(1);
    column->addLayout(logoRow);
    column->addSpacing(18);
    column->addWidget(centredLabel(QStringLiteral("Tandril"), "headline", this));
    column->addSpacing(6);
    m_subtitle = centredLabel(QString(), "subtitle", this);
    column->addWidget(m_subtitle);
    column->addSpacing(30);

    m_displayName = new TextField(QStringLiteral("Display name"), TextField::Kind::plain, this);
    m_email = new TextField(QStringLiteral("Email"), TextField::Kind::email, this);
    m_password = new TextField(QStringLiteral("Password"), TextField::Kind::password, this);
    m_password->addVisibilityToggle(QStringLiteral("Show password"), QStringLiteral("Hide password"));
    column->addWidget(m_displayName);
    column->addSpacing(12);
    column->addWidget(m_email);
    column->addSpacing(12);
    column->addWidget(m_password);

    m_forgot = makeButton(QStringLiteral("Forgot password?"), ButtonKind::text, this);
    auto *forgotRow = new QHBoxLayout;
    forgotRow->addStretch(1);
    forgotRow->addWidget(m_forgot);
    column->addSpacing(4);
    column->addLayout(forgotRow);

    // Hidden until setErrorText receives non-empty text.
    m_error = centredLabel(QString(), "error", this);
    m_error->setObjectName(QStringLiteral("errorText"));
    m_error->hide();
    column->addSpacing(8);
    column->addWidget(m_error);
    column->addSpacing(12);

    m_submit = new ProgressButton(QStringLiteral("Sign in"), accent::coral, this);
    column->addWidget(m_submit);
    column->addSpacing(12);
    m_switchMode = makeButton(QString(), ButtonKind::text, this);
    m_switchMode->setObjectName(QStringLiteral("switchMode"));
    auto *switchRow = new QHBoxLayout;
    switchRow->addStretch(1);
    switchRow->addWidget(m_switchMode);
    switchRow->addStretch(1);
    column->addLayout(switchRow);

    // Enter in any of the three fields submits, the same as the button; the returned task is not
    // awaited.
    for (TextField *field : {m_displayName, m_email, m_password})
        connect(field, &TextField::submitted, this, [this] { submit(); });
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_forgot, &QPushButton::clicked, this, &LoginScreen::openForgotPassword);
    connect(m_switchMode, &QPushButton::clicked, this, &LoginScreen::toggleMode);
    // Fills every text that depends on the mode; the labels built above for those start empty or
    // hold the sign-in defaults.
    showMode();
}

void LoginScreen::showMode()
{
    // Called after every mode change. Create-account shows the display name field and hides the
    // forgot link.
    const bool signIn = m_mode == Mode::signIn;
    m_subtitle->setText(signIn ? QStringLiteral("Sign in to continue") : QStringLiteral("Create your account"));
    m_displayName->setVisible(!signIn);
    m_forgot->setVisible(signIn);
    m_submit->setText(signIn ? QStringLiteral("Sign in") : QStringLiteral("Create account"));
    m_switchMode->setText(signIn ? QStringLiteral("No account? Create one")
                                 : QStringLiteral("Already have an account? Sign in"));
    // The display name is created before the e-mail so Tab follows the order on screen.
    setTabOrder(m_displayName, m_email);
}

void LoginScreen::toggleMode()
{
    // Switching clears the form error and the display name's error, so a "Required" from
    // create-account does not linger on a hidden field; e-mail and password errors stay.
    m_mode = m_mode == Mode::signIn ? Mode::createAccount : Mode::signIn;
    setErrorText(QString());
    m_displayName->setError(QString());
    showMode();
}

void LoginScreen::setBusy(bool busy)
{
    // m_busy is what submit checks to refuse a second run; while busy, the forgot link is disabled
    // as well.
    m_busy = busy;
    m_submit->setBusy(busy);
    m_forgot->setEnabled(!busy);
}

void LoginScreen::setErrorText(const QString &text)
{
    m_errorText = text;
    m_error->setText(text);
    // Empty text hides the line.
    m_error->setVisible(!text.isEmpty());
}

bool LoginScreen::validate()
{
    // Every check runs instead of stopping at the first failure, so each field shows its own error
    // at once. An e-mail of "a" with a 7-character password marks both fields and returns false,
    // and fields that pass get their old error cleared.
    bool valid = true;
    auto check = [&valid](TextField *field, bool ok, const char *message) {
        field->setError(ok ? QString() : QString::fromLatin1(message));
        valid = valid && ok;
    };
    // The display name is required only when creating an account.
    if (m_mode == Mode::createAccount)
        check(m_displayName, !m_displayName->text().trimmed().isEmpty(), "Required");
    // The only e-mail check is that an '@' is present.
    check(m_email, m_email->text().contains(QLatin1Char('@')), "Enter a valid email");
    // QString::size counts UTF-16 code units.
    check(m_password, m_password->text().size() >= 8, "Min 8 characters");
    return valid;
}

void LoginScreen::openForgotPassword()
{
    // Does nothing when PageStack::of returns null. The forgot-password screen opens with the
    // trimmed e-mail already filled in.
    if (PageStack *stack = PageStack::of(this))
        stack->push(new ForgotPasswordScreen(m_services, m_email->text().trimmed()));
}

QCoro::Task<> LoginScreen::submit()
{
    // Invalid input leaves the field errors showing and returns without touching the busy state or
    // the error line.
    if (m_busy || !validate())
        co_return;
    // The screen can be deleted while a request is awaited. self becomes null then, and each
    // resumption checks it before using any member.
    QPointer<LoginScreen> self(this);
    setBusy(true);
    setErrorText(QString());
    SettingsStore &settings = *m_services.settings;
    try {
        // An empty stored device id is sent to login and register as no id at all (nullopt).
        const QString deviceId = settings.value(key("mw_device_id"));
        const QString email = m_email->text().trimmed();
        const QString password = m_password->text();
        const std::optional<QString> sentDeviceId = deviceId.isEmpty() ? std::nullopt : std::optional(deviceId);
        // Two statements: g++ 12 miscompiles co_await inside a conditional expression.
        AuthTokens tokens;
        if (m_mode == Mode::signIn)
            tokens = co_await m_auth.login(email, password, sentDeviceId);
        else
            tokens = co_await m_auth.registerAccount(email, password, sentDeviceId);
        if (!self)
            co_return;
        // The mw_ tokens are written as soon as the auth call returns, before device registration
        // is attempted.
        storeSignIn(tokens, email);
        try {
            co_await m_devices.registerDevice(deviceId);
        } catch (const std::exception &) {
            // Registration is retried at the next sign-in; it must not stop this one.
        }
        if (!self)
            co_return;
        // These three keys are written only after both awaits returned with the screen still
        // alive; a failed auth call leaves them untouched.
        settings.set(key("backend_ws_url"), m_services.websocketUrl);
        settings.set(key("access_token"), tokens.accessToken);
        settings.set(key("auth_device_id"), deviceId);
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        setErrorText(errorMessageFor(failure));
        setBusy(false);
        co_return;
    }
    // Reached only on success. The previous account's local data is wiped after the new tokens are
    // stored; clearPreviousAccount touches none of the mw_ keys.
    clearPreviousAccount();
    m_onSignedIn();
    // m_onSignedIn runs code outside this class, so self is checked again before busy is reset.
    if (self)
        setBusy(false);
}

// Writes the four mw_ keys; a throw from the store propagates to the catch in submit.
void LoginScreen::storeSignIn(const AuthTokens &tokens, const QString &email)
{
    SettingsStore &settings = *m_services.settings;
    settings.set(key("mw_access_token"), tokens.accessToken);
    settings.set(key("mw_refresh_token"), tokens.refreshToken);
    settings.set(key("mw_user_id"), tokens.userId);
    settings.set(key("mw_email"), email);
}

void LoginScreen::clearPreviousAccount()
{
    // The wipe callback is optional in AppServices. The group and team-name keys are set to empty
    // strings, not removed.
    try {
        if (m_services.wipeLocalHistory)
            m_services.wipeLocalHistory();
        SettingsStore &settings = *m_services.settings;
        settings.set(key("active_group_id"), QString());
        settings.set(key("active_group_ids"), QString());
        settings.set(key("team_name_cache"), QString());
    } catch (const std::exception &) {
        // What the previous account left stays; the sign-in goes on.
    }
}

} // namespace tandril
