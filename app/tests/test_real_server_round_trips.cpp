/*
 * Exercises the backend client against a real server process started once for the whole run. Each
 * test builds one or more Device objects, each with its own in-memory settings, fake clock and
 * BackendApi. The tests drive the auth, device, team and event services through finish(), whose
 * outcome carries the value and a rethrow() for any failure. Tokens are written under the keys
 * keep() uses, so refresh, rotation and sign-out show up as changes to those keys. The fake clock
 * moves time forward to make an access token near expiry without waiting.
 */
#include "support/fake_clock.h"
#include "support/real_server.h"
#include "support/task_outcome.h"

#include "infrastructure/api/auth_api_service.h"
#include "infrastructure/api/backend_api.h"
#include "infrastructure/api/device_api_service.h"
#include "infrastructure/api/error_message.h"
#include "infrastructure/api/http_failure.h"
#include "infrastructure/api/mosswick_api_service.h"
#include "infrastructure/api/team_api_service.h"
#include "infrastructure/api/team_errors.h"
#include "infrastructure/settings/in_memory_settings_store.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>
#include <QUuid>

using namespace tandril;
using namespace tandril::testing;
using namespace std::chrono_literals;

namespace {

// One signed-in installation of the application: its own settings, clock and backend client.
struct Device
{
    // Members are initialised in declaration order: clock, settings, then api, then auth and
    // teams, which use api.apiClient. The api is therefore built from fully constructed settings
    // and clock. Reordering the fields would pass it unconstructed ones. Every session end is
    // counted so tests can check whether one happened.
    Device(const RealServer &server)
        : api(ApiConfig{.backendHost = server.host(), .extraCaFile = server.certificateFile()},
              settings,
              clock,
              nullptr)
    {
        api.session.setOnSessionEnded([this] { ++sessionEndedCalls; });
    }

    // Signs up a new account and keeps its tokens as the sign-in screen does.
    AuthTokens signUp()
    {
        // A random UUID address makes each sign-up a new account, so tests sharing the one server
        // never collide.
        const QString email = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@example.org");
        const auto outcome = finish(auth.registerAccount(email, password, QStringLiteral("device-1")));
        // Rethrowing first makes a failed sign-up fail the test with the server's error before
        // value is dereferenced.
        outcome->rethrow();
        keep(*outcome->value);
        this->email = email;
        return *outcome->value;
    }

    // The access token goes under both "mw_access_token" and "access_token". The refresh and
    // sign-out tests check that the two stay in step and are cleared together.
    void keep(const AuthTokens &tokens)
    {
        settings.set(QStringLiteral("mw_access_token"), tokens.accessToken);
        settings.set(QStringLiteral("access_token"), tokens.accessToken);
        settings.set(QStringLiteral("mw_refresh_token"), tokens.refreshToken);
        settings.set(QStringLiteral("mw_user_id"), tokens.userId);
    }

    QString stored(const char *key) { return settings.value(QLatin1String(key)); }

    // Starting the fake clock at the real current UTC time keeps token ages computed from it
    // consistent with the server's issue times.
    FakeClock clock{QDateTime::currentDateTimeUtc()};
    InMemorySettingsStore settings;
    BackendApi api;
    AuthApiService auth{api.apiClient};
    TeamApiService teams{api.apiClient};
    QString email;
    const QString password = QStringLiteral("correct horse battery");
    int sessionEndedCalls = 0;
};

} // namespace

