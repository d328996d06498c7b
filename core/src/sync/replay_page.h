#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>

namespace tandril::core {

// One backend event of a replayed page (docs/protocol.md), checked for what applying it needs.
struct ReplayEvent
{
    std::int64_t sequence = 0;
    QString eventId;
    QString eventType;
    QString itemId;
    QString groupId;
    QString deviceId;
    QJsonObject payload;
};

// Parses a page: a JSON array of event objects. Throws Failure naming the first problem, so a malformed page is
// refused as a whole.
QList<ReplayEvent> parseReplayPage(const QString &json);

} // namespace tandril::core
