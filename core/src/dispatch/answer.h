#pragma once

#include "tandril/failure.h"
#include "tandril/wire/result.h"

#include <exception>

namespace tandril::core {

// Runs body, which returns an encoded success, and turns what it throws into the result format: a Failure is an
// error reply with its text (code 1), anything else a panic (code 3). No exception leaves this function; if even
// the error reply cannot be allocated the result is empty and the host sees an undecodable reply.
template <typename Body>
wire::SealedBuffer answer(Body &&body) noexcept
{
    try {
        try {
            return body();
        } catch (const Failure &failure) {
            return wire::encodeFailure(wire::Outcome::Error, failure.text());
        } catch (const std::exception &e) {
            return wire::encodeFailure(wire::Outcome::Panic, QString::fromUtf8(e.what()));
        } catch (...) {
            return wire::encodeFailure(wire::Outcome::Panic, QStringLiteral("Unknown failure inside the core"));
        }
    } catch (...) {
        return {};
    }
}

} // namespace tandril::core
