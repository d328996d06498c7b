/*
 * Turns one selected items row into the record handed to the host, plus the local-only flag kept
 * inside the core. The column indices follow the order of itemColumns.
 */
#include "history/item_row.h"

#include "storage/statement.h"

namespace tandril::core {

namespace {
QString retentionClassOf(bool pinned, bool favorite)
{
    // Pinned wins, so an item that is both pinned and favourite reports "pinned".
    if (pinned)
        return QStringLiteral("pinned");
    if (favorite)
        return QStringLiteral("favorite");
    return QStringLiteral("standard");
}
} // namespace

ItemRow readItemRow(const Statement &row)
{
    ItemRow item;
    records::ClipboardItemDto &dto = item.dto;
    dto.id = row.text(0);
    dto.contentType = row.text(1);
    dto.contentHash = row.text(2);
    dto.payloadSizeBytes = row.integer(3);
    dto.isPinned = row.integer(4) != 0;
    dto.isFavorite = row.integer(5) != 0;
    dto.retentionClass = retentionClassOf(dto.isPinned, dto.isFavorite);
    dto.originDeviceId = row.text(6);
    dto.sourceApp = row.optionalText(7);
    dto.createdAt = row.text(8);
    dto.previewText = row.text(9);
    dto.groupId = row.text(10);
    // localOnly stays out of the dto, so only the core sees it.
    item.localOnly = row.integer(11) != 0;
    return item;
}

} // namespace tandril::core
