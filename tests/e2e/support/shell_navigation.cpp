#include "support/shell_navigation.h"

#include "support/device.h"

#include <QTest>

namespace tandril::e2e {

namespace {

// The sign-in screen's form is centred in the window, which opens at 900 x 640: a click into Email puts the
// keyboard focus at a known place whichever widget had it before.
void clickIntoEmail(Device &device)
{
    device.clickAt(450, 304);
}

} // namespace

void signIn(Device &device, const QString &email, const QString &password)
{
    clickIntoEmail(device);
    device.type(email);
    device.press({QStringLiteral("Tab")});
    device.type(password);
    device.press({QStringLiteral("Return")});
}

void signUp(Device &device, const QString &displayName, const QString &email, const QString &password)
{
    clickIntoEmail(device);
    // On from Email over Password, "Forgot password?" and "Sign in" to "No account? Create one", pressed.
    device.press({QStringLiteral("Tab"),
                  QStringLiteral("Tab"),
                  QStringLiteral("Tab"),
                  QStringLiteral("Tab"),
                  QStringLiteral("space")});
    // Back from the mode switch over "Create account", Password and Email to "Display name".
    device.press({QStringLiteral("shift+Tab"),
                  QStringLiteral("shift+Tab"),
                  QStringLiteral("shift+Tab"),
                  QStringLiteral("shift+Tab")});
    device.type(displayName);
    device.press({QStringLiteral("Tab")});
    device.type(email);
    device.press({QStringLiteral("Tab")});
    device.type(password);
    device.press({QStringLiteral("Return")});
}

bool isSignedInAs(const Device &device, const QString &email)
{
    const HistoryFile &db = device.history();
    return db.setting(QStringLiteral("mw_email")) == email && !db.setting(QStringLiteral("mw_user_id")).isEmpty() &&
           !db.setting(QStringLiteral("auth_device_id")).isEmpty();
}

bool isSignedOut(const Device &device)
{
    return device.history().setting(QStringLiteral("mw_access_token")).isEmpty();
}

void openTab(Device &device, Tab tab)
{
    // The rail's destinations sit one under the other at the window's left edge.
    const int y = tab == Tab::history ? 120 : tab == Tab::sync ? 195 : 265;
    device.clickAt(40, y);
}

bool closeFirstLaunchGuide(Device &device, int limitMs)
{
    // The guide opens after the history screen's first frame; a Return before that lands harmlessly on the
    // screen, so it is pressed again until the guide is gone.
    const auto seen = [&device] {
        return device.history().setting(QStringLiteral("first_launch_seen")) == QStringLiteral("true");
    };
    return QTest::qWaitFor(
        [&] {
            if (seen())
                return true;
            device.focusWindow();
            device.press({QStringLiteral("Return")});
            return QTest::qWaitFor(seen, 1'000);
        },
        limitMs);
}

void searchHistory(Device &device, const QString &text)
{
    openTab(device, Tab::history);
    device.clickAt(490, 131); // the search box under the filter chips
    device.press({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
    if (!text.isEmpty())
        device.type(text);
}

void actOnFirstItem(Device &device, ItemAction action)
{
    openTab(device, Tab::history);
    device.clickAt(500, 192); // the first entry of the list opens its action sheet
    // The sheet rises from the window's bottom edge: "Info", "Copy", "Pin to top" or "Unpin", "Add to
    // favourites", and "Delete" last.
    device.clickAt(245, action == ItemAction::togglePin ? 477 : 589);
}

void pressCaptureButton(Device &device, CaptureButton button)
{
    openTab(device, Tab::history);
    // Stacked at the bottom right: "Capture file from clipboard", "Capture image from clipboard", then the text one.
    device.clickAt(852, button == CaptureButton::file ? 475 : 529);
}

void toggleSync(Device &device)
{
    openTab(device, Tab::sync);
    device.clickAt(843, 162); // the switch of the "Sync" card under the two buttons
}

void createTeam(Device &device, const QString &name)
{
    openTab(device, Tab::sync);
    device.clickAt(290, 86); // "Create Team"; its dialog opens with the keyboard in "Team name"
    device.type(name);
    device.press({QStringLiteral("Return")});
}

void copyFirstInviteCode(Device &device)
{
    openTab(device, Tab::sync);
    device.clickAt(326, 378); // the copy button after "Invite: CODE" on the card under "Personal"
}

void joinTeam(Device &device, const QString &inviteCode)
{
    openTab(device, Tab::sync);
    device.clickAt(690, 86); // "Join Team"; its dialog opens with the keyboard in "Invite code"
    device.type(inviteCode);
    device.press({QStringLiteral("Return")});
}

void signOut(Device &device)
{
    openTab(device, Tab::settings);
    device.clickAt(234, 587);                 // "Sign Out", the last entry of the settings list
    device.press({QStringLiteral("Return")}); // confirms in the dialog
}

} // namespace tandril::e2e
