#pragma once

#include <QString>

namespace tandril {

enum class UpdateUrgency
{
    none,
    optional,
    forced, // the running build is below the lowest supported one
};

// What the update check found: how urgent, and what the manifest says of the newest build.
struct UpdateInfo
{
    UpdateUrgency urgency = UpdateUrgency::none;
    QString version;
    qint64 build = 0;
    QString downloadUrl;
    QString releaseNotes;

    // Urgency none, everything else empty or 0.
    static UpdateInfo noUpdate() { return {}; }

    bool operator==(const UpdateInfo &) const = default;
};

} // namespace tandril
