/*
 * Builds immutable ClipboardItems, either from a Fields bundle or from the core's
 * ClipboardItemDto, moving or copying each field across one by one.
 */
#include "domain/models/clipboard_item.h"

namespace tandril {

ClipboardItem::ClipboardItem(Fields fields)
    : id(std::move(fields.id)), contentType(std::move(fields.contentType)),
      originDeviceId(std::move(fields.originDeviceId)), previewText(std::move(fields.previewText)),
      createdAt(std::move(fields.createdAt)), isPinned(fields.isPinned), isFavorite(fields.isFavorite),
      groupId(std::move(fields.groupId))
{}

std::shared_ptr<const ClipboardItem> ClipboardItem::fromDto(const records::ClipboardItemDto &dto)
{
    // Each call makes a new shared item, so two calls on the same DTO give items that compare
    // unequal.
    return std::make_shared<const ClipboardItem>(Fields{
        .id = dto.id,
        .contentType = dto.contentType,
        .originDeviceId = dto.originDeviceId,
        .previewText = dto.previewText,
        .createdAt = dto.createdAt,
        .isPinned = dto.isPinned,
        .isFavorite = dto.isFavorite,
        .groupId = dto.groupId,
    });
}

} // namespace tandril
