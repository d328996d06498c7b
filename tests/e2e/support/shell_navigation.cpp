#include "support/shell_navigation.h"

#include "support/device.h"

namespace tandril::e2e {

void signIn(Device &device, const QString &email, const QString &password)
{
    device.focusWindow();
    device.press({QStringLiteral("Tab")}); // from the window into Email
    device.type(email);
    device.press({QStringLiteral("Tab")});
    device.type(password);
    device.press({QStringLiteral("Return")});
}

void signUp(Device &device, const QString &displayName, const QString &email, const QString &password)
{
    device.focusWindow();
    // Email, Password, "Forgot password?", "Sign in", then "No account? Create one", pressed.
    device.press({QStringLiteral("Tab"),
                  QStringLiteral("Tab"),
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

bool isSignedIn(const Device &device)
{
    return !device.history().setting(QStringLiteral("mw_access_token")).isEmpty();
}

void openTab(Device &device, Tab tab)
{
    // The rail's destinations sit one under the other at the window's left edge.
    const int y = tab == Tab::history ? 110 : tab == Tab::sync ? 190 : 262;
    device.clickAt(40, y);
}

} // namespace tandril::e2e
