#pragma once

#include "tandril/wire/records.h"

namespace tandril::core {

class Statement;

// The columns of the items table that reads select, in this order.
inline constexpr char itemColumns[] =
    "id, content_type, content_hash, payload_size_bytes, is_pinned, is_favorite, origin_device_id, source_app, "
    "created_at, preview_text, group_id, local_only";

// One row of the items table.
struct ItemRow
{
    records::ClipboardItemDto dto;
    bool localOnly = false;
};

// Reads the current row of a statement that selected itemColumns (from column 0).
ItemRow readItemRow(const Statement &row);

} // namespace tandril::core
