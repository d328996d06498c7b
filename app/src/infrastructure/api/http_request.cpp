/*
 * Keeps request headers as an ordered list matched by name without regard to case. Setting
 * "authorization" therefore replaces an existing "Authorization" value in place, keeping the
 * original spelling and position.
 */
#include "infrastructure/api/http_request.h"

namespace tandril {

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &[existingName, existingValue] : headers) {
        if (existingName.compare(name, Qt::CaseInsensitive) == 0) {
            existingValue = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[existingName, existingValue] : headers) {
        if (existingName.compare(name, Qt::CaseInsensitive) == 0)
            return existingValue;
    }
    // An absent header and a header set to an empty value both give an empty array.
    return {};
}

} // namespace tandril
