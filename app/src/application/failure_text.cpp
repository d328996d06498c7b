/*
 * Turns a failure into display text: a tandril::Failure gives its own text, other exceptions give
 * their what() as UTF-8, and anything else gives a fixed fallback.
 */
#include "application/failure_text.h"

#include <tandril/failure.h>

namespace tandril {

QString failureText(const std::exception &failure)
{
    if (const auto *own = dynamic_cast<const Failure *>(&failure))
        return own->text();
    return QString::fromUtf8(failure.what());
}

QString failureText(std::exception_ptr failure)
{
    try {
        // Rethrowing recovers the stored exception's type, so the std::exception overload can be
        // chosen.
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return failureText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace tandril
