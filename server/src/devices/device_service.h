#pragma once

#include "accounts/clock.h"
#include "store/database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tandril::server {

struct DeviceView
{
    std::string deviceId;
    std::string name;
    std::string platform;
    std::string appVersion;
    std::int64_t createdAt = 0;
    std::int64_t lastSeenAt = 0;
};

// The devices an account has registered, keyed by the device's own identifier.
class DeviceService
{
public:
    DeviceService(Database &db, const Clock &clock) : m_db(db), m_clock(clock) {}

    // Inserts the device or updates the one with the same identifier.
    DeviceView upsert(const std::string &userId, const DeviceView &device);
    std::vector<DeviceView> devicesOf(const std::string &userId) const;

private:
    Database &m_db;
    const Clock &m_clock;
};

} // namespace tandril::server
