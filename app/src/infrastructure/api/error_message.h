#pragma once

#include <QString>

#include <exception>

namespace tandril {

// The text a screen shows for a failed backend call: for an HTTP failure, the "message" of its JSON error body,
// else the client's own description, else "Network error"; any other failure as its own text.
QString errorMessageFor(const std::exception &failure);

} // namespace tandril
