#pragma once

#include "support/fake_history_core.h"
#include "support/fake_sync_core.h"

#include "application/clipboard_service.h"
#include "application/sync_service.h"
#include "application/team_service.h"
#include "infrastructure/api/mosswick_api_service.h"
#include "infrastructure/api/team_api_service.h"
#include "presentation/screens/team_screen.h"

#include <QTest>

#include <memory>

namespace tandril::testing {

// The state holders the Sync tab watches, as the application wires them over one backend client: the real team,
// history and sync holders, with the core under the last two kept in memory.
struct TeamHolders
{
    TeamHolders(ApiClient &client, SettingsStore &settings, Clock &clock)
        : settings(settings), teamApi(client), mosswick(client), history(historyCore, settings),
          sync(syncCore, settings, mosswick, clock, log, [](const QString &) {})
    {}

    // The team holder starts loading at once, so it is made once the account is signed in.
    void createTeams()
    {
        teams = std::make_unique<TeamNotifier>(
            teamApi,
            settings,
            [this]() -> ClipboardNotifier & { return history; },
            [this]() -> SyncNotifier & { return sync; });
    }

    TeamScreenServices services()
    {
        return {.teams = teams.get(), .history = &history, .sync = &sync, .teamApi = &teamApi};
    }

    // Lets a sync tick that a join or create set off finish, so that none outlives the test.
    bool settle()
    {
        return QTest::qWaitFor([this] { return !sync.isTickRunning(); }, 60'000);
    }

    SettingsStore &settings;
    TeamApiService teamApi;
    MosswickApiService mosswick;
    FakeHistoryCore historyCore;
    FakeSyncCore syncCore;
    DiagnosticsLog log;
    ClipboardNotifier history;
    SyncNotifier sync;
    std::unique_ptr<TeamNotifier> teams;
};

} // namespace tandril::testing
