#include "presentation/widgets/update_dialog.h"

#include <QDesktopServices>
#include <QLabel>

namespace tandril {

namespace {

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

UpdateDialog::UpdateDialog(QWidget *context, const UpdateOffer &offer, std::function<void()> onLater)
    : AppDialog(
          context, offer.forced ? QStringLiteral("Update required") : QStringLiteral("Update available"), !offer.forced)
{
    setObjectName(QStringLiteral("UpdateDialog"));
    setTitleIcon(Icon::systemUpdate, ColorRole::primary);
    addText(offer.forced
                ? QStringLiteral("This version of Tandril is no longer supported. Please update to continue syncing.")
                : QStringLiteral("A new version of Tandril (") + offer.version + QStringLiteral(") is available."));
    if (!offer.releaseNotes.isEmpty()) {
        QLabel *notes = addText(offer.releaseNotes);
        notes->setObjectName(QStringLiteral("releaseNotes"));
        notes->setProperty("role", QStringLiteral("small"));
    }
    if (!offer.forced) {
        addAction(QStringLiteral("Later"), ButtonKind::text, [this, onLater = std::move(onLater)] {
            if (onLater)
                onLater();
            done(rejected);
        });
    }
    addAction(QStringLiteral("Download update"), ButtonKind::filled, [url = offer.downloadUrl] { _openUrl(url); });
}

QCoro::Task<> showUpdateDialog(QPointer<QWidget> context, UpdateOffer offer, std::function<void()> onLater)
{
    if (!context)
        co_return;
    auto *dialog = new UpdateDialog(context, offer, std::move(onLater));
    dialog->open();
    co_await dialog->result();
}

} // namespace tandril
