/*
 * Drives the history screen's background cycle. Each periodic clock tick starts a pass that
 * reloads the history, refreshes the incoming placeholders and may place one item, chosen by
 * RemotePlacement, on the clipboard. Passes are started without being awaited, so several can
 * overlap, and each checks a QPointer after suspending. _loadDeviceId must run first, since with
 * an empty device id every pass returns at once.
 */
#include "application/history/history_poller.h"

#include "application/clipboard_service.h"
#include "application/history/history_screen_core.h"
#include "infrastructure/settings/settings_store.h"
#include "infrastructure/time/clock.h"

#include <QPointer>

namespace tandril {

namespace {

// Any failure of the settings store reads as an empty value.
QString readQuietly(SettingsStore &settings, const QString &key)
{
    try {
        return settings.value(key);
    } catch (...) {
        return QString();
    }
}

} // namespace

HistoryPoller::HistoryPoller(ClipboardNotifier &history,
                             HistoryScreenCore &core,
                             TextClipboard &clipboard,
                             SettingsStore &settings,
                             QObject *parent)
    : QObject(parent), m_history(history), m_core(core), m_clipboard(clipboard), m_settings(settings)
{}

HistoryPoller::~HistoryPoller() = default;

void HistoryPoller::_loadDeviceId()
{
    m_deviceId = readQuietly(m_settings, QStringLiteral("mw_device_id"));
    m_userId = readQuietly(m_settings, QStringLiteral("mw_user_id"));
    // The placement tracker is rebuilt for the device id just read, replacing the one made with an
    // empty id.
    m_placement = RemotePlacement(m_deviceId);
}

void HistoryPoller::start(Clock &clock)
{
    QPointer<HistoryPoller> self(this);
    // The callback holds only a QPointer, so a tick after the poller is destroyed does nothing.
    m_timer = clock.startPeriodic(period, [self] {
        if (self) {
            auto pass = self->_pollAndSync(); // passes do not wait for each other
            Q_UNUSED(pass);
        }
    });
}

QCoro::Task<> HistoryPoller::_initialLoad(std::function<QCoro::Task<>()> captureSilently)
{
    QPointer<HistoryPoller> self(this);
    // Kept as a local reference so that the awaited calls do not go through this, which may be
    // destroyed while they run.
    ClipboardNotifier &history = m_history;
    try {
        m_core.normalizePersonalGroups();
    } catch (...) {
        // Tidying is best effort; the history loads either way.
    }
    co_await history.restoreGroups();
    co_await history.load();
    // The silent capture runs only when the poller still exists, the first load produced no items
    // and a capture function was given.
    if (self && history.state().items.isEmpty() && captureSilently)
        co_await captureSilently();
}

QCoro::Task<> HistoryPoller::_pollAndSync()
{
    if (m_deviceId.isEmpty())
        co_return;
    QPointer<HistoryPoller> self(this);
    co_await m_history.load();
    if (!self)
        co_return;
    try {
        m_placeholders = m_core.getIncomingPlaceholders();
        Q_EMIT placeholdersChanged();
    } catch (...) {
        // The previous placeholders stay until a query succeeds.
    }
    // choose sees the items of the load just made; when it returns one, that item is placed on the
    // clipboard.
    if (ClipboardItemPtr item = m_placement.choose(m_history.state().items))
        co_await place(std::move(item));
}

QCoro::Task<> HistoryPoller::place(ClipboardItemPtr item)
{
    // Text goes straight onto the clipboard, images and files are fetched from the item's link
    // through the core, and none places nothing.
    const Placement placement = placementFor(*item);
    try {
        switch (placement.kind) {
        case Placement::Kind::text:
            m_clipboard.setText(item->previewText);
            break;
        case Placement::Kind::image:
            co_await m_core.copyImageToClipboardFromUrl(item->previewText);
            break;
        case Placement::Kind::file:
            co_await m_core.copyFileToClipboardFromUrl(item->previewText, placement.fileName);
            break;
        case Placement::Kind::none:
            break;
        }
    } catch (...) {
        // The item stays in the history; the next one gets its chance in a later pass.
    }
}

} // namespace tandril
