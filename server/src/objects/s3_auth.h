#pragma once

#include "http/message.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tandril::server {

// A refusal of the object store, answered as S3's XML error document.
class S3Error : public std::runtime_error
{
public:
    S3Error(int status, std::string code, const std::string &message)
        : std::runtime_error(message), m_status(status), m_code(std::move(code))
    {}
    int status() const { return m_status; }
    const std::string &code() const { return m_code; }

private:
    int m_status;
    std::string m_code;
};

struct S3Credentials
{
    std::string accessKey;
    std::string secretKey;
    std::string region;
};

// Checks a request's AWS Signature Version 4, in the Authorization header or in a presigned query, against the
// one key pair at time now (Unix seconds). Throws S3Error when it does not hold: unknown key, wrong scope, a clock
// more than 15 minutes off, an expired link (at most 7 days), a body that does not match its signed hash, or a
// signature that does not match.
void verifyS3Signature(const Request &request, const S3Credentials &credentials, std::int64_t now);

} // namespace tandril::server
