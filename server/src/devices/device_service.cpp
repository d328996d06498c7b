/*
 * Stores and lists each account's devices in the devices table. upsert writes a device and reads
 * it back inside one transaction. Both methods map rows through deviceFromRow, which depends on
 * the column order of kDeviceColumns.
 */
#include "devices/device_service.h"

namespace tandril::server {
namespace {

// Ends with a space so a WHERE clause can be appended directly.
const char *kDeviceColumns = "SELECT device_id, name, platform, app_version, created_at, last_seen_at FROM devices ";

DeviceView deviceFromRow(const SqlRow &row)
{
    return {row.text(0), row.text(1), row.text(2), row.text(3), row.integer(4), row.integer(5)};
}

} // namespace

DeviceView DeviceService::upsert(const std::string &userId, const DeviceView &device)
{
    DeviceView stored;
    m_db.transaction([&](Sql &sql) {
        const std::int64_t now = m_clock.now();
        // On a conflict created_at is left untouched, so a re-registered device keeps its first
        // registration time while the other fields and last_seen_at are refreshed.
        sql.run(
            "INSERT INTO devices (user_id, device_id, name, platform, app_version, created_at, last_seen_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, device_id) DO UPDATE SET name = excluded.name, "
            "platform = excluded.platform, app_version = excluded.app_version, last_seen_at = excluded.last_seen_at",
            {userId, device.deviceId, device.name, device.platform, device.appVersion, now, now});
        // The row is read back in the same transaction so the caller gets the stored created_at,
        // not the one just proposed.
        stored = deviceFromRow(
            *sql.one(std::string(kDeviceColumns) + "WHERE user_id = ? AND device_id = ?", {userId, device.deviceId}));
    });
    return stored;
}

std::vector<DeviceView> DeviceService::devicesOf(const std::string &userId) const
{
    std::vector<DeviceView> devices;
    m_db.read([&](Sql &sql) {
        for (const SqlRow &row :
             sql.run(std::string(kDeviceColumns) + "WHERE user_id = ? ORDER BY created_at, device_id", {userId}).rows)
            devices.push_back(deviceFromRow(row));
    });
    return devices;
}

} // namespace tandril::server
