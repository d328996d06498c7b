#pragma once

#include "application/update_info.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QSettings>

#include <functional>
#include <memory>
#include <optional>

namespace tandril {

// Tells whether a newer build is published: fetches the update manifest, reads its member for the running
// platform ("linux" here) and compares its build numbers with the running build. An optional update is offered at
// most once a local day and never again for a build the user declined; both are remembered in the platform's
// key-value preferences ("update_dismissed_build", "update_last_prompt_day"). Nothing here reports a failure.
class UpdateService
{
public:
    using PreferencesSource = std::function<std::unique_ptr<QSettings>()>;

    struct Options
    {
        QString manifestUrl{};                    // an https URL of "manifest.json"
        QString extraCaFile{};                    // a CA trusted besides the system's, or ""
        QString runningBuild{};                   // the running build number as text
        QString platform{};                       // the manifest member to read; "" is the running platform
        PreferencesSource preferences{};          // none opens the application's QSettings
        std::function<QDateTime()> now{};         // none is the wall clock
        std::chrono::milliseconds timeout{6'000}; // for sending and for receiving
    };

    explicit UpdateService(Options options);

    // Fetches and decides; any failure yields the no-update value.
    QCoro::Task<UpdateInfo> check();
    // check(), then the prompting rules: the update to offer now, or none. What the shell calls when it is first
    // shown; it shows the dialog for the answer.
    QCoro::Task<std::optional<UpdateInfo>> updateToOffer();

    // Raises a Failure when a member has the wrong type.
    static UpdateInfo decide(qint64 runningBuild, const QJsonObject &platformManifest);
    static bool shouldPrompt(qint64 declinedBuild,
                             const UpdateInfo &info,
                             const std::optional<QString> &lastPromptDay,
                             const QString &today);
    // The decimal build number, 0 when the text is not one.
    static qint64 parseBuildNumber(const QString &text);

    // The prompting rule over the stored preferences; stores today when it answers true for an optional update.
    // A failing preferences store answers true.
    bool _shouldPrompt(const UpdateInfo &info);
    // "Later": the build is not offered again. Failures are ignored.
    void _dismiss(const UpdateInfo &info);

private:
    std::unique_ptr<QSettings> openPreferences() const;
    QString today() const;

    Options m_options;
};

} // namespace tandril
