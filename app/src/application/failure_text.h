#pragma once

#include <QString>

#include <exception>

namespace tandril {

// The text form of a failure as the state holders store it: a tandril::Failure's own text, any other exception's
// what(), and "Unknown error" for something that is not an exception at all.
QString failureText(const std::exception &failure);
QString failureText(std::exception_ptr failure);

} // namespace tandril
