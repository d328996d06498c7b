#pragma once

#include "tandril/sigv4/signer.h"

#include <QString>
#include <QUrl>

namespace tandril::core {

// Where objects go and with which credentials: the four values the upload operations receive, plus the
// "s3_endpoint" setting that points at an S3-compatible store instead of AWS.
struct ObjectStoreConfig
{
    QString endpoint;
    QString region;
    QString bucket;
    QString accessKeyId;
    QString secretAccessKey;

    // Checks that nothing needed is missing and that the endpoint is an http(s) address; throws Failure.
    void validate() const;
    sigv4::Credentials credentials() const;
};

// An object's address. With an endpoint, path-style ("<endpoint>/<bucket>/<key>"); for AWS, virtual-hosted
// ("https://<bucket>.s3.<region>.amazonaws.com/<key>"). decodedPath is the path before encoding, the form the
// signer canonicalises.
struct ObjectAddress
{
    QUrl url;
    QString host;
    QString decodedPath;
};

ObjectAddress objectAddress(const ObjectStoreConfig &config, const QString &key);

} // namespace tandril::core
