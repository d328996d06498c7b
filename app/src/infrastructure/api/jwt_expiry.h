#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tandril {

// The expiry of an access token: the integer "exp" claim of its middle, JSON piece (see jwtPayload), as a UTC
// time. None when the token is empty or that piece cannot be read.
std::optional<QDateTime> _jwtExpiry(const QString &token);

} // namespace tandril
