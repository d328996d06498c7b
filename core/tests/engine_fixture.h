/*
 * Test scaffolding for sync scenarios. Each Device has its own database, settings and history
 * engine driven by a FakeClock, and FakeServer holds a single event log shared by all devices. A
 * test adds items on a device, calls upload to move that device's queued events and changes into
 * the log, then calls catchUp on another device to apply what its reader may see past that
 * device's watermark. Sequence numbers follow the log's length, so catch-up pages arrive in log
 * order.
 */
#pragma once

#include "history/history_engine.h"
#include "settings/settings_store.h"
#include "storage/database.h"
#include "util/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace tandril::testing {

class FakeClock final : public core::Clock
{
public:
    std::int64_t nowMs() const override { return m_now; }
    void advance(std::int64_t ms) { m_now += ms; }

private:
    std::int64_t m_now = 1'767'225'600'000; // 2026-01-01T00:00:00Z
};

// One device: its own database file, settings and history engine, and a clock the test moves.
struct Device
{
    // Members are built in declaration order, so clock and db exist before settings and engine,
    // which take them by reference.
    Device(const QString &path, const QString &deviceId)
        : id(deviceId), db(core::Database::open(path)), settings(*db), engine(*db, settings, clock)
    {}

    QString add(const QString &text)
    {
        // Advancing one second before each add gives successive items distinct, increasing
        // timestamps.
        clock.advance(1000);
        return engine.add(core::textContent(text), id).itemId;
    }

    QStringList previews()
    {
        QStringList texts;
        for (const auto &item : engine.history(1000, 0))
            texts.append(item.previewText);
        return texts;
    }

    QString id;
    FakeClock clock;
    std::unique_ptr<core::Database> db;
    core::SettingsStore settings;
    core::HistoryEngine engine;
};

// The server side of the protocol, reduced to what routing needs: every stored event gets the next sequence
// number, and a device sees the events of its user's personal scope, of the teams its user belongs to, and its
// user's own user-scoped changes.
class FakeServer
{
public:
    struct Member
    {
        QString userId;
        QStringList teams;
    };

    void ingest(const Member &author, const QString &deviceId, const QJsonObject &event)
    {
        // A duplicate event id is ignored, so uploading the same event twice leaves one row
        // carrying its first sequence number.
        for (const QJsonValue &stored : m_events) {
            if (stored[QStringLiteral("event_id")] == event[QStringLiteral("event_id")])
                return;
        }
        // Sequence numbers start at 1 and have no gaps: the third stored row gets 3.
        QJsonObject row{{QStringLiteral("sequence_num"), qint64(m_events.size() + 1)},
                        {QStringLiteral("event_id"), event[QStringLiteral("event_id")]},
                        {QStringLiteral("event_type"), event[QStringLiteral("event_type")]},
                        {QStringLiteral("item_id"), event[QStringLiteral("item_id")]},
                        {QStringLiteral("group_id"), event[QStringLiteral("group_id")]},
                        {QStringLiteral("user_id"), author.userId},
                        {QStringLiteral("device_id"), deviceId}};
        const bool isAdd = event[QStringLiteral("event_type")] == QStringLiteral("ITEM_ADDED");
        // An ITEM_ADDED row carries the whole uploaded event as its payload. Every other type
        // carries the event's own payload object.
        row.insert(QStringLiteral("payload"), isAdd ? event : event[QStringLiteral("payload")].toObject());
        m_events.append(row);
    }

    // Uploads everything the device has queued, the way the application's sync engine does.
    void upload(const Member &author, Device &device)
    {
        const QStringList payloads = device.engine.pendingPayloads();
        // Payloads are ingested in the reverse of the order that pendingPayloads returns them, and
        // each is marked synced by its event id.
        for (auto it = payloads.rbegin(); it != payloads.rend(); ++it) {
            const QJsonObject event = QJsonDocument::fromJson(it->toUtf8()).object();
            ingest(author, device.id, event);
            device.engine.markSynced(event[QStringLiteral("event_id")].toString());
        }
        for (const QString &text : device.engine.pendingMetaEvents()) {
            const QJsonObject event = QJsonDocument::fromJson(text.toUtf8()).object();
            ingest(author, device.id, event);
            // Changes are marked synced by their op id rather than their event id.
            device.engine.markMetaEventSynced(event[QStringLiteral("op_id")].toString());
        }
    }

    QJsonArray visibleTo(const Member &reader, std::int64_t fromSequence) const
    {
        QJsonArray page;
        for (const QJsonValue &value : m_events) {
            const QJsonObject event = value.toObject();
            // Only rows strictly above the reader's watermark are returned.
            if (event[QStringLiteral("sequence_num")].toInteger() <= fromSequence)
                continue;
            const QString type = event[QStringLiteral("event_type")].toString();
            const QString group = event[QStringLiteral("group_id")].toString();
            const bool ownUser = event[QStringLiteral("user_id")].toString() == reader.userId;
            const bool scoped = type == QStringLiteral("ITEM_ADDED") || type == QStringLiteral("ITEM_DELETED");
            // Only ITEM_ADDED and ITEM_DELETED are routed by group. An empty group is the author's
            // personal scope and is seen only by the same user, and any other group is seen by
            // members of that team. Every other type is seen only by its author's user.
            const bool visible = scoped ? (group.isEmpty() ? ownUser : reader.teams.contains(group)) : ownUser;
            if (visible)
                page.append(event);
        }
        return page;
    }

    void catchUp(const Member &reader, Device &device)
    {
        const QJsonArray page = visibleTo(reader, device.engine.watermark());
        // The page is passed to the engine as a single compact JSON array text.
        device.engine.applyReplayEvents(QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact)));
    }

private:
    QJsonArray m_events;
};

} // namespace tandril::testing
