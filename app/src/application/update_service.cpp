/*
 * Decides whether to offer an update. check fetches the manifest over HTTPS, takes the member for
 * the configured platform and lets decide compare its build numbers with the running build; any
 * failure becomes the no-update value. updateToOffer then applies the prompting rule, which reads
 * the declined build and the last prompt day from the preferences and records today whenever it
 * prompts.
 */
#include "application/update_service.h"

#include "infrastructure/api/http_transport.h"
#include "infrastructure/api/platform_word.h"

#include <tandril/failure.h>

#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <cmath>

namespace tandril {

namespace {

const QString dismissedBuildKey = QStringLiteral("update_dismissed_build");
const QString lastPromptDayKey = QStringLiteral("update_last_prompt_day");

Failure wrongType(const QString &member)
{
    return Failure(QStringLiteral("The update manifest's \"") + member + QStringLiteral("\" has the wrong type"));
}

// An integer or a real, truncated; 0 when absent.
qint64 wholeNumber(const QJsonObject &object, const QString &member)
{
    // Absent and null both count as 0, so decide treats a missing build as no update.
    const QJsonValue value = object.value(member);
    if (value.isUndefined() || value.isNull())
        return 0;
    if (!value.isDouble())
        throw wrongType(member);
    const QVariant variant = value.toVariant();
    // A JSON integer comes back as a qint64 and is returned whole; any other number is truncated
    // toward zero, e.g. 12.9 gives 12 and -3.7 gives -3.
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double truncated = std::trunc(value.toDouble());
    // The bound keeps the cast inside qint64, whose largest value is about 9.22e18; infinities and
    // larger reals count as the wrong type.
    if (!std::isfinite(truncated) || std::fabs(truncated) >= 9.2e18)
        throw wrongType(member);
    return static_cast<qint64>(truncated);
}

// A text; "" when absent.
QString text(const QJsonObject &object, const QString &member)
{
    const QJsonValue value = object.value(member);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw wrongType(member);
    return value.toString();
}

} // namespace

UpdateService::UpdateService(Options options) : m_options(std::move(options))
{
    if (m_options.platform.isEmpty())
        m_options.platform = platformWord();
    if (!m_options.now)
        m_options.now = &QDateTime::currentDateTime;
}

qint64 UpdateService::parseBuildNumber(const QString &text)
{
    bool ok = false;
    // Base 10 only: text such as "12a" or "" fails and yields 0, which decide reads as an unknown
    // running build.
    const qint64 build = text.toLongLong(&ok, 10);
    return ok ? build : 0;
}

UpdateInfo UpdateService::decide(qint64 runningBuild, const QJsonObject &platformManifest)
{
    const qint64 build = wholeNumber(platformManifest, QStringLiteral("build"));
    const qint64 minBuild = wholeNumber(platformManifest, QStringLiteral("min_build"));
    const QString url = text(platformManifest, QStringLiteral("url"));
    const QString version = text(platformManifest, QStringLiteral("version"));
    const QString notes = text(platformManifest, QStringLiteral("notes"));
    // Without a known running build, a published build and a download URL there is nothing to
    // offer.
    if (runningBuild <= 0 || build <= 0 || url.isEmpty())
        return UpdateInfo::noUpdate();
    // min_build is checked first. With min_build 40 and build 45, running 39 is forced, running 42
    // is optional, and running 45 or above is none.
    const UpdateUrgency urgency = runningBuild < minBuild ? UpdateUrgency::forced
                                  : runningBuild < build  ? UpdateUrgency::optional
                                                          : UpdateUrgency::none;
    return UpdateInfo{
        .urgency = urgency, .version = version, .build = build, .downloadUrl = url, .releaseNotes = notes};
}

bool UpdateService::shouldPrompt(qint64 declinedBuild,
                                 const UpdateInfo &info,
                                 const std::optional<QString> &lastPromptDay,
                                 const QString &today)
{
    if (info.urgency == UpdateUrgency::forced)
        return true;
    if (info.urgency != UpdateUrgency::optional)
        return false;
    // A declined build also hides every older one, e.g. declining 45 hides 44 but not 46.
    if (declinedBuild >= info.build)
        return false;
    // At most once a local day: a prompt already recorded for today suppresses another.
    if (lastPromptDay && *lastPromptDay == today)
        return false;
    return true;
}

QCoro::Task<UpdateInfo> UpdateService::check()
{
    try {
        const QUrl url(m_options.manifestUrl);
        // Only an https URL with a host is fetched; anything else is no update, with no request
        // made.
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
            co_return UpdateInfo::noUpdate();
        // The URL's authority, port included, becomes the transport's host; its path and query
        // form the request.
        HttpTransport client(ApiConfig{.backendHost = url.authority(QUrl::FullyEncoded),
                                       .extraCaFile = m_options.extraCaFile,
                                       .connectTimeout = m_options.timeout,
                                       .receiveTimeout = m_options.timeout});
        // A named request: g++ 12 destroys a temporary inside a co_await expression twice.
        HttpRequest request{
            .method = "GET", .path = url.path(QUrl::FullyEncoded), .query = QUrlQuery(url.query(QUrl::FullyEncoded))};
        const HttpResponse response = co_await client.send(std::move(request));
        if (!response.body.isObject())
            co_return UpdateInfo::noUpdate();
        // The manifest is an object keyed by platform word; a missing or non-object member means
        // no update.
        const QJsonValue platform = response.body.toObject().value(m_options.platform);
        if (!platform.isObject())
            co_return UpdateInfo::noUpdate();
        co_return decide(parseBuildNumber(m_options.runningBuild), platform.toObject());
    } catch (...) {
        co_return UpdateInfo::noUpdate();
    }
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::updateToOffer()
{
    const UpdateInfo info = co_await check();
    if (info.urgency == UpdateUrgency::none || !_shouldPrompt(info))
        co_return std::nullopt;
    co_return info;
}

std::unique_ptr<QSettings> UpdateService::openPreferences() const
{
    std::unique_ptr<QSettings> preferences =
        m_options.preferences ? m_options.preferences() : std::make_unique<QSettings>();
    if (!preferences || preferences->status() != QSettings::NoError)
        throw Failure(QStringLiteral("The preferences cannot be opened"));
    return preferences;
}

QString UpdateService::today() const
{
    // The local calendar day is the first ten characters of the ISO text (year-month-day),
    // compared as plain text with the stored day.
    return m_options.now().toLocalTime().toString(Qt::ISODate).left(10);
}

bool UpdateService::_shouldPrompt(const UpdateInfo &info)
{
    if (info.urgency == UpdateUrgency::forced)
        return true;
    if (info.urgency == UpdateUrgency::none)
        return false;
    try {
        const std::unique_ptr<QSettings> preferences = openPreferences();
        const QString day = today();
        qint64 declinedBuild = 0;
        // An absent key means nothing was declined; a stored value that is not a number reaches
        // the catch and prompts.
        if (preferences->contains(dismissedBuildKey)) {
            bool ok = false;
            declinedBuild = preferences->value(dismissedBuildKey).toLongLong(&ok);
            if (!ok)
                throw Failure(QStringLiteral("The declined build is not a number"));
        }
        std::optional<QString> lastPromptDay;
        if (preferences->contains(lastPromptDayKey))
            lastPromptDay = preferences->value(lastPromptDayKey).toString();
        const bool prompt = shouldPrompt(declinedBuild, info, lastPromptDay, day);
        if (prompt) {
            // The day is stored only when prompting; a write that fails at sync also ends in
            // prompting.
            preferences->setValue(lastPromptDayKey, day);
            preferences->sync();
            if (preferences->status() != QSettings::NoError)
                throw Failure(QStringLiteral("The preferences cannot be written"));
        }
        return prompt;
    } catch (...) {
        // Any failure reading or writing the preferences errs toward showing the optional update.
        return true;
    }
}

void UpdateService::_dismiss(const UpdateInfo &info)
{
    try {
        const std::unique_ptr<QSettings> preferences = openPreferences();
        preferences->setValue(dismissedBuildKey, info.build);
        preferences->sync();
    } catch (...) {
        // The offer returns on a later day.
    }
}

} // namespace tandril
