#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace tandril {

class ApiClient;
class Clock;
class SessionKeeper;
class SettingsStore;
class ThemeModeNotifier;

// What the user interface reaches outside itself. Start-up fills it from the application's providers; tests fill
// it with the real client against a local server and an in-memory settings store.
struct AppServices
{
    SettingsStore *settings = nullptr;
    ApiClient *apiClient = nullptr;
    SessionKeeper *session = nullptr;
    ThemeModeNotifier *theme = nullptr;
    Clock *clock = nullptr;

    // SyncNotifier::setEnabled through the sync provider.
    std::function<void(bool)> setSyncEnabled;
    // The core operation that empties the local history; raises on failure.
    std::function<void()> wipeLocalHistory;
    // UpdateService::checkAndPrompt with the shell as its context.
    std::function<QCoro::Task<>(QPointer<QWidget>)> checkForUpdates;
    // The screens of the History and Sync tabs; placeholders while they are not given.
    std::function<QWidget *(QWidget *parent)> makeHistoryScreen;
    std::function<QWidget *(QWidget *parent)> makeTeamScreen;

    // "wss://" + backend host + "/ws", from the deployment configuration.
    QString websocketUrl;
    // Package information: the version and the build number; the version is "" while unknown.
    QString packageVersion;
    QString buildNumber;
};

} // namespace tandril
