/*
 * Prepares the core at startup. It opens its database, gives the device a lasting identifier,
 * copies the object-storage settings into the core, and, for a signed-in user, stores what the
 * connection needs. Failures of the database openings and the object-storage writes are only
 * logged.
 */
#include "startup/init_core.h"

#include "startup/device_id_from_jwt.h"

#include <QDebug>
#include <QUuid>

namespace tandril {

namespace {

// Only std::exception failures are caught; each is logged and startup carries on.
void initAppCoreIgnoringErrors(const CoreStartup &startup, const QString &path, const QString &deviceId)
{
    try {
        startup.initAppCore(path, deviceId);
    } catch (const std::exception &e) {
        qDebug().noquote() << "Tandril: initAppCore failed:" << e.what();
    }
}

// The identifier is created once and stored, so later startups reuse it. Failures reading or
// writing it are not caught here.
QString ensureDeviceId(const CoreStartup &startup)
{
    QString deviceId = startup.settings.value(QStringLiteral("mw_device_id"));
    if (deviceId.isEmpty()) {
        deviceId = startup.newDeviceId();
        startup.settings.set(QStringLiteral("mw_device_id"), deviceId);
    }
    return deviceId;
}

void storeObjectStorageSettings(const CoreStartup &startup)
{
    const DeploymentConfig &config = startup.config;
    // A failing write skips the remaining ones in the block. An empty endpoint is not written, so
    // any endpoint stored earlier stays.
    try {
        startup.settings.set(QStringLiteral("s3_region"), config.s3Region);
        startup.settings.set(QStringLiteral("s3_access_key_id"), config.s3AccessKeyId);
        startup.settings.set(QStringLiteral("s3_secret_access_key"), config.s3SecretAccessKey);
        startup.settings.set(QStringLiteral("s3_bucket"), config.s3Bucket);
        if (!config.s3Endpoint.isEmpty())
            startup.settings.set(QStringLiteral("s3_endpoint"), config.s3Endpoint);
    } catch (const std::exception &e) {
        qDebug().noquote() << "Tandril: storing the object-storage settings failed:" << e.what();
    }
}

} // namespace

QString databasePath(const QString &dataDir)
{
    // For example, "/home/u/data" gives "/home/u/data/mosswick.db".
    return dataDir + QStringLiteral("/mosswick.db");
}

bool _initCore(const CoreStartup &startup)
{
    const QString path = databasePath(startup.dataDir);
    // The database is opened before ensureDeviceId reads the settings store, then opened again
    // with the identifier it returns.
    initAppCoreIgnoringErrors(startup, path, QStringLiteral("placeholder"));
    const QString deviceId = ensureDeviceId(startup);
    initAppCoreIgnoringErrors(startup, path, deviceId);
    storeObjectStorageSettings(startup);

    const QString accessToken = startup.settings.value(QStringLiteral("mw_access_token"));
    // Without a stored access token no user is signed in. The object-storage settings have still
    // been stored.
    if (accessToken.isEmpty())
        return false;

    // An empty claim is no identity: "" and none mean the same in the settings store.
    const QString claimed = _deviceIdFromJwt(accessToken).value_or(QString());
    startup.settings.set(QStringLiteral("backend_ws_url"), startup.config.websocketUrl());
    startup.settings.set(QStringLiteral("access_token"), accessToken);
    // A token claiming "d-1" gives "d-1". A token with no claim gives the local identifier from
    // ensureDeviceId.
    startup.settings.set(QStringLiteral("auth_device_id"), claimed.isEmpty() ? deviceId : claimed);
    return true;
}

QString newUuidV4()
{
    // WithoutBraces and toLower give the 36-character 8-4-4-4-12 form, such as "3f2a…-…".
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace tandril
