/*
 * Sorts a refresh answer by status first, then by whether the body carries both tokens as
 * non-empty texts.
 */
#include "infrastructure/api/refresh_outcome.h"

#include <QJsonObject>

namespace tandril {

namespace {

bool isNonEmptyText(const QJsonValue &value)
{
    return value.isString() && !value.toString().isEmpty();
}

} // namespace

RefreshOutcome classifyRefreshResponse(int status, const QJsonValue &body)
{
    // 401 and 403 mean rejected whatever the body says.
    if (status == 401 || status == 403)
        return RefreshOutcome::rejected;
    // Any other status, including 0, 201 or 500, is transient. So is a 200 whose body lacks either
    // token.
    if (status != 200 || !body.isObject())
        return RefreshOutcome::transient;
    const QJsonObject object = body.toObject();
    if (isNonEmptyText(object.value(QStringLiteral("access_token"))) &&
        isNonEmptyText(object.value(QStringLiteral("refresh_token"))))
        return RefreshOutcome::ok;
    return RefreshOutcome::transient;
}

} // namespace tandril
