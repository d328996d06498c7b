/*
 * Finds and creates the data directory, then starts the core behind the bridge, turning any
 * std::exception into a StartupResult. The bridge is initialised first. The api accessor reaches
 * lib->api() lazily, so both the settings store and initAppCore use it only after init has
 * completed.
 */
#include "startup/bring_up_core.h"

#include "infrastructure/settings/core_settings_store.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

namespace tandril {

QString resolveDataDir(const DeploymentConfig &config)
{
    QString dir = config.dataDir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // cleanPath drops a trailing slash and ".." steps; for example "/tmp/a/../d/" becomes
    // "/tmp/d". The mkpath result is not checked.
    dir = QDir::cleanPath(dir);
    QDir().mkpath(dir);
    return dir;
}

QCoro::Task<StartupResult>
bringUpCore(bridge::CoreLib *lib, DeploymentConfig config, std::function<QString()> newDeviceId)
{
    StartupResult result;
    try {
        co_await lib->init();
        auto api = [lib]() -> bridge::CoreApi & { return lib->api(); };
        CoreSettingsStore settings(api);
        const QString dataDir = resolveDataDir(config);
        result.signedIn = _initCore(CoreStartup{
            .initAppCore =
                [api](const QString &path, const QString &deviceId) {
                    api().initAppCore({.dbPath = path, .deviceId = deviceId});
                },
            .settings = settings,
            .newDeviceId = std::move(newDeviceId),
            .dataDir = dataDir,
            .config = std::move(config),
        });
    } catch (const std::exception &e) {
        // signedIn is reset because the failure may have come before or during _initCore.
        result.failed = true;
        result.signedIn = false;
        result.error = QString::fromUtf8(e.what());
        qDebug().noquote() << QStringLiteral("Tandril: startup failed — ") + result.error + QLatin1Char('\n') +
                                  result.stackTrace;
    }
    co_return result;
}

} // namespace tandril
