#pragma once

#include <QString>

#include <optional>

namespace tandril {

// The device identifier an access token claims ("did" in its payload), or none. The signature is not checked:
// the value only tells the core which device identity to use. Never throws.
std::optional<QString> _deviceIdFromJwt(const QString &token);

} // namespace tandril
