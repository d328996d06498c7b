#pragma once

#include "tandril/failure.h"

namespace tandril::wire {

// Bytes that do not decode as the expected type: short buffer, bad UTF-8, a negative or oversized count,
// trailing bytes.
class DecodeError : public Failure
{
public:
    using Failure::Failure;
};

// The core answered with outcome code 1: the text is the core's own error text, raised unchanged.
class CoreError : public Failure
{
public:
    using Failure::Failure;
};

// The core answered with outcome code 1 for an operation that has no error decoder; the raw result bytes travel
// with the error.
class UndecodableCoreError : public Failure
{
public:
    UndecodableCoreError(QByteArray raw)
        : Failure(
              QStringLiteral("Core reported an error for an operation that cannot fail (%1 bytes)").arg(raw.size())),
          m_raw(std::move(raw))
    {}
    const QByteArray &rawBytes() const noexcept { return m_raw; }

private:
    QByteArray m_raw;
};

// Outcome code 2.
class StreamClosedError : public Failure
{
public:
    StreamClosedError() : Failure(QStringLiteral("Stream closed")) {}
};

// Outcome code 3, or a dispatch that failed before a result existed.
class PanicError : public Failure
{
public:
    using Failure::Failure;
};

} // namespace tandril::wire
