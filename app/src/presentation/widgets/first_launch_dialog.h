#pragma once

#include "presentation/widgets/app_dialog.h"

#include <QCoroTask>
#include <QPointer>

namespace tandril {

class SettingsStore;

// The guide that tells a new user how the application behaves: sync on by default, staying in control, what
// syncs, automatic capture and several devices.
class FirstLaunchDialog : public AppDialog
{
    Q_OBJECT
public:
    FirstLaunchDialog(QWidget *context, bool dismissible);
};

// Shows the guide unless "first_launch_seen" holds "true" (an unreadable setting shows nothing), and marks it
// seen once it has been closed.
QCoro::Task<> maybeShowFirstLaunchDialog(QPointer<QWidget> context, SettingsStore *settings);

// Shows the guide on request; a click outside closes it. Never touches the setting.
QCoro::Task<> showHowItWorksDialog(QPointer<QWidget> context);

} // namespace tandril
