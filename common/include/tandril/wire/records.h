/*
 * Lists each record once, as a name followed by (Type, name) pairs, and expands that list into the
 * record structs with their equality, hashing, text form and codecs. The same list is read again
 * by operations.h to put every record into the interface text, so a record edit both changes the
 * hash and changes how the record is encoded. The DTO names are used directly as operation result
 * types, such as QList<records::ClipboardItemDto> for getClipboardHistory and
 * records::SyncStatusDto for getSyncStatus.
 */
#pragma once

#include "tandril/wire/record_support.h"

// The records that cross the bridge. Field order is wire order; changing a record changes the interface hash.
#define TANDRIL_CORE_RECORDS(RECORD)                                                                                   \
    RECORD(ClipboardItemDto,                                                                                           \
           (QString, id),                                                                                              \
           (QString, contentType),                                                                                     \
           (QString, contentHash),                                                                                     \
           (std::int64_t, payloadSizeBytes),                                                                           \
           (QString, retentionClass),                                                                                  \
           (bool, isPinned),                                                                                           \
           (bool, isFavorite),                                                                                         \
           (QString, originDeviceId),                                                                                  \
           (std::optional<QString>, sourceApp),                                                                        \
           (QString, createdAt),                                                                                       \
           (QString, previewText),                                                                                     \
           (QString, groupId))                                                                                         \
    RECORD(SyncStatusDto,                                                                                              \
           (QString, state),                                                                                           \
           (std::optional<QString>, errorMessage),                                                                     \
           (bool, isEnabled),                                                                                          \
           (std::uint64_t, outboundQueueDepth),                                                                        \
           (std::optional<QString>, lastEventId),                                                                      \
           (std::optional<std::int64_t>, lastSequence))                                                                \
    RECORD(TransferProgressDto,                                                                                        \
           (QString, id),                                                                                              \
           (QString, filename),                                                                                        \
           (QString, direction),                                                                                       \
           (std::int64_t, bytesDone),                                                                                  \
           (std::int64_t, bytesTotal),                                                                                 \
           (QString, state),                                                                                           \
           (std::optional<QString>, error))                                                                            \
    RECORD(IncomingPlaceholderDto,                                                                                     \
           (QString, itemId),                                                                                          \
           (QString, contentType),                                                                                     \
           (std::int64_t, payloadSizeBytes),                                                                           \
           (std::int64_t, receivedAtMs))

namespace tandril {
namespace records {
// Expanded inside both namespaces because each record expansion closes records, defines its Codec
// in tandril and reopens records, leaving the braces balanced. ClipboardItemDto gets twelve
// members in list order, and its toString reads ClipboardItemDto(id: ..., contentType: ..., ...),
// with sourceApp shown as null when absent. qHash is declared in records beside each struct, so
// QHash and QSet find it through argument-dependent lookup.
TANDRIL_CORE_RECORDS(TANDRIL_DECLARE_RECORD)
} // namespace records
} // namespace tandril
