/*
 * Implements the actions offered for one history item and the bottom sheet that lists them. The
 * copy and open coroutines call HistoryScreenCore and report the outcome in a snack bar on a
 * context widget held by QPointer, so no message goes to a widget destroyed while an await ran.
 * showItemActionSheet builds the entries from the row and item state. Each entry closes the sheet
 * as accepted and then runs its action.
 */
#include "presentation/widgets/item_actions.h"

#include "application/failure_text.h"
#include "application/history/history_screen_core.h"
#include "application/history/item_rules.h"
#include "presentation/widgets/bottom_sheet.h"
#include "presentation/widgets/history_list_model.h"
#include "presentation/widgets/icon_view.h"
#include "presentation/widgets/list_tile.h"
#include "presentation/widgets/snack_bar.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tandril {

namespace {

// The context may have become null while a coroutine was suspended; in that case the message is
// dropped.
void snack(const QPointer<QWidget> &context, const QString &text, std::chrono::milliseconds duration)
{
    if (context)
        SnackBar::show(context, text, duration);
}

// A 9-pixel-high spacer with a 1-pixel divider line across it, inset 8 pixels on each side.
class SheetDivider : public QWidget
{
public:
    explicit SheetDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(8, 4, width() - 16, 1), AppTheme::current().divider);
    }
};

} // namespace

QCoro::Task<> ItemActions::copyFromRow(QPointer<QWidget> context, ClipboardItemPtr item) const
{
    // The members are copied into the coroutine frame before the first suspension, so nothing
    // after an await reads through this.
    HistoryScreenCore *screenCore = core;
    TextClipboard *text = clipboard;
    try {
        QString message;
        // Stored images are checked first, then files; anything else is copied as plain text.
        if (isStoredImage(*item)) {
            co_await screenCore->copyImageToClipboardFromUrl(item->previewText);
            message = QStringLiteral("Image copied to clipboard");
        } else if (isFileItem(*item)) {
            const QString fileName = fileNameOf(item->previewText);
            co_await screenCore->copyFileToClipboardFromUrl(item->previewText, fileName);
            message = QStringLiteral("File copied to clipboard");
        } else {
            // Text goes straight to the clipboard without awaiting anything.
            text->setText(item->previewText);
            message = QStringLiteral("Copied to clipboard");
        }
        snack(context, message, rowMessageDuration);
    } catch (...) {
        snack(context, QStringLiteral("Copy failed: ") + failureText(std::current_exception()), rowMessageDuration);
    }
}

QCoro::Task<> ItemActions::openFromRow(QPointer<QWidget> context, ClipboardItemPtr item) const
{
    HistoryScreenCore *screenCore = core;
    try {
        const QString fileName = fileNameOf(item->previewText);
        // A successful open shows nothing; only a failure produces a message.
        co_await screenCore->openFileFromUrl(item->previewText, fileName);
    } catch (...) {
        snack(context, QStringLiteral("Open failed: ") + failureText(std::current_exception()), rowMessageDuration);
    }
}

QCoro::Task<> ItemActions::copyFromCell(QPointer<QWidget> context, ClipboardItemPtr item) const
{
    HistoryScreenCore *screenCore = core;
    try {
        // A cell's copy always takes the image path, whatever the item's type.
        co_await screenCore->copyImageToClipboardFromUrl(item->previewText);
        snack(context, QStringLiteral("Image copied to clipboard"), cellMessageDuration);
    } catch (...) {
        snack(context, QStringLiteral("Copy failed: ") + failureText(std::current_exception()), cellMessageDuration);
    }
}

// No context is taken because this path never shows a message.
QCoro::Task<> ItemActions::openFromCell(ClipboardItemPtr item) const
{
    HistoryScreenCore *screenCore = core;
    try {
        const QString fileName = fileNameOf(item->previewText);
        co_await screenCore->openFileFromUrl(item->previewText, fileName);
    } catch (...) {
        // A cell's open says nothing when it fails.
    }
}

BottomSheet *showItemActionSheet(
    QWidget *context, const HistoryRow &row, bool gridCell, const ItemActions &actions, const ItemChanges &changes)
{
    // The sheet is parented to the context and has an empty title.
    auto *sheet = new BottomSheet(context, QString());
    sheet->setObjectName(QStringLiteral("itemActions"));
    QVBoxLayout *list = sheet->content();
    list->setSpacing(0);
    // The entry lambdas capture this QPointer, so actions that finish after the sheet closes see
    // null if the context is gone.
    QPointer<QWidget> target(context);
    const ClipboardItemPtr item = row.item;

    // For a filled entry, the tile's first IconView child is switched to the filled icon form.
    auto addEntry = [&](Icon icon, const QString &title, std::function<void()> action, bool filled = false) {
        auto *tile = new ListTile(icon, title, QString(), sheet->panel());
        if (filled)
            tile->findChild<IconView *>()->setIcon(icon, true);
        QObject::connect(tile, &QAbstractButton::clicked, sheet, [sheet, action = std::move(action)] {
            // The sheet is closed before the action runs. An empty std::function, such as an unset
            // change handler, is skipped.
            sheet->done(ModalOverlay::accepted);
            if (action)
                action();
        });
        list->addWidget(tile);
        return tile;
    };

    // An Info tile and a divider appear only when the row has a group label. The tile shows that
    // label and does not react to clicks.
    if (!row.groupLabel.isEmpty()) {
        auto *info = new ListTile(Icon::info, QStringLiteral("Info"), row.groupLabel, sheet->panel());
        info->setInteractive(false);
        list->addWidget(info);
        list->addWidget(new SheetDivider(sheet->panel()));
    }
    addEntry(Icon::copy, QStringLiteral("Copy"), [actions, target, item, gridCell] {
        // The returned task is not awaited; Q_UNUSED only marks the variable as deliberately
        // unused.
        auto copying = gridCell ? actions.copyFromCell(target, item) : actions.copyFromRow(target, item);
        Q_UNUSED(copying);
    });
    // Open is offered for every grid cell, but for list rows only when the item is media.
    if (gridCell || isMediaItem(*item)) {
        addEntry(Icon::openInNew, QStringLiteral("Open"), [actions, target, item, gridCell] {
            auto opening = gridCell ? actions.openFromCell(item) : actions.openFromRow(target, item);
            Q_UNUSED(opening);
        });
    }
    // A filled icon marks the current state, so a pinned item shows a filled pin beside "Unpin".
    addEntry(Icon::pin,
             item->isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin to top"),
             changes.onTogglePin,
             item->isPinned);
    addEntry(Icon::star,
             item->isFavorite ? QStringLiteral("Remove favourite") : QStringLiteral("Add to favourites"),
             changes.onToggleFavorite,
             item->isFavorite);
    // Delete is styled as a danger entry.
    addEntry(Icon::deleteForever, QStringLiteral("Delete"), changes.onDelete)->setDanger(true);
    sheet->open();
    // The sheet is returned already open.
    return sheet;
}

} // namespace tandril
