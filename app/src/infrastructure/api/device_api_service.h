#pragma once

#include <QCoroTask>
#include <QString>

namespace tandril {

class ApiClient;

// Registers this device with the signed-in account.
class DeviceApiService
{
public:
    static constexpr const char *appVersion = "0.1.0";

    explicit DeviceApiService(ApiClient &client) : m_client(client) {}

    // deviceId is the stored "mw_device_id"; an empty one is sent as "".
    QCoro::Task<> registerDevice(QString deviceId);

private:
    ApiClient &m_client;
};

} // namespace tandril
