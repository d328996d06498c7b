#pragma once

#include "domain/models/clipboard_item.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace tandril {

class BottomSheet;
class HistoryScreenCore;
class TextClipboard;
struct HistoryRow;

// What a history row or grid cell does with its item: copy it back, open it, and the action sheet that offers
// these with pin, favourite and delete. Messages are shown over context while it is still there.
struct ItemActions
{
    static constexpr std::chrono::milliseconds rowMessageDuration{1000};
    static constexpr std::chrono::milliseconds cellMessageDuration{4000};

    HistoryScreenCore *core = nullptr;
    TextClipboard *clipboard = nullptr;

    // A stored image or file through the core, anything else as plain text; "... copied to clipboard" or
    // "Copy failed: ..." for a second.
    QCoro::Task<> copyFromRow(QPointer<QWidget> context, ClipboardItemPtr item) const;
    // "Open failed: ..." for a second when the core cannot open it; nothing on success.
    QCoro::Task<> openFromRow(QPointer<QWidget> context, ClipboardItemPtr item) const;
    // Always as an image; its messages stay 4 seconds.
    QCoro::Task<> copyFromCell(QPointer<QWidget> context, ClipboardItemPtr item) const;
    // Failures are dropped without a word.
    QCoro::Task<> openFromCell(ClipboardItemPtr item) const;
};

struct ItemChanges
{
    std::function<void()> onDelete;
    std::function<void()> onTogglePin;
    std::function<void()> onToggleFavorite;
};

// The sheet of a row (gridCell false) or a grid cell: Info with the group label when there is one, Copy, Open
// (a row's only for stored images and files), pin, favourite and Delete. Each entry closes the sheet first.
BottomSheet *showItemActionSheet(
    QWidget *context, const HistoryRow &row, bool gridCell, const ItemActions &actions, const ItemChanges &changes);

} // namespace tandril
