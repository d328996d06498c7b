#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tandril {

// The claims of a token: its second "."-separated piece, read as base64 in either alphabet ("-" or "+", "_" or
// "/"), padded or not, then as UTF-8 JSON that must be an object. None on any failure. The signature is not
// checked: the claims only tell this side what the token says of itself.
std::optional<QJsonObject> jwtPayload(const QString &token);

} // namespace tandril
