#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tandril {

// Values given at deployment, never compiled in: an INI file (tandril.ini beside the executable, or the file named
// by --config), each value overridden by its TANDRIL_* environment variable.
//
//   [backend]  host=api.example.com                 TANDRIL_BACKEND_HOST
//   [s3]       region=ap-south-1                    TANDRIL_S3_REGION
//              bucket=tandril-data                  TANDRIL_S3_BUCKET
//              access_key_id=...                    TANDRIL_S3_ACCESS_KEY_ID
//              secret_access_key=...                TANDRIL_S3_SECRET_ACCESS_KEY
//              endpoint=https://storage.local:9000  TANDRIL_S3_ENDPOINT (storage other than AWS)
//   [update]   manifest_url=https://.../manifest.json  TANDRIL_UPDATE_MANIFEST_URL
//   [tls]      ca_file=/etc/tandril/ca.pem          TANDRIL_CA_FILE (an extra trusted CA)
//   [data]     dir=/path                            TANDRIL_DATA_DIR (instead of the application-support dir)
struct DeploymentConfig
{
    QString backendHost;
    QString s3Region = QStringLiteral("ap-south-1");
    QString s3Bucket = QStringLiteral("tandril-data");
    QString s3AccessKeyId;
    QString s3SecretAccessKey;
    QString s3Endpoint;
    QString updateManifestUrl;
    QString caFile;
    QString dataDir;

    // "wss://" + backend host + "/ws".
    QString websocketUrl() const { return QStringLiteral("wss://") + backendHost + QStringLiteral("/ws"); }
};

// Where the configuration file is: the value of --config FILE (or --config=FILE) among the arguments, else
// tandril.ini in executableDir. explicitlyNamed tells whether --config was given.
struct ConfigFileChoice
{
    QString path;
    bool explicitlyNamed = false;
};
ConfigFileChoice chooseConfigFile(const QStringList &arguments, const QString &executableDir);

// Reads the file (a missing tandril.ini beside the executable is no error) and applies the environment.
// Throws tandril::Failure when a file named with --config cannot be read, or --config has no value.
DeploymentConfig loadDeploymentConfig(const QStringList &arguments,
                                      const QString &executableDir,
                                      const QProcessEnvironment &environment);

} // namespace tandril
