/*
 * Builds the history tab for UI tests on top of UiFixture. The constructor signs in, seeds the
 * device, user and first-launch settings, scripts the backend's team list, and waits until the
 * real TeamNotifier has loaded it once. open() then creates the HistoryScreen from the fakes,
 * waits for its first history read and lets pending updates run. item() makes items timestamped
 * relative to the fixture's clock. Member order matters: notifier and sync take references to
 * members declared before them.
 */
#pragma once

#include "support/fake_history_core.h"
#include "support/fake_history_screen_core.h"
#include "support/fake_sync_core.h"
#include "support/ui_fixture.h"

#include "application/clipboard_service.h"
#include "application/diagnostics_log.h"
#include "application/sync_service.h"
#include "application/team_service.h"
#include "infrastructure/api/mosswick_api_service.h"
#include "infrastructure/api/team_api_service.h"
#include "presentation/screens/history_screen.h"
#include "presentation/widgets/image_cache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>

namespace tandril::testing {

// The history tab over an in-memory history, core and clipboard, with the real team holder reading its teams
// from the scripted backend, in a window of its own. The screen is made by open().
struct HistoryScreenFixture : UiFixture
{
    // teams: id and name of each team the backend lists.
    HistoryScreenFixture(const TestCertificate &certificate, QList<QPair<QString, QString>> teamList = {})
        : UiFixture(certificate), teamApi(client), mosswick(client),
          images(ImageCache::defaultLimitBytes, certificate.certificateFile())
    {
        signIn(QStringLiteral("token"), QStringLiteral("refresh"));
        // user-1 matches the owner_id given to every scripted team below.
        settings.set(QStringLiteral("mw_device_id"), QStringLiteral("this-device"));
        settings.set(QStringLiteral("mw_user_id"), QStringLiteral("user-1"));
        // Marks the first-launch guide as already seen, as RealHistoryScreen::seed does.
        settings.set(QStringLiteral("first_launch_seen"), QStringLiteral("true"));
        QJsonArray list;
        for (const auto &[id, name] : teamList) {
            list.append(QJsonObject{{QStringLiteral("team_id"), id},
                                    {QStringLiteral("name"), name},
                                    {QStringLiteral("owner_id"), QStringLiteral("user-1")},
                                    {QStringLiteral("created_at"), QStringLiteral("2024-01-01T00:00:00Z")}});
        }
        // A single scripted reply, so every later request to this path gets the same list again.
        server.script(QStringLiteral("/api/v1/teams"),
                      {jsonReply(200, QJsonDocument(QJsonObject{{QStringLiteral("teams"), list}}).toJson())});
        // The clipboard and sync holders are handed over as getters that capture this, not as
        // references taken now. teams is built here, in the constructor body, after the backend
        // has been scripted.
        teams = std::make_unique<TeamNotifier>(
            teamApi,
            settings,
            [this]() -> ClipboardNotifier & { return notifier; },
            [this]() -> SyncNotifier & { return sync; });
        // Waits up to 60 s for the first team load. If it never finishes, the macro records a test
        // failure and returns from the constructor early.
        QTRY_VERIFY_WITH_TIMEOUT(teams->state().loadedOnce, 60'000);
        window.resize(900, 640);
    }

    HistoryScreen *open()
    {
        // setCentralWidget hands the widget to window, which deletes it. Calling open again
        // replaces the previous screen, and QMainWindow deletes that one.
        screen = new HistoryScreen(
            services(),
            HistoryScreenParts{
                .history = &notifier, .teams = teams.get(), .core = &core, .clipboard = &clipboard, .images = &images});
        window.setCentralWidget(screen);
        window.show();
        // The first load runs once the event loop turns.
        const bool loaded = QTest::qWaitFor([this] { return history.calls.contains(QStringLiteral("getHistory")); });
        Q_UNUSED(loaded); // the tests look at what the screen shows
        settle();
        return screen;
    }

    // Lets scheduled view updates run.
    static void settle()
    {
        // Several passes let events that are posted while handling the previous pass run as well.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // An item created seconds before the fixture's clock.
    ClipboardItemPtr item(const QString &id,
                          const QString &type,
                          const QString &preview,
                          qint64 secondsAgo = 3600,
                          const QString &origin = QStringLiteral("other-device"),
                          const QString &groupId = QString(),
                          bool pinned = false,
                          bool favorite = false)
    {
        ClipboardItem::Fields fields;
        fields.id = id;
        fields.contentType = type;
        fields.originDeviceId = origin;
        fields.previewText = preview;
        // For example, the default secondsAgo of 3600 gives the clock's time minus one hour as an
        // ISO 8601 string.
        fields.createdAt = clock.now().addSecs(-secondsAgo).toString(Qt::ISODate);
        fields.isPinned = pinned;
        fields.isFavorite = favorite;
        fields.groupId = groupId;
        return std::make_shared<const ClipboardItem>(fields);
    }

    TeamApiService teamApi;
    MosswickApiService mosswick;
    FakeHistoryCore history;
    FakeHistoryScreenCore core;
    FakeTextClipboard clipboard;
    ImageCache images;
    FakeSyncCore syncCore;
    DiagnosticsLog log;
    // Built after history and the inherited settings, which it takes by reference; members are
    // constructed in declaration order.
    ClipboardNotifier notifier{history, settings};
    // The last argument is a callback on strings that does nothing here.
    SyncNotifier sync{syncCore, settings, mosswick, clock, log, [](const QString &) {}};
    std::unique_ptr<TeamNotifier> teams;
    QMainWindow window;
    HistoryScreen *screen = nullptr;
};

} // namespace tandril::testing
