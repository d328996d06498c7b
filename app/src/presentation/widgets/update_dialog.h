#pragma once

#include "application/update_info.h"
#include "presentation/widgets/app_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace tandril {

// The update dialog. "Later" (optional updates only) calls onLater and closes; "Download update" opens the
// link and leaves the dialog open. A forced dialog has no way to be closed.
class UpdateDialog : public AppDialog
{
    Q_OBJECT
public:
    UpdateDialog(QWidget *context, const UpdateInfo &info, std::function<void()> onLater);
};

// Shows the dialog and completes when it closes (never, for a forced update).
QCoro::Task<> showUpdateDialog(QPointer<QWidget> context, UpdateInfo info, std::function<void()> onLater);

// Opens a download link in the system's browser. Only http and https links are opened: the link comes from a
// downloaded manifest, and any other scheme could start a local program. Unparsable links and launch failures
// are ignored.
void _openUrl(const QString &text);

// Replaces the browser launch (tests); null restores it.
void setUrlOpenerForTesting(std::function<bool(const QUrl &)> opener);

} // namespace tandril
