/*
 * Validates the object-store settings, turns them into signing credentials, and builds an object's
 * URL, Host header value and unencoded path. objectAddress uses AWS virtual-hosted addressing when
 * no endpoint is set, and otherwise path-style addressing under the endpoint's own path. The URL's
 * path is the decoded path run through the signer's uriEncode, so the URL is built from the same
 * path that is signed.
 */
#include "storage_net/object_store_config.h"

#include "tandril/failure.h"

namespace tandril::core {

void ObjectStoreConfig::validate() const
{
    // The credential fields are checked first; the endpoint is optional, and an empty one means
    // AWS.
    if (region.isEmpty() || bucket.isEmpty() || accessKeyId.isEmpty() || secretAccessKey.isEmpty())
        throw Failure(QStringLiteral("Object storage is not configured: region, bucket and keys are required"));
    if (!endpoint.isEmpty()) {
        const QUrl url(endpoint, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() ||
            (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http")))
            throw Failure(QStringLiteral("The object storage endpoint is not an http(s) address: ") + endpoint);
    }
}

sigv4::Credentials ObjectStoreConfig::credentials() const
{
    return {accessKeyId.toStdString(), secretAccessKey.toStdString(), region.toStdString(), "s3"};
}

namespace {

QString encodedPath(const QString &decoded)
{
    return QString::fromStdString(sigv4::uriEncode(decoded.toStdString(), true));
}

bool hasDefaultPort(const QUrl &url)
{
    const int port = url.port();
    // Port -1 means the URL named no port. An explicit 443 on https or 80 on http also counts as
    // default.
    return port < 0 || (url.scheme() == QStringLiteral("https") && port == 443) ||
           (url.scheme() == QStringLiteral("http") && port == 80);
}

// host[:port] as the Host header carries it: the port only when it is not the scheme's own.
QString hostHeader(const QUrl &url)
{
    return hasDefaultPort(url) ? url.host(QUrl::FullyEncoded)
                               : url.host(QUrl::FullyEncoded) + u':' + QString::number(url.port());
}

} // namespace

ObjectAddress objectAddress(const ObjectStoreConfig &config, const QString &key)
{
    ObjectAddress address;
    QUrl base;
    if (config.endpoint.isEmpty()) {
        // With no endpoint, the bucket goes in the host name and the path is just "/<key>".
        base = QUrl(QStringLiteral("https://%1.s3.%2.amazonaws.com").arg(config.bucket, config.region));
        address.decodedPath = u'/' + key;
    } else {
        base = QUrl(config.endpoint, QUrl::StrictMode);
        QString prefix = base.path();
        while (prefix.endsWith(u'/'))
            prefix.chop(1);
        address.decodedPath = prefix + u'/' + config.bucket + u'/' + key;
    }
    address.host = hostHeader(base);
    if (hasDefaultPort(base))
        base.setPort(-1);
    const QString authority = base.authority(QUrl::FullyEncoded);
    // The path is already encoded, so the whole string is parsed with fromEncoded and the escapes
    // made by uriEncode are kept as written.
    address.url = QUrl::fromEncoded(
        (base.scheme() + QStringLiteral("://") + authority + encodedPath(address.decodedPath)).toUtf8(),
        QUrl::StrictMode);
    return address;
}

} // namespace tandril::core
