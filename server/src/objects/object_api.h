#pragma once

#include "accounts/clock.h"
#include "http/message.h"
#include "objects/object_store.h"
#include "objects/s3_auth.h"

#include <string>

namespace tandril::server {

// The S3-compatible subset on one bucket, path-style: PUT, GET, HEAD and DELETE of "/BUCKET/KEY", each signed
// with AWS Signature Version 4 (header or presigned query). Objects older than the retention are gone.
class ObjectApi
{
public:
    ObjectApi(
        ObjectStore &store, S3Credentials credentials, std::string bucket, const Clock &clock, std::int64_t retention);

    // Whether the request is addressed to the bucket.
    bool owns(const Request &request) const;
    Response handle(const Request &request) const;

private:
    Response perform(const Request &request, const std::string &key) const;

    ObjectStore &m_store;
    S3Credentials m_credentials;
    std::string m_bucket;
    const Clock &m_clock;
    std::int64_t m_retention;
};

} // namespace tandril::server
