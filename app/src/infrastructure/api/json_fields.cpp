/*
 * Reads typed members of response objects and throws a ParseFailure that names the member and the
 * expected kind when a value has the wrong type. The optional readers treat a missing member and a
 * JSON null alike as none.
 */
#include "infrastructure/api/json_fields.h"

#include "infrastructure/api/parse_failure.h"

#include <cmath>

namespace tandril::json_fields {

namespace {

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Marked noreturn, so the callers need no value after calling it.
[[noreturn]] void fail(const QString &key, const char *expected)
{
    throw ParseFailure(QStringLiteral("Unexpected response: \"") + key + QStringLiteral("\" is not ") +
                       QLatin1String(expected));
}

} // namespace

QJsonObject requireObject(const QJsonValue &value, const QString &what)
{
    // what is the caller's wording for the value, such as which body or member it is.
    if (!value.isObject())
        throw ParseFailure(QStringLiteral("Unexpected response: ") + what + QStringLiteral(" is not an object"));
    return value.toObject();
}

QString requireText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // A missing member reads as undefined and fails this check, so a required text may be neither
    // absent nor null.
    if (!value.isString())
        fail(key, "a text");
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        fail(key, "a text");
    return value.toString();
}

std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    // A non-number converts to 0 here but is caught by isDouble below. 1.5 fails the truncation
    // test, 1e20 fails the range test, and 42.0 passes.
    const double number = value.toDouble();
    constexpr double limit = 9007199254740992.0; // 2^53: every integer below is exact in a double
    if (!value.isDouble() || std::trunc(number) != number || std::abs(number) > limit)
        fail(key, "an integer");
    return value.toInteger();
}

} // namespace tandril::json_fields
