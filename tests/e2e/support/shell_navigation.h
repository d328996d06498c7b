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

// Closes the first-launch guide that opens over the history screen after the first sign-in ("Got it" holds the
// keyboard focus); true once the device recorded it as seen.
bool closeFirstLaunchGuide(Device &device, int limitMs);

// Types into the history screen's search box (after emptying it), so that the list shows only what matches.
void searchHistory(Device &device, const QString &text);

// The action sheet of the history list's first entry (pinned items first, then the newest), and its entries.
enum class ItemAction
{
    togglePin,
    remove
};
void actOnFirstItem(Device &device, ItemAction action);

// The history screen's floating buttons that upload what is on the clipboard.
enum class CaptureButton
{
    file,
    image
};
void pressCaptureButton(Device &device, CaptureButton button);

// The Sync tab: the switch for sync as a whole, creating a team (named in its dialog), the first team card's
// invite code copied to the clipboard with its copy button, and joining with a code.
void toggleSync(Device &device);
void createTeam(Device &device, const QString &name);
void copyFirstInviteCode(Device &device);
void joinTeam(Device &device, const QString &inviteCode);

// Settings, "Sign Out", and the confirmation.
void signOut(Device &device);

} // namespace tandril::e2e
