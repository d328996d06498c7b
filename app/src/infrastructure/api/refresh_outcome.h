#pragma once

#include <QJsonValue>

namespace tandril {

// What one refresh request came to: new tokens, a failure worth trying again, or a refresh token the backend no
// longer accepts.
enum class RefreshOutcome
{
    ok,
    transient,
    rejected,
};

// Classifies the answer to POST "/api/v1/auth/refresh". status is 0 when the answer carried none.
RefreshOutcome classifyRefreshResponse(int status, const QJsonValue &body);

} // namespace tandril
