#pragma once

#include "infrastructure/api/api_client.h"
#include "infrastructure/api/http_transport.h"
#include "infrastructure/api/session_keeper.h"

namespace tandril {

// The backend client as the application holds it for its whole life: one transport, the session keeper and the
// shared client `apiClient` the endpoint services send through.
struct BackendApi
{
    BackendApi(ApiConfig config, SettingsStore &settings, Clock &clock, AppLifecycle *lifecycle)
        : transport(std::move(config)), session(settings, transport, clock, lifecycle),
          apiClient(settings, transport, session)
    {}

    HttpTransport transport;
    SessionKeeper session;
    ApiClient apiClient;
};

} // namespace tandril
