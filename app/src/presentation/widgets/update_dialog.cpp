/*
 * Shows the offer of a newer version as a modal dialog and opens its download link. The dialog's
 * text, title and closability depend on whether the offer's urgency is forced. The "Download
 * update" action sends the link through _openUrl. _openUrl keeps only absolute http or https links
 * with a host, and hands them to a replaceable opener or to QDesktopServices.
 */
#include "presentation/widgets/update_dialog.h"

#include <QDesktopServices>
#include <QLabel>

namespace tandril {

namespace {

// A function-local static, so the test hook exists from its first use and is shared by every call
// to _openUrl.
std::function<bool(const QUrl &)> &urlOpener()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

} // namespace

void setUrlOpenerForTesting(std::function<bool(const QUrl &)> opener)
{
    urlOpener() = std::move(opener);
}

void _openUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")))
        return;
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

namespace {
bool isForced(const UpdateInfo &info)
{
    return info.urgency == UpdateUrgency::forced;
}
} // namespace

// The third base argument is whether the dialog may be closed, false for a forced update.
UpdateDialog::UpdateDialog(QWidget *context, const UpdateInfo &offer, std::function<void()> onLater)
    : AppDialog(context,
                isForced(offer) ? QStringLiteral("Update required") : QStringLiteral("Update available"),
                !isForced(offer))
{
    const bool forced = isForced(offer);
    setObjectName(QStringLiteral("UpdateDialog"));
    setTitleIcon(Icon::systemUpdate, ColorRole::primary);
    addText(forced
                ? QStringLiteral("This version of Tandril is no longer supported. Please update to continue syncing.")
                : QStringLiteral("A new version of Tandril (") + offer.version + QStringLiteral(") is available."));
    if (!offer.releaseNotes.isEmpty()) {
        QLabel *notes = addText(offer.releaseNotes);
        notes->setObjectName(QStringLiteral("releaseNotes"));
        notes->setProperty("role", QStringLiteral("small"));
    }
    if (!forced) {
        // onLater is moved into the action, so it runs at most once per dialog, and done(rejected)
        // then closes the dialog.
        addAction(QStringLiteral("Later"), ButtonKind::text, [this, onLater = std::move(onLater)] {
            if (onLater)
                onLater();
            done(rejected);
        });
    }
    addAction(QStringLiteral("Download update"), ButtonKind::filled, [url = offer.downloadUrl] { _openUrl(url); });
}

QCoro::Task<> showUpdateDialog(QPointer<QWidget> context, UpdateInfo info, std::function<void()> onLater)
{
    // The widget behind the QPointer may already be gone by the time this runs; then no dialog is
    // shown.
    if (!context)
        co_return;
    auto *dialog = new UpdateDialog(context, info, std::move(onLater));
    dialog->open();
    co_await dialog->result();
}

} // namespace tandril
