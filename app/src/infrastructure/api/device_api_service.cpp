/*
 * Registers this device by posting its id, a display name, the platform word and the fixed app
 * version to /api/v1/devices; the response body is ignored.
 */
#include "infrastructure/api/device_api_service.h"

#include "infrastructure/api/api_client.h"
#include "infrastructure/api/json_body.h"
#include "infrastructure/api/platform_word.h"

namespace tandril {

namespace {

QString deviceName(const QString &platform)
{
    // Upper-cases only the first character: "linux" gives "Linux Device", and an empty word gives
    // " Device".
    return platform.left(1).toUpper() + platform.mid(1) + QStringLiteral(" Device");
}

} // namespace

QCoro::Task<> DeviceApiService::registerDevice(QString deviceId)
{
    const QString platform = platformWord();
    // Built apart from the co_await: g++ 12 mishandles a builder temporary living across the suspension.
    OrderedJsonObject body;
    body.add(QStringLiteral("device_id"), deviceId)
        .add(QStringLiteral("name"), deviceName(platform))
        .add(QStringLiteral("platform"), platform)
        .add(QStringLiteral("app_version"), QLatin1String(appVersion));
    const QByteArray json = body.toJson();
    co_await m_client.post(QStringLiteral("/api/v1/devices"), json);
}

} // namespace tandril
