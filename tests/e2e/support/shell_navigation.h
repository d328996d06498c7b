#pragma once

#include <QString>

namespace tandril::e2e {

class Device;

// What a user does on the sign-in screen, as key presses into the real window. The screen's keyboard order is:
// Email, Password, "Forgot password?", the submit button, the mode switch; creating an account adds "Display name"
// before Email. Return in a field submits the form.
void signIn(Device &device, const QString &email, const QString &password);
void signUp(Device &device, const QString &displayName, const QString &email, const QString &password);

// Signed in as the account: the sign-in finished storing the session, the last step before the shell replaces
// the sign-in screen.
bool isSignedInAs(const Device &device, const QString &email);
// Signed out: the session is gone from the device.
bool isSignedOut(const Device &device);

// The signed-in shell's three tabs, chosen with a click on the navigation rail.
enum class Tab
{
    history,
    sync,
    settings
};
void openTab(Device &device, Tab tab);

// The history screen's floating buttons that upload what is on the clipboard.
enum class CaptureButton
{
    file,
    image
};
void pressCaptureButton(Device &device, CaptureButton button);

// Settings, "Sign Out", and the confirmation.
void signOut(Device &device);

} // namespace tandril::e2e
