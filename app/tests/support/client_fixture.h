#pragma once

#include "infrastructure/api/backend_api.h"
#include "support/fake_clock.h"
#include "support/flaky_settings_store.h"
#include "support/stub_https_server.h"
#include "support/test_certificate.h"

namespace tandril::testing {

// The shared client wired as the application wires it, talking TLS to a scripted stub on loopback that it trusts
// through the extra CA file, with time standing still until the test moves it.
struct ClientFixture
{
    explicit ClientFixture(const TestCertificate &certificate)
        : server(certificate, [this] { return clock.now(); }),
          api(ApiConfig{.backendHost = server.host(), .extraCaFile = certificate.certificateFile()},
              settings,
              clock,
              &lifecycle)
    {
        session.setOnSessionEnded([this] { ++sessionEndedCalls; });
    }

    void signIn(const QString &accessToken, const QString &refreshToken)
    {
        settings.set(QStringLiteral("mw_access_token"), accessToken);
        settings.set(QStringLiteral("access_token"), accessToken);
        settings.set(QStringLiteral("mw_refresh_token"), refreshToken);
    }

    FakeClock clock;
    FlakySettingsStore settings;
    StubHttpsServer server;
    AppLifecycle lifecycle;
    BackendApi api;
    SessionKeeper &session = api.session;
    ApiClient &client = api.apiClient;
    int sessionEndedCalls = 0;
};

} // namespace tandril::testing
