/*
 * Builds the DeploymentConfig in three layers: the struct's defaults, then the INI file if one is
 * found, then TANDRIL_* environment variables. One Entry table drives both the file and the
 * environment pass, so a new setting needs one row here plus its field.
 */
#include "infrastructure/config/deployment_config.h"

#include "tandril/failure.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tandril {

namespace {

struct Entry
{
    // A pointer to member, so readFile and applyEnvironment write config.*field without knowing
    // which setting it is.
    QString DeploymentConfig::*field;
    const char *iniKey;
    const char *environmentVariable;
};

const Entry entries[] = {
    {&DeploymentConfig::backendHost, "backend/host", "TANDRIL_BACKEND_HOST"},
    {&DeploymentConfig::s3Region, "s3/region", "TANDRIL_S3_REGION"},
    {&DeploymentConfig::s3Bucket, "s3/bucket", "TANDRIL_S3_BUCKET"},
    {&DeploymentConfig::s3AccessKeyId, "s3/access_key_id", "TANDRIL_S3_ACCESS_KEY_ID"},
    {&DeploymentConfig::s3SecretAccessKey, "s3/secret_access_key", "TANDRIL_S3_SECRET_ACCESS_KEY"},
    {&DeploymentConfig::s3Endpoint, "s3/endpoint", "TANDRIL_S3_ENDPOINT"},
    {&DeploymentConfig::updateManifestUrl, "update/manifest_url", "TANDRIL_UPDATE_MANIFEST_URL"},
    {&DeploymentConfig::caFile, "tls/ca_file", "TANDRIL_CA_FILE"},
    {&DeploymentConfig::dataDir, "data/dir", "TANDRIL_DATA_DIR"},
};

void readFile(DeploymentConfig &config, const QString &path)
{
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw Failure(QStringLiteral("The configuration file %1 could not be read").arg(path));
    for (const Entry &entry : entries) {
        const QString key = QLatin1StringView(entry.iniKey);
        // A key missing from the file leaves the default value in place.
        if (!ini.contains(key))
            continue;
        // An unquoted value with commas comes back as a list; the configuration means the text as written.
        const QVariant value = ini.value(key);
        // Example: host=a,b reads as a two-entry list and is joined back to "a,b"; every value is
        // trimmed.
        config.*entry.field =
            (value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString())
                .trimmed();
    }
}

void applyEnvironment(DeploymentConfig &config, const QProcessEnvironment &environment)
{
    for (const Entry &entry : entries) {
        const QString name = QLatin1StringView(entry.environmentVariable);
        // A variable that is set but empty still overrides, leaving the field empty.
        if (environment.contains(name))
            config.*entry.field = environment.value(name).trimmed();
    }
}

} // namespace

ConfigFileChoice chooseConfigFile(const QStringList &arguments, const QString &executableDir)
{
    const QString option = QStringLiteral("--config");
    // Index 0 is the program name; the first --config found wins, and the argument after it is
    // taken as the file even if it starts with --.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == option) {
            if (i + 1 >= arguments.size())
                throw Failure(QStringLiteral("--config needs a file name"));
            return {arguments[i + 1], true};
        }
        // Example: --config=/etc/t.ini gives {"/etc/t.ini", true}; --config= gives an empty path,
        // which loadDeploymentConfig then refuses.
        if (argument.startsWith(option + QLatin1Char('=')))
            return {argument.mid(option.size() + 1), true};
    }
    return {QDir(executableDir).filePath(QStringLiteral("tandril.ini")), false};
}

DeploymentConfig
loadDeploymentConfig(const QStringList &arguments, const QString &executableDir, const QProcessEnvironment &environment)
{
    DeploymentConfig config;
    const ConfigFileChoice file = chooseConfigFile(arguments, executableDir);
    const QFileInfo info(file.path);
    // Only an explicitly named file must exist and be readable; the default tandril.ini may be
    // absent, and a directory at that path is skipped.
    if (file.explicitlyNamed && !(info.isFile() && info.isReadable()))
        throw Failure(QStringLiteral("The configuration file %1 does not exist or cannot be read").arg(file.path));
    if (info.isFile())
        readFile(config, file.path);
    applyEnvironment(config, environment);
    return config;
}

} // namespace tandril
