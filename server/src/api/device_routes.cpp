/*
 * Registers the device endpoints for the authenticated caller. POST builds a DeviceView from the
 * body, lets DeviceService upsert it under the caller's user id, and echoes the stored view. GET
 * lists every device of the caller through the same deviceJson shape.
 */
#include "accounts/account_service.h"
#include "api/routes.h"
#include "devices/device_service.h"
#include "http/http_error.h"
#include "http/json_body.h"

#include <nlohmann/json.hpp>

namespace tandril::server {
namespace {

// One JSON shape for both endpoints, so a device reads the same whether it was just upserted or
// listed.
nlohmann::json deviceJson(const DeviceView &device)
{
    return {{"device_id", device.deviceId},
            {"name", device.name},
            {"platform", device.platform},
            {"app_version", device.appVersion},
            {"created_at", device.createdAt},
            {"last_seen_at", device.lastSeenAt}};
}

} // namespace

void addDeviceRoutes(Router &router, AccountService &accounts, DeviceService &devices)
{
    router.add("POST", "/api/v1/devices", [&accounts, &devices](const Request &request, const PathParams &) {
        const Caller caller = accounts.authenticate(request.authorization);
        const JsonBody body(request);
        DeviceView device;
        device.deviceId = body.text("device_id", 128);
        // text accepts an empty string, but an empty id cannot key a device, so it is refused here
        // with 400.
        if (device.deviceId.empty())
            throw HttpError(400, "\"device_id\" must not be empty.");
        // Optional members default to empty strings, so a re-registration without them passes
        // empty values to upsert.
        device.name = body.optionalText("name", 100).value_or("");
        device.platform = body.optionalText("platform", 32).value_or("");
        device.appVersion = body.optionalText("app_version", 32).value_or("");
        // Answers the view upsert returns, so timestamps set by the service appear in the
        // response.
        return jsonResponse(200, deviceJson(devices.upsert(caller.userId, device)));
    });

    router.add("GET", "/api/v1/devices", [&accounts, &devices](const Request &request, const PathParams &) {
        const Caller caller = accounts.authenticate(request.authorization);
        nlohmann::json list = nlohmann::json::array();
        for (const DeviceView &device : devices.devicesOf(caller.userId))
            list.push_back(deviceJson(device));
        return jsonResponse(200, {{"devices", list}});
    });
}

} // namespace tandril::server
