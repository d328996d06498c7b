/*
 * Runs the API service classes through the real backend client against a local TLS stub server
 * provided by ClientFixture. The stub is trusted through a throwaway certificate. The certificate
 * is made once in initTestCase, and each test gets a fresh fixture in init. A test scripts or sets
 * a handler for the stub's answers, runs the service coroutine to its end with finish, then checks
 * the stored outcome and the requests the stub recorded. Failures are inspected by rethrowing the
 * stored exception. Some tests build their own HttpTransport and ApiClient over the fixture's
 * settings and session, to reach a closed port, an untrusted server or a short timeout.
 */
#include "support/client_fixture.h"
#include "support/task_outcome.h"

#include "infrastructure/api/auth_api_service.h"
#include "infrastructure/api/device_api_service.h"
#include "infrastructure/api/error_message.h"
#include "infrastructure/api/http_failure.h"
#include "infrastructure/api/mosswick_api_service.h"
#include "infrastructure/api/parse_failure.h"
#include "infrastructure/api/team_api_service.h"
#include "infrastructure/api/team_errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

using namespace tandril;
using namespace tandril::testing;

namespace {

// tokensJson is the smallest sign-in answer that has all three texts AuthTokens requires. teamJson
// is a team with only the members a team must have.
const QByteArray tokensJson = R"({"access_token":"a","refresh_token":"r","user_id":"u"})";
const QByteArray teamJson = R"({"team_id":"t1","name":"Ops","owner_id":"u","created_at":"2024-05-01T12:30:00Z"})";

// What a team operation raised, as a kind and a text.
template <typename Outcome>
QPair<QString, QString> raised(const Outcome &outcome)
{
    // The handlers are tried in order, so the team-specific exceptions are listed before
    // TeamRequestException and HttpFailure. An HttpFailure is reduced to its status, so table rows
    // compare numbers, not texts. Exception types not listed here are not caught. Reaching "none"
    // means the outcome held no failure at all.
    try {
        outcome->rethrow();
    } catch (const InvalidInviteCodeException &e) {
        return {QStringLiteral("invalid code"), e.text()};
    } catch (const TeamAlreadyMemberException &e) {
        return {QStringLiteral("already member"), e.text()};
    } catch (const TeamRequestException &e) {
        return {QStringLiteral("request"), e.message()};
    } catch (const HttpFailure &e) {
        return {QStringLiteral("http"), QString::number(e.status())};
    } catch (const ParseFailure &e) {
        return {QStringLiteral("parse"), QString()};
    }
    return {QStringLiteral("none"), QString()};
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free port. Closing the server right after leaves
    // that port with no listener, so connections to it are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestApiServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The certificate is made once for the whole run. A Failure, for example when openssl is
    // missing or fails, ends the test case with its text instead of escaping from the slot.
    void initTestCase()
    {
        try {
            m_certificate = std::make_unique<TestCertificate>();
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    // Each test, and each data row, gets a new fixture. Scripted answers, handlers and recorded
    // requests therefore never carry over from one test to the next.
    void init() { m_f = std::make_unique<ClientFixture>(*m_certificate); }
    void cleanup() { m_f.reset(); }

    // From the rows, a device id that is absent or empty is left out of the body entirely. Login
    // and register send identical bodies; they differ only in path and in the success status the
    // stub answers with, 200 or 201.
    void signInSendsTheDeviceIdOnlyWhenGiven_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<std::optional<QString>>("deviceId");
        QTest::addColumn<QByteArray>("body");
        const QByteArray withoutDevice = R"({"email":"a@b.c","password":"pw"})";
        const QByteArray withDevice = R"({"email":"a@b.c","password":"pw","device_id":"d1"})";
        QTest::newRow("login, no device") << false << std::optional<QString>() << withoutDevice;
        QTest::newRow("login, empty device") << false << std::optional(QString()) << withoutDevice;
        QTest::newRow("login, device") << false << std::optional(QStringLiteral("d1")) << withDevice;
        QTest::newRow("register, device") << true << std::optional(QStringLiteral("d1")) << withDevice;
        QTest::newRow("register, no device") << true << std::optional<QString>() << withoutDevice;
    }

    void signInSendsTheDeviceIdOnlyWhenGiven()
    {
        QFETCH(bool, create);
        QFETCH(std::optional<QString>, deviceId);
        QFETCH(QByteArray, body);
        const QString path = create ? QStringLiteral("/api/v1/auth/register") : QStringLiteral("/api/v1/auth/login");
        // Only the expected path gets an answer. A request sent to a different path therefore
        // shows up both in the failed outcome and in the path compared below.
        m_f->server.script(path, {jsonReply(create ? 201 : 200, tokensJson)});
        AuthApiService auth(m_f->client);

        const auto outcome =
            finish(create ? auth.registerAccount(QStringLiteral("a@b.c"), QStringLiteral("pw"), deviceId)
                          : auth.login(QStringLiteral("a@b.c"), QStringLiteral("pw"), deviceId));

        // The services return optional-less tasks, so a set value means the coroutine ended
        // without raising.
        QVERIFY(outcome->value);
        QCOMPARE(outcome->value->userId, QStringLiteral("u"));
        // Exactly one request is expected, so a retry or an extra call would fail the test.
        QCOMPARE(m_f->server.requests().size(), 1);
        QCOMPARE(m_f->server.requests().first().method, QByteArray("POST"));
        QCOMPARE(m_f->server.requests().first().path, path);
        QCOMPARE(m_f->server.requests().first().body, body);
    }

    // The answer lacks refresh_token and user_id, so the ParseFailure from AuthTokens reaches the
    // caller through the service.
    void aSignInAnswerWithoutTokensIsAParseFailure()
    {
        m_f->server.script(QStringLiteral("/api/v1/auth/login"), {jsonReply(200, R"({"access_token":"a"})")});
        const auto outcome = finish(AuthApiService(m_f->client).login(QStringLiteral("e"), QStringLiteral("p")));
        QVERIFY_THROWS_EXCEPTION(ParseFailure, outcome->rethrow());
    }

    // From the rows, logout and revoke send POST with no body, while deleting the account sends
    // DELETE with a JSON body. Registering a device with an empty id still sends device_id as "",
    // together with name, platform and app_version values that the service fills in itself.
    void accountRequestsCarryTheirBodies_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("forgot password") << 0 << QByteArray("POST") << QStringLiteral("/api/v1/auth/forgot-password")
                                         << QByteArray(R"({"email":"a@b.c"})");
        QTest::newRow("reset password") << 1 << QByteArray("POST") << QStringLiteral("/api/v1/auth/reset-password")
                                        << QByteArray(R"({"email":"a@b.c","code":"123456","new_password":"n"})");
        QTest::newRow("change password") << 2 << QByteArray("POST") << QStringLiteral("/api/v1/auth/change-password")
                                         << QByteArray(R"({"current_password":"o","new_password":"n"})");
        QTest::newRow("delete account") << 3 << QByteArray("DELETE") << QStringLiteral("/api/v1/auth/account")
                                        << QByteArray(R"({"password":"o"})");
        QTest::newRow("logout") << 4 << QByteArray("POST") << QStringLiteral("/api/v1/auth/logout") << QByteArray();
        QTest::newRow("revoke sessions") << 5 << QByteArray("POST")
                                         << QStringLiteral("/api/v1/auth/revoke-all-sessions") << QByteArray();
        QTest::newRow("register device, empty id")
            << 6 << QByteArray("POST") << QStringLiteral("/api/v1/devices")
            << QByteArray(R"({"device_id":"","name":"Linux Device","platform":"linux","app_version":"0.1.0"})");
    }

    void accountRequestsCarryTheirBodies()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // Every operation gets 200 with an empty object. Each returns a task with no value, which
        // finish stores as std::monostate, so a set value means success.
        m_f->server.script(path, {jsonReply(200, "{}")});
        AuthApiService auth(m_f->client);
        const QString email = QStringLiteral("a@b.c");
        const QString oldPassword = QStringLiteral("o");
        const QString newPassword = QStringLiteral("n");

        // All seven calls return the same task type, so one outcome variable holds whichever one
        // the row picks.
        std::shared_ptr<TaskOutcome<std::monostate>> outcome;
        switch (operation) {
        case 0:
            outcome = finish(auth.forgotPassword(email));
            break;
        case 1:
            outcome = finish(auth.resetPassword(email, QStringLiteral("123456"), newPassword));
            break;
        case 2:
            outcome = finish(auth.changePassword(oldPassword, newPassword));
            break;
        case 3:
            outcome = finish(auth.deleteAccount(oldPassword));
            break;
        case 4:
            outcome = finish(auth.logout());
            break;
        case 5:
            outcome = finish(auth.revokeAllSessions());
            break;
        default:
            outcome = finish(DeviceApiService(m_f->client).registerDevice(QString()));
            break;
        }

        QVERIFY(outcome->value);
        QCOMPARE(m_f->server.requests().size(), 1);
        const RecordedRequest &sent = m_f->server.requests().first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.body, body);
    }

    // Logout and revoke complete both when the server answers 500 and when the connection is
    // refused. changePassword, under the same conditions, raises HttpFailure. So the absorbing of
    // failures belongs to those two calls only.
    void logoutAndRevokeCompleteWhateverTheBackendSays_data()
    {
        QTest::addColumn<bool>("networkDown");
        QTest::newRow("server error") << false;
        QTest::newRow("network down") << true;
    }

    void logoutAndRevokeCompleteWhateverTheBackendSays()
    {
        QFETCH(bool, networkDown);
        // The handler answers every path with a 500, whichever client is used.
        m_f->server.setHandler([](const RecordedRequest &) { return jsonReply(500, R"({"message":"down"})"); });
        // This transport points at a port with nothing listening. It shares the fixture's settings
        // and session, so only the network differs between the two rows.
        HttpTransport offline(ApiConfig{.backendHost = QStringLiteral("127.0.0.1:") + QString::number(closedPort())});
        ApiClient offlineClient(m_f->settings, offline, m_f->session);
        AuthApiService auth(networkDown ? offlineClient : m_f->client);

        QVERIFY(finish(auth.logout())->value);
        QVERIFY(finish(auth.revokeAllSessions())->value);
        QVERIFY_THROWS_EXCEPTION(HttpFailure,
                                 finish(auth.changePassword(QStringLiteral("o"), QStringLiteral("n")))->rethrow());
    }

    // When no response arrives, errorMessageFor returns the transport's own description unchanged.
    // The closed port gives a description containing "refused". The stub, reached without its CA
    // file, fails the TLS handshake and gives one containing "SSL". Both are compared
    // case-insensitively.
    void withoutNetworkTheErrorTextIsTheClientsOwnDescription_data()
    {
        QTest::addColumn<bool>("trustTheServer");
        QTest::addColumn<QString>("expected"); // a part of the description
        QTest::newRow("nothing listens") << true << QStringLiteral("refused");
        QTest::newRow("certificate not trusted") << false << QStringLiteral("SSL");
    }

    void withoutNetworkTheErrorTextIsTheClientsOwnDescription()
    {
        QFETCH(bool, trustTheServer);
        QFETCH(QString, expected);
        // The row with trustTheServer set has the CA file but no server behind the port. The other
        // row reaches the real stub but without the CA file, so its certificate is not accepted.
        const QString host =
            trustTheServer ? QStringLiteral("127.0.0.1:") + QString::number(closedPort()) : m_f->server.host();
        HttpTransport transport(ApiConfig{
            .backendHost = host, .extraCaFile = trustTheServer ? m_certificate->certificateFile() : QString()});
        ApiClient client(m_f->settings, transport, m_f->session);

        const auto outcome = finish(AuthApiService(client).login(QStringLiteral("e"), QStringLiteral("p")));

        try {
            outcome->rethrow();
            QFAIL("The sign-in did not fail");
        } catch (const HttpFailure &failure) {
            QVERIFY(!failure.hasResponse());
            QVERIFY2(errorMessageFor(failure).contains(expected, Qt::CaseInsensitive),
                     qPrintable(errorMessageFor(failure)));
            // The message must equal the description exactly, not merely contain the expected
            // part.
            QCOMPARE(errorMessageFor(failure), failure.description());
        }
    }

    // An extra CA path that cannot be read makes the HttpTransport constructor raise Failure
    // before any request is made.
    void anUnreadableExtraCaFileIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 HttpTransport(ApiConfig{.backendHost = m_f->server.host(),
                                                         .extraCaFile = QStringLiteral("/nonexistent/ca.pem")}));
    }

    // The handler returns no reply, so the stub stays silent. With a 100 ms receive timeout, the
    // transport gives up with a failure that has no response and a fixed description.
    void aSilentServerTimesOut()
    {
        m_f->server.setHandler([](const RecordedRequest &) { return std::nullopt; });
        HttpTransport impatient(ApiConfig{.backendHost = m_f->server.host(),
                                          .extraCaFile = m_certificate->certificateFile(),
                                          .receiveTimeout = std::chrono::milliseconds(100)});
        // The request goes straight to the transport, without ApiClient, so only the transport's
        // own timeout is involved.
        const auto outcome =
            finish(impatient.send(HttpRequest{.method = "GET", .path = QStringLiteral("/api/v1/teams")}));
        try {
            outcome->rethrow();
            QFAIL("The request did not time out");
        } catch (const HttpFailure &failure) {
            QVERIFY(!failure.hasResponse());
            QCOMPARE(failure.description(), QStringLiteral("Timed out waiting for the server's answer"));
        }
    }

    // From the rows, a 409 on join or create means already a member, with a fixed text and the
    // body ignored. A 400 whose code is invalid_invite_code or invite_expired, or whose message
    // contains "invite" or "code" in lower case, means an invalid code with a fixed text. Even
    // "name has a bad code point" counts, but "Invite" does not. Other 400 or 403 answers with a
    // text message become a request error carrying that message. A 500 with plain text or an empty
    // message, and a 400 with a non-text message, stay HttpFailure with the status.
    void teamRefusalsBecomeTeamErrors_data()
    {
        QTest::addColumn<bool>("join");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        const QString invalid = QStringLiteral("invalid code");
        const QString invalidText = QStringLiteral("Invalid or expired invite code.");
        QTest::newRow("409 on join") << true << 409 << QByteArray(R"({"message":"x"})")
                                     << QStringLiteral("already member")
                                     << QStringLiteral("You are already a member of this team.");
        QTest::newRow("409 on create, no body") << false << 409 << QByteArray() << QStringLiteral("already member")
                                                << QStringLiteral("You are already a member of this team.");
        QTest::newRow("400 invalid_invite_code")
            << true << 400 << QByteArray(R"({"code":"invalid_invite_code","message":"Nope"})") << invalid
            << invalidText;
        QTest::newRow("400 invite_expired, no message")
            << true << 400 << QByteArray(R"({"code":"invite_expired"})") << invalid << invalidText;
        QTest::newRow("400 message mentions invite")
            << true << 400 << QByteArray(R"({"message":"bad invite"})") << invalid << invalidText;
        QTest::newRow("400 on create mentions code")
            << false << 400 << QByteArray(R"({"message":"name has a bad code point"})") << invalid << invalidText;
        QTest::newRow("400 'Invite' capitalised") << true << 400 << QByteArray(R"({"message":"Invite unknown"})")
                                                  << QStringLiteral("request") << QStringLiteral("Invite unknown");
        QTest::newRow("400 about the name")
            << false << 400 << QByteArray(R"({"code":"name_taken","message":"Name taken"})")
            << QStringLiteral("request") << QStringLiteral("Name taken");
        QTest::newRow("403 with message") << true << 403 << QByteArray(R"({"message":"Not allowed"})")
                                          << QStringLiteral("request") << QStringLiteral("Not allowed");
        QTest::newRow("500 plain text") << true << 500 << QByteArray("Internal error") << QStringLiteral("http")
                                        << QStringLiteral("500");
        QTest::newRow("500 empty message")
            << false << 500 << QByteArray(R"({"message":""})") << QStringLiteral("http") << QStringLiteral("500");
        QTest::newRow("400 message not a text")
            << true << 400 << QByteArray(R"({"message":5})") << QStringLiteral("http") << QStringLiteral("400");
    }

    void teamRefusalsBecomeTeamErrors()
    {
        QFETCH(bool, join);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        // The handler captures status and body by reference. They stay alive because finish
        // returns before the slot ends.
        m_f->server.setHandler([&](const RecordedRequest &) { return jsonReply(status, body); });
        TeamApiService teams(m_f->client);

        const auto outcome =
            finish(join ? teams.joinTeam(QStringLiteral("ABC123")) : teams.createTeam(QStringLiteral("Ops")));

        QCOMPARE(raised(outcome), qMakePair(kind, text));
    }

    // With no response there is nothing to classify, so the failure stays an HttpFailure instead
    // of becoming a team error.
    void aRefusalWithoutResponseStaysAnHttpFailure()
    {
        HttpTransport offline(ApiConfig{.backendHost = QStringLiteral("127.0.0.1:") + QString::number(closedPort())});
        ApiClient offlineClient(m_f->settings, offline, m_f->session);
        const auto outcome = finish(TeamApiService(offlineClient).getMyTeams());
        QCOMPARE(raised(outcome).first, QStringLiteral("http"));
    }

    // From the rows, create leaves description out when it is empty or absent. Join sends the
    // invite code exactly as given, spaces included. Leave and delete use DELETE with no body. The
    // id "a/b" is percent-encoded as a%2Fb so it stays one path segment.
    void teamRequestsUseTheirPathsAndBodies_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("my teams") << 0 << QByteArray("GET") << QStringLiteral("/api/v1/teams") << QByteArray()
                                  << QByteArray("{\"teams\":[" + teamJson + "," + teamJson + "]}");
        QTest::newRow("create, description") << 1 << QByteArray("POST") << QStringLiteral("/api/v1/teams")
                                             << QByteArray(R"({"name":"Ops","description":"d"})") << teamJson;
        QTest::newRow("create, empty description") << 2 << QByteArray("POST") << QStringLiteral("/api/v1/teams")
                                                   << QByteArray(R"({"name":"Ops"})") << teamJson;
        QTest::newRow("create, no description") << 3 << QByteArray("POST") << QStringLiteral("/api/v1/teams")
                                                << QByteArray(R"({"name":"Ops"})") << teamJson;
        QTest::newRow("join") << 4 << QByteArray("POST") << QStringLiteral("/api/v1/teams/join")
                              << QByteArray(R"({"invite_code":" ab1 "})") << teamJson;
        QTest::newRow("leave") << 5 << QByteArray("DELETE") << QStringLiteral("/api/v1/teams/t-1/leave") << QByteArray()
                               << QByteArray();
        QTest::newRow("delete") << 6 << QByteArray("DELETE") << QStringLiteral("/api/v1/teams/t-1") << QByteArray()
                                << QByteArray();
        QTest::newRow("members")
            << 7 << QByteArray("GET") << QStringLiteral("/api/v1/teams/t-1/members") << QByteArray()
            << QByteArray(R"({"members":[{"email":"a@b.c","user_id":"u","joined_at":"2024-05-01T00:00:00Z"}]})");
        QTest::newRow("regenerate invite")
            << 8 << QByteArray("POST") << QStringLiteral("/api/v1/teams/t-1/regenerate-invite") << QByteArray()
            << QByteArray(R"({"invite_code":"NEW123"})");
        QTest::newRow("identifier with a slash")
            << 9 << QByteArray("DELETE") << QStringLiteral("/api/v1/teams/a%2Fb") << QByteArray() << QByteArray();
    }

    void teamRequestsUseTheirPathsAndBodies()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, answer);
        // One answer serves every row. Leave and delete get an empty body, which the rows expect
        // them to accept.
        m_f->server.setHandler([&](const RecordedRequest &) { return jsonReply(200, answer); });
        TeamApiService teams(m_f->client);
        const QString id = QStringLiteral("t-1");

        bool succeeded = false;
        switch (operation) {
        case 0:
            // value_or turns a failed call into an empty list, so the count check fails instead of
            // reading an empty optional.
            succeeded = finish(teams.getMyTeams())->value.value_or(QList<TeamModel>()).size() == 2;
            break;
        case 1:
            succeeded = finish(teams.createTeam(QStringLiteral("Ops"), QStringLiteral("d")))->value.has_value();
            break;
        case 2:
            succeeded = finish(teams.createTeam(QStringLiteral("Ops"), QString()))->value.has_value();
            break;
        case 3:
            succeeded = finish(teams.createTeam(QStringLiteral("Ops")))->value.has_value();
            break;
        case 4:
            succeeded = finish(teams.joinTeam(QStringLiteral(" ab1 ")))->value.has_value();
            break;
        case 5:
            succeeded = finish(teams.leaveTeam(id))->value.has_value();
            break;
        case 6:
            succeeded = finish(teams.deleteTeam(id))->value.has_value();
            break;
        case 7:
            succeeded = finish(teams.getTeamMembers(id))->value.value_or(QList<TeamMemberModel>()).size() == 1;
            break;
        case 8:
            // An empty optional never equals the text, so a failure here gives false.
            succeeded = finish(teams.regenerateInvite(id))->value == QStringLiteral("NEW123");
            break;
        default:
            succeeded = finish(teams.deleteTeam(QStringLiteral("a/b")))->value.has_value();
            break;
        }

        QVERIFY(succeeded);
        QCOMPARE(m_f->server.requests().size(), 1);
        const RecordedRequest &sent = m_f->server.requests().first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.body, body);
    }

    // From the rows, a single malformed team makes the whole list fail. So does a teams member
    // that is not a list, an answer without members, and an invite answer that has "code" but not
    // "invite_code".
    void malformedTeamAnswersAreParseFailures_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("one team without owner_id")
            << 0
            << QByteArray("{\"teams\":[" + teamJson +
                          R"(,{"team_id":"t2","name":"N","created_at":"2024-05-01T00:00:00Z"}]})");
        QTest::newRow("teams not a list") << 0 << QByteArray(R"({"teams":{}})");
        QTest::newRow("members missing") << 1 << QByteArray("{}");
        QTest::newRow("invite code missing") << 2 << QByteArray(R"({"code":"X"})");
    }

    void malformedTeamAnswersAreParseFailures()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, answer);
        m_f->server.setHandler([&](const RecordedRequest &) { return jsonReply(200, answer); });
        TeamApiService teams(m_f->client);

        QPair<QString, QString> result;
        switch (operation) {
        case 0:
            result = raised(finish(teams.getMyTeams()));
            break;
        case 1:
            result = raised(finish(teams.getTeamMembers(QStringLiteral("t1"))));
            break;
        default:
            result = raised(finish(teams.regenerateInvite(QStringLiteral("t1"))));
            break;
        }
        // Only the kind is compared. A ParseFailure carries no text in raised.
        QCOMPARE(result.first, QStringLiteral("parse"));
    }

    // Each of these ids, placed as a path segment, would name a different resource than a single
    // team. The service refuses them with Failure before anything is sent.
    void aTeamIdentifierNamingAnotherResourceIsRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("empty") << QString();
    }

    void aTeamIdentifierNamingAnotherResourceIsRefused()
    {
        QFETCH(QString, id);
        const auto outcome = finish(TeamApiService(m_f->client).deleteTeam(id));
        QVERIFY_THROWS_EXCEPTION(Failure, outcome->rethrow());
        QVERIFY(m_f->server.requests().isEmpty());
    }

    // ingestEvent must send the core's text byte for byte. That keeps the member order, z before
    // a, and a 20-digit integer that is too large to survive a round trip through a double. A 201
    // answer gives true.
    void syncEventsArePostedAsTheCoreWroteThem()
    {
        m_f->server.setHandler([](const RecordedRequest &) { return jsonReply(201, "{}"); });
        MosswickApiService sync(m_f->client);
        const QString payload = QStringLiteral(R"({"event_id":"e1","z":1,"a":12345678901234567890})");

        QCOMPARE(finish(sync.ingestEvent(payload))->value, std::optional(true));
        QCOMPARE(m_f->server.requests().last().path, QStringLiteral("/api/v1/clipboard/events"));
        QCOMPARE(m_f->server.requests().last().body, payload.toUtf8());

        // From the expected body, ingestMetaEvent drops op_id and writes event_id, event_type,
        // item_id, group_id and payload in that fixed order. An empty group_id is kept, and the
        // missing payload is sent as null.
        QJsonObject meta = QJsonDocument::fromJson(R"({"op_id":7,"event_id":"e2","event_type":"pin","item_id":"i",)"
                                                   R"("group_id":""})")
                               .object();
        QCOMPARE(finish(sync.ingestMetaEvent(meta))->value, std::optional(true));
        QCOMPARE(m_f->server.requests().last().path, QStringLiteral("/api/v1/clipboard/events/meta"));
        QCOMPARE(m_f->server.requests().last().body,
                 QByteArray(R"({"event_id":"e2","event_type":"pin","item_id":"i","group_id":"","payload":null})"));
    }

    // A payload that is not a JSON object, whether unparseable text or a list, raises
    // ParseFailure, and no request is recorded.
    void aPayloadThatIsNotAnObjectIsRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::newRow("not JSON") << QStringLiteral("{event_id:");
        QTest::newRow("a list") << QStringLiteral("[1,2]");
    }

    void aPayloadThatIsNotAnObjectIsRefusedBeforeSending()
    {
        QFETCH(QString, payload);
        const auto outcome = finish(MosswickApiService(m_f->client).ingestEvent(payload));
        QVERIFY_THROWS_EXCEPTION(ParseFailure, outcome->rethrow());
        QVERIFY(m_f->server.requests().isEmpty());
    }

    // From the rows, the events list is read whatever the content type says. A JSON string that
    // itself holds JSON is decoded a second time. A missing events member, an events member that
    // is not a list, or a list body all give an empty result rather than a failure.
    void fetchedEventsAreTheEventsList_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("count");
        QTest::newRow("two events") << QByteArray(
                                           R"({"events":[{"sequence_num":5,"event_id":"a"},{"sequence_num":6}]})")
                                    << QByteArray("application/json") << 2;
        QTest::newRow("sent as plain text")
            << QByteArray(R"({"events":[{"sequence_num":5}]})") << QByteArray("text/plain") << 1;
        QTest::newRow("JSON text holding JSON")
            << QByteArray("\"{\\\"events\\\":[{\\\"sequence_num\\\":5}]}\"") << QByteArray("application/json") << 1;
        QTest::newRow("no events member") << QByteArray(R"({"items":[]})") << QByteArray("application/json") << 0;
        QTest::newRow("events a text") << QByteArray(R"({"events":"[]"})") << QByteArray("application/json") << 0;
        QTest::newRow("a list body") << QByteArray("[]") << QByteArray("application/json") << 0;
    }

    void fetchedEventsAreTheEventsList()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, contentType);
        QFETCH(int, count);
        // An explicit StubReply is used so the content type can differ from row to row.
        m_f->server.setHandler([&](const RecordedRequest &) { return StubReply{200, answer, contentType}; });

        const auto outcome = finish(MosswickApiService(m_f->client).getEventsFromSequence(42));

        QVERIFY(outcome->value);
        QCOMPARE(outcome->value->size(), count);
        const RecordedRequest &sent = m_f->server.requests().first();
        QCOMPARE(sent.path, QStringLiteral("/api/v1/sync/events"));
        // from_sequence carries the argument, 42 here. limit is fixed at 200 whatever the caller
        // passes.
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("from_sequence")), QStringLiteral("42"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("200"));
    }

    // Unlike a malformed body, which yields an empty list, a 500 status makes the fetch raise
    // HttpFailure.
    void aFailedFetchRaises()
    {
        m_f->server.setHandler([](const RecordedRequest &) { return jsonReply(500, "{}"); });
        const auto outcome = finish(MosswickApiService(m_f->client).getEventsFromSequence(0));
        QVERIFY_THROWS_EXCEPTION(HttpFailure, outcome->rethrow());
    }

private:
    // The certificate is made once in initTestCase and outlives every fixture. The fixture is
    // rebuilt in init and dropped in cleanup.
    std::unique_ptr<TestCertificate> m_certificate;
    std::unique_ptr<ClientFixture> m_f;
};

QTEST_GUILESS_MAIN(TestApiServices)
#include "test_api_services.moc"
