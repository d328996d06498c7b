#pragma once

#include "application/history/remote_placement.h"
#include "tandril/wire/records.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace tandril {

class Clock;
class ClipboardNotifier;
class HistoryScreenCore;
class PeriodicTimer;
class SettingsStore;
class TextClipboard;

// The history screen's background work while it is shown: it reads this device's identity, makes the first load,
// and once a second reloads the history, fetches the placeholders of items still arriving and puts the newest
// item from another device on the clipboard (see RemotePlacement). It lives as long as its screen; work still
// running when it goes finishes without touching anything.
class HistoryPoller : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds period{1000};

    HistoryPoller(ClipboardNotifier &history,
                  HistoryScreenCore &core,
                  TextClipboard &clipboard,
                  SettingsStore &settings,
                  QObject *parent = nullptr);
    ~HistoryPoller() override;

    // Reads "mw_device_id" and "mw_user_id" (missing or unreadable: ""); they are not read again.
    void _loadDeviceId();
    // Starts the once-a-second poll on the clock.
    void start(Clock &clock);

    // Tidies the personal groups, restores the group selection, loads, and on an empty history captures the
    // clipboard's text silently.
    QCoro::Task<> _initialLoad(std::function<QCoro::Task<>()> captureSilently);
    // One pass; does nothing at all without a device id.
    QCoro::Task<> _pollAndSync();

    const QString &deviceId() const { return m_deviceId; }
    const QString &userId() const { return m_userId; }
    const QList<records::IncomingPlaceholderDto> &placeholders() const { return m_placeholders; }
    const RemotePlacement &placement() const { return m_placement; }

Q_SIGNALS:
    void placeholdersChanged();

private:
    QCoro::Task<> place(ClipboardItemPtr item);

    ClipboardNotifier &m_history;
    HistoryScreenCore &m_core;
    TextClipboard &m_clipboard;
    SettingsStore &m_settings;
    QString m_deviceId;
    QString m_userId;
    RemotePlacement m_placement{QString()};
    QList<records::IncomingPlaceholderDto> m_placeholders;
    std::unique_ptr<PeriodicTimer> m_timer;
};

} // namespace tandril
