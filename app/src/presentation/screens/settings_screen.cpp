/*
 * Builds the settings tab as one scrolling glass card of list tiles. Account, device and version
 * details are read once from the settings store, and the other tiles open dialogs or
 * confirmations. Changing the password and deleting the account run through the dialogs of
 * settings_dialogs. Revoking other sessions calls the auth service directly, while signing out and
 * the last step of deletion go through signOutOfAccount. That free function signs out locally in a
 * fixed order: sync off, socket credentials cleared, backend logout, stored tokens cleared, then
 * the signed-out callback.
 */
#include "presentation/screens/settings_screen.h"

#include "infrastructure/api/auth_api_service.h"
#include "infrastructure/settings/settings_store.h"
#include "presentation/app/router.h"
#include "presentation/screens/settings_dialogs.h"
#include "presentation/widgets/app_bar.h"
#include "presentation/widgets/app_dialog.h"
#include "presentation/widgets/buttons.h"
#include "presentation/widgets/first_launch_dialog.h"
#include "presentation/widgets/glass_card.h"
#include "presentation/widgets/list_tile.h"
#include "presentation/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tandril {

namespace {

// A 9-pixel row holding a 1-pixel line at y 4, inset 16 pixels on each side, in the theme's
// divider colour.
class ListDivider : public QWidget
{
public:
    explicit ListDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(16, 4, width() - 32, 1), AppTheme::current().divider);
    }
};

// Sets the key to an empty string, which readSetting treats as absent.
void clearQuietly(SettingsStore &settings, const char *key)
{
    try {
        settings.set(QString::fromLatin1(key), QString());
    } catch (const std::exception &) {
        // Each key is cleared on its own; one failing does not keep the others.
    }
}

} // namespace

