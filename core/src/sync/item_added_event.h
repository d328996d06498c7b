/*
 * Declares the ITEM_ADDED event record and its JSON form, the event type names that replay
 * dispatches on, and the builder for meta-event JSON.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tandril::core {

// The ITEM_ADDED sync event of docs/protocol.md.
struct ItemAddedEvent
{
    QString eventId;
    QString itemId;
    QString groupId;
    QString originDeviceId;
    QString contentType;
    QString contentHash;
    std::int64_t payloadSizeBytes = 0;
    QString createdAt;
    QString previewText;
    // content, fileName and sourceApp serialise as null when unset.
    std::optional<QString> content;
    std::optional<QString> fileName;
    std::optional<QString> sourceApp;

    QString toJson() const;
};

// These names are compared with each incoming event_type in applyReplayEvents; a type not listed
// here is ignored there.
inline constexpr char itemAddedType[] = "ITEM_ADDED";
inline constexpr char itemPinnedType[] = "ITEM_PINNED";
inline constexpr char itemFavoritedType[] = "ITEM_FAVORITED";
inline constexpr char itemDeletedType[] = "ITEM_DELETED";
// Replay applies this type with scope "*", removing the item from every group and not just from
// the event's group.
inline constexpr char itemDeletedPersonalType[] = "ITEM_DELETED_PERSONAL";

// A meta event as getPendingMetaEvents lists it.
QString metaEventJson(const QString &opId,
                      const QString &eventId,
                      const QString &eventType,
                      const QString &itemId,
                      const QString &groupId,
                      const QJsonObject &payload);

} // namespace tandril::core
