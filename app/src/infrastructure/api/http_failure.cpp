/*
 * Builds HttpFailure values through two factories that fix hasResponse, so a failure without a
 * response always has status 0 and a null body.
 */
#include "infrastructure/api/http_failure.h"

namespace tandril {

// The base Failure text falls back to "Network error" for an empty description, while
// description() still returns the empty one.
HttpFailure::HttpFailure(bool hasResponse, int status, QJsonValue body, QString description)
    : Failure(description.isEmpty() ? QStringLiteral("Network error") : description), m_hasResponse(hasResponse),
      m_status(status), m_body(std::move(body)), m_description(std::move(description))
{}

HttpFailure HttpFailure::withoutResponse(QString description)
{
    return HttpFailure(false, 0, QJsonValue(), std::move(description));
}

HttpFailure HttpFailure::fromResponse(int status, QJsonValue body, QString description)
{
    return HttpFailure(true, status, std::move(body), std::move(description));
}

} // namespace tandril
