/*
 * Drives clipboard sync with the backend. Periodic ticks post pending items, then post pending
 * meta events, then pull remote events page by page into the core, and finally check whether sync
 * has gone stale. Ticks never overlap: a request during a running tick queues exactly one more
 * pass. Every coroutine holds a copy of the shared m_alive flag and checks it after each await, so
 * a destroyed notifier is never touched. Visible state changes go through setState, which emits
 * stateChanged.
 */
#include "application/sync_service.h"

#include "application/failure_text.h"
#include "application/sync_core.h"
#include "infrastructure/api/mosswick_api_service.h"
#include "infrastructure/settings/settings_store.h"
#include "infrastructure/time/clock.h"

#include <tandril/failure.h>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariant>

namespace tandril {

namespace {

// Used as the shown id of a payload without an event id, and as the text of an absent or null meta
// member.
const QString nullText = QStringLiteral("null");

// The event id of a payload, found by pattern in its text; the payload is not parsed for it.
std::optional<QString> eventIdOf(const QString &payload)
{
    // Captures the characters between the quotes that follow the first "event_id" key in the text.
    // A payload without that key yields none.
    static const QRegularExpression pattern(QStringLiteral("\"event_id\"\\s*:\\s*\"([^\"]+)\""));
    const QRegularExpressionMatch match = pattern.match(payload);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// A JSON integer (not a real, even one without a fraction).
std::optional<qint64> integerOf(const QJsonValue &value)
{
    // This is how sequence numbers are read. 17 yields 17, while "17" (a text) and 17.5 (a real)
    // yield none, so the event is skipped when the page's highest sequence is worked out.
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return variant.toLongLong();
}

std::optional<QString> textOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A meta event's member for a log line, as its text form.
QString memberText(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (value.isString())
        return value.toString();
    if (value.isUndefined() || value.isNull())
        return nullText;
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return value.toVariant().toString();
    // By this point the value is an array or an object, and it is logged as compact JSON.
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

// m_lastCatchUpAt starts at construction time, so the stale check counts from creation until the
// first successful catch-up.
SyncNotifier::SyncNotifier(SyncCore &core,
                           SettingsStore &settings,
                           MosswickApiService &api,
                           Clock &clock,
                           DiagnosticsLog &diagnostics,
                           DebugSink debug,
                           QObject *parent)
    : QObject(parent), m_core(core), m_settings(settings), m_api(api), m_clock(clock), m_diagnostics(diagnostics),
      m_debug(std::move(debug)), m_lastCatchUpAt(clock.now()), m_alive(std::make_shared<bool>(true))
{
    // Without a sink, debug lines go to qDebug unquoted.
    if (!m_debug)
        m_debug = [](const QString &line) { qDebug().noquote() << line; };
}

// Coroutines still suspended keep their own copy of the flag. They see false here and return
// without touching members.
SyncNotifier::~SyncNotifier()
{
    *m_alive = false;
}

void SyncNotifier::setState(SyncState next)
{
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

void SyncNotifier::diagnostics(const QString &message)
{
    m_diagnostics.log(message);
}

void SyncNotifier::debug(const QString &message)
{
    m_debug(QStringLiteral("[SYNC_DBG] ") + message);
}

// The counter lets _pullRemote tell whether a new request arrived while it was running. The flag
// alone could not show that.
void SyncNotifier::requestFullResync()
{
    m_fullResyncPending = true;
    ++m_fullResyncRequests;
}

QCoro::Task<> SyncNotifier::setEnabled(bool enabled)
{
    // The flag is copied before any await, so the catch below can check it even after destruction.
    const auto alive = m_alive;
    try {
        diagnostics(QStringLiteral("sync toggled ") + (enabled ? QStringLiteral("ON") : QStringLiteral("OFF")));
        m_core.setSyncEnabled(enabled);
        // The old timer is released before a new one may be assigned. With sync off, m_timer stays
        // empty, which also stops runTicks from looping again.
        m_timer.reset();
        if (enabled) {
            // Switching on asks for a full resync, so the first pull reads from sequence 0. The
            // first tick then runs at once instead of after one tickPeriod.
            requestFullResync();
            m_timer = m_clock.startPeriodic(tickPeriod, [this] { startTick(); });
            startTick();
        }
        co_await refresh();
    } catch (...) {
        if (*alive)
            setState(m_state.copyWith({.error = failureText(std::current_exception())}));
    }
}

QCoro::Task<> SyncNotifier::refresh()
{
    // isLoading is set and the old error cleared before the status is read. Both branches below
    // clear isLoading again.
    setState(m_state.copyWith({.isLoading = true, .clearError = true}));
    try {
        const SyncStatus status = m_core.getStatus();
        setState(m_state.copyWith({.status = status, .isLoading = false}));
    } catch (...) {
        setState(m_state.copyWith({.isLoading = false, .error = failureText(std::current_exception())}));
    }
    co_return;
}

void SyncNotifier::dispose()
{
    // A tick already running finishes its current pass. It then stops, because the loop needs
    // m_timer.
    m_timer.reset();
    m_tickDue = false;
}

void SyncNotifier::startTick()
{
    // Any number of requests during a running pass fold into a single extra pass.
    if (m_tickRunning) {
        m_tickDue = true;
        return;
    }
    // runTicks sets m_tickRunning before its first await, so a startTick arriving during that pass
    // sees it.
    auto ticking = runTicks(); // runs on by itself; nothing waits for it
    Q_UNUSED(ticking);
}

QCoro::Task<> SyncNotifier::runTicks()
{
    const auto alive = m_alive;
    m_tickRunning = true;
    do {
        // Clearing at the start of each pass means only requests made during this pass cause
        // another one.
        m_tickDue = false;
        try {
            co_await _tick();
        } catch (...) {
            if (!*alive)
                co_return;
            debug(QStringLiteral("tick failed: ") + failureText(std::current_exception()));
        }
        if (!*alive)
            co_return;
        // The signal follows every pass, including failed ones. A listener may destroy the
        // notifier, hence the check that follows.
        Q_EMIT tickFinished();
        if (!*alive)
            co_return;
    } while (m_tickDue && m_timer);
    // Both flags reset, so the next startTick begins a fresh runTicks.
    m_tickDue = false;
    m_tickRunning = false;
}

QCoro::Task<> SyncNotifier::_tick()
{
    // The steps run in a fixed order, and each one stops the tick if the notifier was destroyed.
    // _maybeRecoverStale comes last, so it sees the m_lastCatchUpAt this tick's pull just set.
    const auto alive = m_alive;
    co_await _uploadPending();
    if (!*alive)
        co_return;
    co_await _uploadMetaEvents();
    if (!*alive)
        co_return;
    co_await _pullRemote();
    if (!*alive)
        co_return;
    _maybeRecoverStale();
}

QCoro::Task<> SyncNotifier::_uploadPending()
{
    const auto alive = m_alive;
    const QString deviceId = m_settings.value(QStringLiteral("mw_device_id"));
    // Without a device id, nothing is read or posted this tick.
    if (deviceId.isEmpty()) {
        debug(QStringLiteral("_uploadPending: deviceId empty, skip"));
        co_return;
    }
    QStringList payloads;
    try {
        payloads = m_core.getPendingSyncPayloads(deviceId);
    } catch (...) {
        debug(QStringLiteral("_uploadPending: getPendingSyncPayloads threw: ") + failureText(std::current_exception()));
        co_return;
    }
    const QString count = QString::number(payloads.size());
    debug(QStringLiteral("_uploadPending: ") + count + QStringLiteral(" pending item(s) for device ") + deviceId);
    if (!payloads.isEmpty())
        diagnostics(QStringLiteral("upload: ") + count + QStringLiteral(" pending item(s)"));

    int failures = 0;
    // Payloads are posted one at a time, from the last in the list to the first, each awaited
    // before the next.
    for (qsizetype i = payloads.size() - 1; i >= 0; --i) {
        const QString &payload = payloads.at(i);
        const std::optional<QString> eventId = eventIdOf(payload);
        const QString shownId = eventId.value_or(nullText);
        debug(QStringLiteral("uploading event_id=") + shownId);
        bool accepted = false;
        std::exception_ptr failure;
        try {
            accepted = co_await m_api.ingestEvent(payload);
        } catch (...) {
            // The failure is kept and handled after the alive check, so a notifier destroyed
            // during the post is never touched.
            failure = std::current_exception();
        }
        if (!*alive)
            co_return;
        if (failure) {
            const QString text = failureText(failure);
            debug(QStringLiteral("upload threw: ") + text + QStringLiteral(" for event_id=") + shownId);
            diagnostics(QStringLiteral("upload failed: ") + shownId + QStringLiteral(" — ") + text +
                        QStringLiteral(" (kept for retry)"));
            ++failures;
            continue;
        }
        debug(QStringLiteral("upload result ok=") + (accepted ? QStringLiteral("true") : QStringLiteral("false")) +
              QStringLiteral(" for event_id=") + shownId);
        // A rejected item is not marked synced, so it stays pending and is posted again on a later
        // tick.
        if (!accepted) {
            ++failures;
            diagnostics(QStringLiteral("upload non-2xx: ") + shownId + QStringLiteral(" (kept for retry)"));
            continue;
        }
        diagnostics(QStringLiteral("upload ok: ") + shownId);
        // An accepted payload without a readable id cannot be marked, so it stays unmarked.
        if (!eventId)
            continue;
        try {
            m_core.markItemSynced(*eventId);
        } catch (...) {
            // Posted again on the next tick; the backend takes an event id once.
        }
    }

    // With 2 failures the error reads "2 item(s) failed to upload; retrying". With none, an
    // existing error is cleared, and no signal is emitted when there was none.
    if (failures == 0 && m_state.error)
        setState(m_state.copyWith({.clearError = true}));
    else if (failures > 0)
        setState(m_state.copyWith(
            {.error = QString::number(failures) + QStringLiteral(" item(s) failed to upload; retrying")}));
}

QCoro::Task<> SyncNotifier::_uploadMetaEvents()
{
    const auto alive = m_alive;
    QStringList events;
    try {
        events = m_core.getPendingMetaEvents();
    } catch (...) {
        debug(QStringLiteral("getPendingMetaEvents threw: ") + failureText(std::current_exception()));
        co_return;
    }
    for (const QString &text : std::as_const(events)) {
        std::exception_ptr failure;
        try {
            // Bad JSON, a non-object or an unusable op_id is thrown into the catch below. That
            // event is logged and left pending, and the loop goes on to the next one.
            QJsonParseError parseError{};
            const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
            if (parseError.error != QJsonParseError::NoError)
                throw Failure(QStringLiteral("Invalid JSON: ") + parseError.errorString());
            if (!document.isObject())
                throw Failure(QStringLiteral("The meta event is not a JSON object"));
            const QJsonObject object = document.object();
            const QJsonValue opIdValue = object.value(QStringLiteral("op_id"));
            // op_id may be absent or null. Any other type that is not text rejects the event
            // before it is posted.
            if (!opIdValue.isUndefined() && !opIdValue.isNull() && !opIdValue.isString())
                throw Failure(QStringLiteral("The meta event's op_id is not a text"));
            const std::optional<QString> opId = textOf(opIdValue);

            const bool accepted = co_await m_api.ingestMetaEvent(object);
            if (!*alive)
                co_return;
            const QString eventType = memberText(object, QStringLiteral("event_type"));
            // An accepted event without an op_id cannot be marked and writes no log line.
            if (accepted && opId) {
                try {
                    m_core.markMetaEventSynced(*opId);
                } catch (...) {
                    // Posted again on the next tick.
                }
                diagnostics(QStringLiteral("meta upload ok: ") + eventType);
            } else if (!accepted) {
                diagnostics(QStringLiteral("meta upload non-2xx: ") + eventType + QStringLiteral(" (kept for retry)"));
            }
        } catch (...) {
            // This also catches a failure raised by ingestMetaEvent itself. That event is not
            // marked, so it is offered again.
            failure = std::current_exception();
        }
        if (!*alive)
            co_return;
        if (failure)
            diagnostics(QStringLiteral("meta upload failed: ") + failureText(failure) +
                        QStringLiteral(" (kept for retry)"));
    }
}

QCoro::Task<> SyncNotifier::_pullRemote()
{
    const auto alive = m_alive;
    std::exception_ptr failure;
    try {
        // The flag and the request count are snapshotted before any await, so requests made during
        // the pull can be told apart.
        const bool full = m_fullResyncPending;
        const quint64 requestsServed = m_fullResyncRequests;
        qint64 from = full ? 0 : m_core.getSyncWatermark();
        int pages = 0;
        // Only positive sequences can become highestSeen, so an event with sequence 0 or less
        // never supplies highestEventId.
        qint64 highestSeen = 0;
        std::optional<QString> highestEventId;
        bool reachedEnd = false;

        while (pages < maxPagesPerCatchUp) {
            const QJsonArray page = co_await m_api.getEventsFromSequence(from);
            if (!*alive)
                co_return;
            if (page.isEmpty()) {
                reachedEnd = true;
                break;
            }
            // The page is handed to the core as compact JSON text.
            const QString encoded = QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact));
            const std::uint32_t applied = m_core.applyReplayEvents(encoded);
            diagnostics(QStringLiteral("catch-up") + (full ? QStringLiteral(" (full)") : QString()) +
                        QStringLiteral(": fetched ") + QString::number(page.size()) + QStringLiteral(", applied ") +
                        QString::number(applied) + QStringLiteral(" (from seq ") + QString::number(from) +
                        QStringLiteral(")"));

            // Starting at from means a page whose sequences are all lower, or none of them
            // integers, leaves pageHighest at from, and the check below then stops the loop.
            // Otherwise, a page holding 101 to 150 fetched from 100 moves from to 150.
            qint64 pageHighest = from;
            for (const QJsonValue &element : page) {
                if (!element.isObject())
                    continue;
                const QJsonObject event = element.toObject();
                const std::optional<qint64> sequence = integerOf(event.value(QStringLiteral("sequence_num")));
                if (!sequence)
                    continue;
                pageHighest = std::max(pageHighest, *sequence);
                if (*sequence > highestSeen) {
                    highestSeen = *sequence;
                    // An event_id that is not text leaves highestEventId empty, and the watermark
                    // correction below is then skipped.
                    highestEventId = textOf(event.value(QStringLiteral("event_id")));
                }
            }
            // The server also cuts a page short by size, so only an empty page marks the end of the feed. An
            // ordinary catch-up may stop at a short page (the next tick goes on from the watermark); a full
            // resync reads on, as it compares the core's watermark with the server's newest event.
            if (!full && page.size() < MosswickApiService::pageSize)
                break;
            // Only pages that carry on to another fetch are counted, so at most maxPagesPerCatchUp
            // pages are read per catch-up.
            ++pages;
            if (pageHighest <= from)
                break;
            from = pageHighest;
        }

        // Only a full pass that reached the empty page knows the server's newest sequence.
        // Example: with the core at 500 and the server's newest at 480, the core is forced down to
        // 480 under that event's id.
        if (full && reachedEnd && highestSeen > 0 && highestEventId) {
            const qint64 coreWatermark = m_core.getSyncWatermark();
            if (highestSeen < coreWatermark) {
                m_core.forceSetWatermark(*highestEventId, highestSeen);
                const QString highest = QString::number(highestSeen);
                diagnostics(QStringLiteral("watermark stale-ahead (") + QString::number(coreWatermark) +
                            QStringLiteral(" > server max ") + highest + QStringLiteral(") — reset to ") + highest);
            }
        }

        // Any exception skips this line, so repeated failing pulls let the age that
        // _maybeRecoverStale measures keep growing.
        m_lastCatchUpAt = m_clock.now();
        // A full resync asked for while this catch-up ran stays pending.
        if (m_fullResyncRequests == requestsServed)
            m_fullResyncPending = false;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure is logged only while the notifier still exists.
    if (failure && *alive) {
        const QString text = failureText(failure);
        debug(QStringLiteral("_pullRemote failed: ") + text);
        diagnostics(QStringLiteral("catch-up failed: ") + text);
    }
}

void SyncNotifier::_maybeRecoverStale()
{
    const QDateTime now = m_clock.now();
    const qint64 age = m_lastCatchUpAt.secsTo(now);
    if (age < staleAfterSeconds)
        return;
    // Recovery needs at least staleAfterSeconds since the last successful catch-up, and at least
    // staleRecoveryEverySeconds since the previous recovery.
    if (m_lastStaleRecoveryAt && m_lastStaleRecoveryAt->secsTo(now) < staleRecoveryEverySeconds)
        return;
    // The time is recorded before the attempt, so the wait between recoveries holds even when
    // setSyncEnabled throws.
    m_lastStaleRecoveryAt = now;
    diagnostics(QStringLiteral("sync stale ") + QString::number(age) +
                QStringLiteral("s — forcing reconnect + full resync"));
    requestFullResync();
    try {
        m_core.setSyncEnabled(true);
    } catch (...) {
        // The next tick starts from sequence 0 whether or not the core reconnected.
    }
}

} // namespace tandril