class TestRealServerRoundTrips : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The server binary is expected next to the test executable. Failure from its start-up becomes
    // QFAIL so the run reports why.
    void initTestCase()
    {
        try {
            m_server = std::make_unique<RealServer>(
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tandril-server")));
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    // Destroys the server object after the last test.
    void cleanupTestCase() { m_server.reset(); }

    // Signing in again with the same device id must give the same user and a new refresh token.
    void signUpRegisterTheDeviceAndSignInAgain()
    {
        Device device(*m_server);
        const AuthTokens first = device.signUp();
        QVERIFY(!first.userId.isEmpty());

        QVERIFY(finish(DeviceApiService(device.api.apiClient).registerDevice(QStringLiteral("device-1")))->value);

        const auto again = finish(device.auth.login(device.email, device.password, QStringLiteral("device-1")));
        again->rethrow();
        QCOMPARE(again->value->userId, first.userId);
        QVERIFY(again->value->refreshToken != first.refreshToken);
    }

    // A 401 whose errorMessageFor text is non-empty and differs from the generic description shows
    // the message came from the server's reply. QVERIFY2 prints it on failure.
    void aWrongPasswordIsRefusedWithTheServersMessage()
    {
        Device device(*m_server);
        device.signUp();

        const auto outcome = finish(device.auth.login(device.email, QStringLiteral("wrong password")));

        try {
            outcome->rethrow();
            QFAIL("The sign-in succeeded");
        } catch (const HttpFailure &failure) {
            QCOMPARE(failure.status(), 401);
            const QString text = errorMessageFor(failure);
            QVERIFY2(!text.isEmpty() && text != failure.description(), qPrintable(text));
        }
        // The 401 went through one refresh (the stored session is valid) and one retry.
        QCOMPARE(device.sessionEndedCalls, 0);
        // The wrong password must not end the still-valid session or drop its refresh token.
        QVERIFY(!device.stored("mw_refresh_token").isEmpty());
    }

    // Right after sign-up, ensureFreshAccessToken returns the current token unchanged. Fifteen
    // fake minutes later it refreshes, stores the new token under both keys and rotates the
    // refresh token. The final team request shows the new token is accepted.
    void anAccessTokenCloseToExpiryIsRefreshed()
    {
        Device device(*m_server);
        const AuthTokens tokens = device.signUp();

        const auto fresh = finish(device.api.session.ensureFreshAccessToken());
        QCOMPARE(*fresh->value, std::optional(tokens.accessToken));

        device.clock.advance(15min);
        const auto refreshed = finish(device.api.session.ensureFreshAccessToken());
        // Within the same second the new access token may equal the old one; the refresh token always rotates.
        QVERIFY(refreshed->value->has_value());
        QCOMPARE(device.stored("mw_access_token"), **refreshed->value);
        QCOMPARE(device.stored("access_token"), **refreshed->value);
        QVERIFY(device.stored("mw_refresh_token") != tokens.refreshToken);
        QVERIFY(finish(device.teams.getMyTeams())->value);
    }

    // With a garbage access token stored, the team request still succeeds: a new account has no
    // teams, hence the empty list. The stored token is replaced, which shows a refresh happened
    // and the request was retried.
    void aRejectedAccessTokenIsRefreshedAndTheRequestRetried()
    {
        Device device(*m_server);
        device.signUp();
        device.settings.set(QStringLiteral("mw_access_token"), QStringLiteral("not-a-token"));

        const auto teams = finish(device.teams.getMyTeams());

        teams->rethrow();
        QVERIFY(teams->value->isEmpty());
        QVERIFY(device.stored("mw_access_token") != QStringLiteral("not-a-token"));
    }

    // After logout the stored refresh token is no longer valid, so one refresh yields nullopt. It
    // calls the session-ended callback exactly once and clears all three token keys.
    void aRefreshAfterSignOutEndsTheSession()
    {
        Device device(*m_server);
        device.signUp();
        QVERIFY(finish(device.auth.logout())->value);

        const auto token = finish(device.api.session._refreshOnce());

        QCOMPARE(*token->value, std::nullopt);
        QCOMPARE(device.sessionEndedCalls, 1);
        QCOMPARE(device.stored("mw_access_token"), QString());
        QCOMPARE(device.stored("mw_refresh_token"), QString());
        QCOMPARE(device.stored("access_token"), QString());
    }

    // Two accounts on one server. The owner creates a team with an invite code and the member
    // joins with it. A second join and an unknown code raise the typed exceptions. Membership
    // counts go 2 after joining and back to 1 after leaving, before the owner deletes the team.
    void teamsAreCreatedJoinedListedAndLeft()
    {
        Device owner(*m_server);
        Device member(*m_server);
        owner.signUp();
        member.signUp();

        const auto created = finish(owner.teams.createTeam(QStringLiteral("Ops"), QStringLiteral("On call")));
        created->rethrow();
        const TeamModel team = *created->value;
        QVERIFY(team.isOwner());
        QCOMPARE(team.description, std::optional(QStringLiteral("On call")));
        QVERIFY(team.inviteCode && !team.inviteCode->isEmpty());

        const auto joined = finish(member.teams.joinTeam(*team.inviteCode));
        joined->rethrow();
        QCOMPARE(joined->value->id, team.id);
        QVERIFY(!joined->value->isOwner());
        QVERIFY_THROWS_EXCEPTION(TeamAlreadyMemberException,
                                 finish(member.teams.joinTeam(*team.inviteCode))->rethrow());
        QVERIFY_THROWS_EXCEPTION(InvalidInviteCodeException,
                                 finish(member.teams.joinTeam(QStringLiteral("NOSUCHCODE")))->rethrow());

        const auto members = finish(owner.teams.getTeamMembers(team.id));
        members->rethrow();
        QCOMPARE(members->value->size(), 2);

        // Regenerating must give a code different from the one the member used.
        const auto newCode = finish(owner.teams.regenerateInvite(team.id));
        newCode->rethrow();
        QVERIFY(*newCode->value != *team.inviteCode);

        QVERIFY(finish(member.teams.leaveTeam(team.id))->value);
        QVERIFY(finish(member.teams.getMyTeams())->value->isEmpty());
        const auto ownersTeams = finish(owner.teams.getMyTeams());
        QCOMPARE(ownersTeams->value->size(), 1);
        QCOMPARE(ownersTeams->value->first().memberCount, 1);

        QVERIFY(finish(owner.teams.deleteTeam(team.id))->value);
        QVERIFY(finish(owner.teams.getMyTeams())->value->isEmpty());
    }

    // Posts one ITEM_ADDED event twice and one ITEM_PINNED meta event for the same item. A new
    // account's feed from sequence 0 must then hold exactly two events: the duplicate stored
    // nothing.
    void eventsRoundTripThroughTheSyncService()
    {
        Device device(*m_server);
        device.signUp();
        MosswickApiService events(device.api.apiClient);
        const QString itemId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString eventId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject added{{QStringLiteral("event_id"), eventId},
                                {QStringLiteral("event_type"), QStringLiteral("ITEM_ADDED")},
                                {QStringLiteral("item_id"), itemId},
                                {QStringLiteral("group_id"), QString()},
                                {QStringLiteral("origin_device_id"), QStringLiteral("device-1")},
                                {QStringLiteral("content_type"), QStringLiteral("TEXT")},
                                {QStringLiteral("content_hash"), QString(64, u'c')},
                                {QStringLiteral("payload_size_bytes"), 5},
                                {QStringLiteral("created_at"), QStringLiteral("2026-01-02T03:04:05.678Z")},
                                {QStringLiteral("preview_text"), QStringLiteral("hello")},
                                {QStringLiteral("content"), QJsonValue()},
                                {QStringLiteral("file_name"), QJsonValue()},
                                {QStringLiteral("source_app"), QJsonValue()}};
        // The compact JSON text is reused unchanged for the repeat post, so the event_id matches
        // and the server treats it as a duplicate.
        const QString payload = QString::fromUtf8(QJsonDocument(added).toJson(QJsonDocument::Compact));
        QVERIFY(*finish(events.ingestEvent(payload))->value);
        // A repeated post of the same event is a success that stores nothing.
        QVERIFY(*finish(events.ingestEvent(payload))->value);
        QVERIFY(*finish(events.ingestMetaEvent(
                            {{QStringLiteral("event_id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                             {QStringLiteral("event_type"), QStringLiteral("ITEM_PINNED")},
                             {QStringLiteral("item_id"), itemId},
                             {QStringLiteral("group_id"), QString()},
                             {QStringLiteral("payload"), QJsonObject{{QStringLiteral("pinned"), true}}}}))
                     ->value);

        const auto feed = finish(events.getEventsFromSequence(0));
        feed->rethrow();
        QCOMPARE(feed->value->size(), 2);
        const QJsonObject first = feed->value->at(0).toObject();
        const QJsonObject second = feed->value->at(1).toObject();
        QCOMPARE(first.value(QStringLiteral("event_id")).toString(), eventId);
        // The feed nests the posted item fields under "payload" instead of returning them at the
        // top level.
        QCOMPARE(first.value(QStringLiteral("payload")).toObject().value(QStringLiteral("preview_text")).toString(),
                 QStringLiteral("hello"));
        QCOMPARE(second.value(QStringLiteral("event_type")).toString(), QStringLiteral("ITEM_PINNED"));
        QVERIFY(second.value(QStringLiteral("sequence_num")).toInteger() >
                first.value(QStringLiteral("sequence_num")).toInteger());
        // Asking from the second event's own sequence number returns nothing, so events at that
        // number are not returned again.
        const auto after =
            finish(events.getEventsFromSequence(second.value(QStringLiteral("sequence_num")).toInteger()));
        QVERIFY(after->value->isEmpty());

        // An event for a team the account is not in is refused with the server's status.
        QJsonObject foreign = added;
        // A fresh event_id keeps the post from being taken as a repeat. The random group_id names
        // a team this account is not in, which the server refuses with 403.
        foreign[QStringLiteral("event_id")] = QUuid::createUuid().toString(QUuid::WithoutBraces);
        foreign[QStringLiteral("group_id")] = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto refused =
            finish(events.ingestEvent(QString::fromUtf8(QJsonDocument(foreign).toJson(QJsonDocument::Compact))));
        try {
            refused->rethrow();
            QFAIL("The event was accepted");
        } catch (const HttpFailure &failure) {
            QCOMPARE(failure.status(), 403);
        }
    }

private:
    std::unique_ptr<RealServer> m_server;
};

// No widgets are used, so QTEST_GUILESS_MAIN creates a QCoreApplication only.
QTEST_GUILESS_MAIN(TestRealServerRoundTrips)
#include "test_real_server_round_trips.moc"
