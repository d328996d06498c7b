#pragma once

#include <QString>

namespace tandril::e2e {

class Device;

// What a user does on the sign-in screen, as key presses into the real window. The screen's keyboard order is:
// Email, Password, "Forgot password?", the submit button, the mode switch; creating an account adds "Display name"
// before Email. Return in a field submits the form.
void signIn(Device &device, const QString &email, const QString &password);
void signUp(Device &device, const QString &displayName, const QString &email, const QString &password);

// Signed in: the device holds a session (the shell replaced the sign-in screen).
bool isSignedIn(const Device &device);

// The signed-in shell's three tabs, chosen with a click on the navigation rail.
enum class Tab
{
    history,
    sync,
    settings
};
void openTab(Device &device, Tab tab);

} // namespace tandril::e2e
