#pragma once

#include <QDateTime>

#include <cstdint>

namespace tandril::core {

// Where the core takes the present time from; tests pass their own.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() const = 0;
};

class SystemClock final : public Clock
{
public:
    std::int64_t nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

// ISO 8601 in UTC with milliseconds: 2026-01-02T03:04:05.678Z.
inline QString isoTime(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace tandril::core