SettingsScreen::SettingsScreen(AppServices services, std::function<void()> onSignedOut, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_onSignedOut(std::move(onSignedOut))
{
    setObjectName(QStringLiteral("SettingsScreen"));
    // Runs before buildList because the tiles take their texts from m_email, m_deviceId and
    // m_version once; later changes to the settings do not reach them.
    loadAccountInformation();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Settings"), this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(buildList());
    outer->addWidget(scroll, 1);
}

std::optional<QString> SettingsScreen::readSetting(const char *key) const
{
    try {
        // A missing key, an empty value and a store that throws all give nullopt.
        const auto value = m_services.settings->get(QString::fromLatin1(key));
        if (value && !value->isEmpty())
            return value;
    } catch (const std::exception &) {
        // Shown as still loading.
    }
    return std::nullopt;
}

void SettingsScreen::loadAccountInformation()
{
    m_email = readSetting("mw_email");
    m_deviceId = readSetting("mw_device_id");
    // For a packageVersion of "1.4.0" and a buildNumber of "12" the version reads "1.4.0+12". With
    // no package version, m_version stays empty and About shows only the name.
    if (!m_services.packageVersion.isEmpty())
        m_version = m_services.packageVersion + QLatin1Char('+') + m_services.buildNumber;
}

QWidget *SettingsScreen::buildList()
{
    // The widget has no parent here; QScrollArea::setWidget in the constructor takes ownership of
    // it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("scrollContent"));
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(12, 4, 12, 24);
    auto *card = new GlassCard(content);
    card->setMaximumWidth(680);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    // Stretches of 1, 100 and 1 give the card almost the whole width, and its 680-pixel maximum
    // keeps it centred in wider windows.
    centring->addStretch(1);
    auto *vertical = new QVBoxLayout;
    vertical->setContentsMargins(GlassCard::margin);
    vertical->addWidget(card);
    vertical->addStretch(1);
    centring->addLayout(vertical, 100);
    centring->addStretch(1);

    // Every tile gets an object name, and row() looks tiles up by that name.
    auto addTile = [&](Icon icon, const QString &name, const QString &title, const QString &subtitle) {
        auto *tile = new ListTile(icon, title, subtitle, card);
        tile->setObjectName(name);
        column->addWidget(tile);
        return tile;
    };

    // Without a stored e-mail the title reads "Loading..." and is never refreshed.
    auto *account = addTile(Icon::account,
                            QStringLiteral("account"),
                            m_email.value_or(QStringLiteral("Loading...")),
                            QStringLiteral("Account"));
    account->setInteractive(false);

    auto *password =
        addTile(Icon::lock, QStringLiteral("password"), QStringLiteral("Password"), QStringLiteral("••••••••"));
    auto *change = makeButton(QStringLiteral("Change"), ButtonKind::text, password);
    password->setTrailing(change);
    // The password tile itself is not clickable; it acts only through its Change button.
    password->setInteractive(false);
    connect(change, &QPushButton::clicked, this, [this] { changePassword(); });

    auto *others = addTile(Icon::devicesOther,
                           QStringLiteral("signOutOthers"),
                           QStringLiteral("Sign Out All Other Devices"),
                           QStringLiteral("Revokes sessions on all other devices"));
    connect(others, &ListTile::clicked, this, [this] { signOutOtherDevices(); });

    column->addWidget(new ListDivider(card));

    auto *sync = addTile(Icon::sync, QStringLiteral("sync"), QStringLiteral("Sync"), QString());
    sync->setChevron();
    // When Router::of finds no router the tile does nothing; otherwise it opens the Sync tab's
    // path.
    connect(sync, &ListTile::clicked, this, [this] {
        if (Router *router = Router::of(this))
            router->go(QStringLiteral("/teams"));
    });

    auto *device = addTile(Icon::devices,
                           QStringLiteral("deviceId"),
                           QStringLiteral("Device ID"),
                           m_deviceId.value_or(QStringLiteral("(loading...)")));
    device->setInteractive(false);

    auto *guide = addTile(Icon::help, QStringLiteral("howItWorks"), QStringLiteral("How Tandril works"), QString());
    guide->setChevron();
    connect(guide, &ListTile::clicked, this, [this] { showHowItWorksDialog(this); });

    auto *about = addTile(Icon::info,
                          QStringLiteral("about"),
                          QStringLiteral("About"),
                          m_version.isEmpty() ? QStringLiteral("Tandril") : QStringLiteral("Tandril v") + m_version);
    about->setInteractive(false);

    column->addWidget(new ListDivider(card));

    auto *remove = addTile(Icon::deleteForever,
                           QStringLiteral("deleteAccount"),
                           QStringLiteral("Delete Account"),
                           QStringLiteral("Permanently delete your account and all data"));
    // The last two tiles are styled as dangerous, and both ask for confirmation first.
    remove->setDanger(true);
    connect(remove, &ListTile::clicked, this, [this] { deleteAccount(); });

    auto *signOut = addTile(Icon::logout, QStringLiteral("signOut"), QStringLiteral("Sign Out"), QString());
    signOut->setDanger(true);
    connect(signOut, &ListTile::clicked, this, [this] { confirmSignOut(); });
    return content;
}

ListTile *SettingsScreen::row(const QString &name) const
{
    // Finds a tile by the object name set in buildList, such as "signOut"; an unknown name gives
    // null.
    return findChild<ListTile *>(name);
}

QCoro::Task<> SettingsScreen::changePassword()
{
    // The dialog is parented to this screen. The snack bar appears only when the dialog was
    // accepted and the screen still exists.
    QPointer<SettingsScreen> self(this);
    auto *dialog = new ChangePasswordDialog(this, *m_services.apiClient);
    dialog->open();
    const int result = co_await dialog->result();
    if (result == ModalOverlay::accepted && self)
        SnackBar::show(this, QStringLiteral("Password changed successfully"));
}

QCoro::Task<> SettingsScreen::signOutOtherDevices()
{
    QPointer<SettingsScreen> self(this);
    const bool yes = co_await confirmDestructive(this,
                                                 QStringLiteral("Sign Out All Other Devices"),
                                                 QStringLiteral("This will revoke sessions on all other devices. "
                                                                "They will need to sign in again."),
                                                 QStringLiteral("Revoke All"));
    if (!yes || !self)
        co_return;
    // The service is held in a shared_ptr that the coroutine frame keeps alive across the await.
    auto auth = std::make_shared<AuthApiService>(*m_services.apiClient);
    co_await auth->revokeAllSessions();
    if (self)
        SnackBar::show(this, QStringLiteral("All other sessions revoked"));
}

QCoro::Task<> SettingsScreen::confirmSignOut()
{
    QPointer<SettingsScreen> self(this);
    const bool yes = co_await confirmDestructive(this,
                                                 QStringLiteral("Sign Out"),
                                                 QStringLiteral("Are you sure you want to sign out?"),
                                                 QStringLiteral("Sign Out"));
    // Signing out needs both a confirmation and a screen that still exists.
    if (yes && self)
        co_await signOutOfAccount(m_services, m_onSignedOut);
}

QCoro::Task<> SettingsScreen::deleteAccount()
{
    QPointer<SettingsScreen> self(this);
    // Deletion takes two steps: a destructive confirmation first, then the password dialog, which
    // sends the deletion itself.
    const bool yes = co_await confirmDestructive(this,
                                                 QStringLiteral("Delete Account"),
                                                 QStringLiteral("This will permanently delete your account and all "
                                                                "clipboard history across all your devices. This "
                                                                "cannot be undone."),
                                                 QStringLiteral("Continue"));
    if (!yes || !self)
        co_return;
    auto *second = new ConfirmDeletionDialog(this, *m_services.apiClient);
    second->open();
    const int result = co_await second->result();
    // Only an accepted dialog means the deletion request succeeded; the local sign-out follows,
    // and any failure of its logout call is ignored.
    if (result == ModalOverlay::accepted && self)
        co_await signOutOfAccount(m_services, m_onSignedOut);
}

// Takes the services and the callback by value, so the coroutine keeps its own copies while it
// awaits the logout.
QCoro::Task<> signOutOfAccount(AppServices services, std::function<void()> onSignedOut)
{
    SettingsStore &settings = *services.settings;
    try {
        // setSyncEnabled is optional, and a throw from it does not stop the rest.
        if (services.setSyncEnabled)
            services.setSyncEnabled(false);
    } catch (const std::exception &) {
        // Recorded in the sync state; the sign-out goes on.
    }
    // access_token and auth_device_id are cleared before the logout call; the backend_ws_url
    // written at sign-in is left as it is.
    clearQuietly(settings, "access_token");
    clearQuietly(settings, "auth_device_id");
    auto auth = std::make_shared<AuthApiService>(*services.apiClient);
    try {
        co_await auth->logout(); // while the tokens are still stored, so it carries the bearer
    } catch (const std::exception &) {
        // The local sign-out completes whatever the backend said.
    }
    // The stored tokens, user id and e-mail are cleared only after logout has returned or failed.
    for (const char *key : {"mw_access_token", "mw_refresh_token", "mw_user_id", "mw_email"})
        clearQuietly(settings, key);
    // An empty callback is skipped.
    if (onSignedOut)
        onSignedOut();
}

} // namespace tandril
