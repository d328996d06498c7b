/*
 * Tests how the session keeps its tokens fresh. Each case builds a ClientFixture around the shared
 * test certificate, signs in with an access and a refresh token, and scripts replies on the stub
 * server or installs a handler there. It then launches an asynchronous call through `start` and
 * waits with QTRY macros until its TaskOutcome is done. Assertions read the requests the server
 * recorded, the fake clock's sleeps and periodic timers, the fixture's session-ended counter and
 * the settings store. Refreshes go to refreshPath, and ordinary authenticated calls go to
 * teamsPath.
 */
#include "support/client_fixture.h"
#include "support/task_outcome.h"
#include "support/tokens.h"

#include "infrastructure/api/http_failure.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tandril;
using namespace tandril::testing;
using namespace std::chrono_literals;

namespace {

// The refresh endpoint; several cases count the requests recorded for it to tell whether a refresh
// happened.
const QString refreshPath = QStringLiteral("/api/v1/auth/refresh");
const QString teamsPath = QStringLiteral("/api/v1/teams");

// Returns the "refresh_token" field of a recorded request's JSON body, or an empty string when the
// body is not a JSON object or lacks that field.
QString refreshTokenSent(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value(QStringLiteral("refresh_token")).toString();
}

} // namespace

class TestSessionKeeping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A Failure while creating the certificate becomes QFAIL here, which stops every test
    // function, because each fixture needs the certificate.
    void initTestCase()
    {
        try {
            m_certificate = std::make_unique<TestCertificate>();
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    // Ten concurrent requests that get 401 with the old bearer must join one refresh, then each
    // retries with the new bearer.
    void tenRequestsFailingWith401ShareOneRefreshAndRetryWithTheNewBearer()
    {
        ClientFixture f(*m_certificate);
        f.signIn(QStringLiteral("old"), QStringLiteral("r1"));
        // The handler answers by the bearer, so requests sent before the refresh fail and retries
        // sent after it succeed.
        f.server.setHandler([&](const RecordedRequest &request) -> std::optional<StubReply> {
            if (request.path == refreshPath)
                return std::nullopt; // held until every request has failed once
            if (request.header("Authorization") == "Bearer new")
                return jsonReply(200, R"({"teams":[]})");
            return jsonReply(401, R"({"message":"token expired"})");
        });

        QList<std::shared_ptr<TaskOutcome<HttpResponse>>> outcomes;
        for (int i = 0; i < 10; ++i)
            outcomes.append(start(f.client.get(teamsPath)));
        // Waiting for all ten 401s and exactly one held refresh before releasing it shows that the
        // failures joined a single refresh instead of each starting its own.
        QTRY_COMPARE(f.server.requestsTo(teamsPath).size(), 10);
        QTRY_COMPARE(f.server.heldCount(), 1);
        f.server.releaseHeld(jsonReply(200, refreshAnswer(QStringLiteral("new"), QStringLiteral("r2"))));

        for (const auto &outcome : outcomes) {
            QTRY_VERIFY(outcome->done);
            QVERIFY(outcome->value);
            QCOMPARE(outcome->value->status, 200);
        }
        QCOMPARE(f.server.requestsTo(refreshPath).size(), 1);
        QCOMPARE(refreshTokenSent(f.server.requestsTo(refreshPath).first()), QStringLiteral("r1"));
        // The first ten recorded team requests are the failed originals and everything after them
        // is a retry, so exactly twenty team requests are expected.
        const auto retries = f.server.requestsTo(teamsPath).mid(10);
        QCOMPARE(retries.size(), 10);
        for (const auto &retry : retries)
            QCOMPARE(retry.header("Authorization"), QByteArray("Bearer new"));
        // The new access token is stored under two keys and the new refresh token under one.
        QCOMPARE(f.settings.value(QStringLiteral("mw_access_token")), QStringLiteral("new"));
        QCOMPARE(f.settings.value(QStringLiteral("mw_refresh_token")), QStringLiteral("r2"));
        QCOMPARE(f.settings.value(QStringLiteral("access_token")), QStringLiteral("new"));
    }

    // The access token expired one second before the clock's start, so ensureFreshAccessToken must
    // refresh, and every attempt in this case is answered with 503.
    void transientRefreshFailuresAreRetriedFourTimesWithGrowingWaits()
    {
        ClientFixture f(*m_certificate);
        f.signIn(tokenExpiringAt(f.clock.now().toSecsSinceEpoch() - 1), QStringLiteral("r1"));
        f.server.script(refreshPath, {jsonReply(503, R"({"message":"busy"})")});

        const auto outcome = start(f.session.ensureFreshAccessToken());
        // Each of the first three attempts is followed by exactly one sleep on the fake clock, and
        // advancing to it triggers the next attempt; after the fourth failure the call ends
        // instead of sleeping.
        for (int attempt = 1; attempt < 4; ++attempt) {
            QTRY_COMPARE(f.server.requestsTo(refreshPath).size(), attempt);
            QTRY_COMPARE(f.clock.pendingSleeps(), 1);
            f.clock.advanceToNextSleep();
        }
        QTRY_VERIFY(outcome->done);

        QVERIFY(outcome->value);
        // Exhausted transient failures give a value that is nullopt rather than an exception.
        QCOMPARE(*outcome->value, std::nullopt);
        const auto attempts = f.server.requestsTo(refreshPath);
        QCOMPARE(attempts.size(), 4);
        // The waits grow 2 s, 5 s, 10 s, and the gaps between the arrival times of the four
        // attempts match them.
        QCOMPARE(f.clock.requestedSleeps(), (QList<std::chrono::milliseconds>{2s, 5s, 10s}));
        QCOMPARE(attempts[0].receivedAt.secsTo(attempts[1].receivedAt), 2);
        QCOMPARE(attempts[1].receivedAt.secsTo(attempts[2].receivedAt), 5);
        QCOMPARE(attempts[2].receivedAt.secsTo(attempts[3].receivedAt), 10);
        // Transient failures neither end the session nor touch the stored refresh token.
        QCOMPARE(f.sessionEndedCalls, 0);
        QVERIFY(!f.session.isSessionEnded());
        QCOMPARE(f.settings.value(QStringLiteral("mw_refresh_token")), QStringLiteral("r1"));
    }

    // The refresh token is read again before every attempt, so a value stored while the session
    // sleeps is sent next time.
    void aRefreshTokenStoredDuringTheWaitIsUsedForTheNextAttempt()
    {
        ClientFixture f(*m_certificate);
        // An access token with no readable expiry makes ensureFreshAccessToken refresh at once.
        f.signIn(QStringLiteral("unreadable"), QStringLiteral("r1"));
        f.server.script(
            refreshPath,
            {jsonReply(500, "{}"), jsonReply(200, refreshAnswer(QStringLiteral("a2"), QStringLiteral("r3")))});

        const auto outcome = start(f.session.ensureFreshAccessToken());
        QTRY_COMPARE(f.clock.pendingSleeps(), 1);
        // This is written while the single sleep after the 500 is pending, before the second
        // attempt starts.
        f.settings.set(QStringLiteral("mw_refresh_token"), QStringLiteral("r2"));
        f.clock.advanceToNextSleep();
        QTRY_VERIFY(outcome->done);

        QCOMPARE(*outcome->value, std::optional(QStringLiteral("a2")));
        const auto attempts = f.server.requestsTo(refreshPath);
        QCOMPARE(attempts.size(), 2);
        QCOMPARE(refreshTokenSent(attempts[0]), QStringLiteral("r1"));
        QCOMPARE(refreshTokenSent(attempts[1]), QStringLiteral("r2"));
    }

    // A transient 503 followed by a 401 ends the session, and later rejections report the end only
    // after resetSessionGate.
    void aRejectedRefreshEndsTheSessionOnce()
    {
        ClientFixture f(*m_certificate);
        f.signIn(QStringLiteral("unreadable"), QStringLiteral("r1"));
        f.settings.set(QStringLiteral("mw_user_id"), QStringLiteral("u1"));
        f.server.script(refreshPath, {jsonReply(503, "{}"), jsonReply(401, R"({"message":"revoked"})")});
        // Starting the keeper creates one periodic timer and checks right away; the unreadable
        // token makes that check refresh.
        f.session.startSessionKeeper();
        QCOMPARE(f.clock.runningPeriodicTimers(), 1);

        // The first attempt got 503 and sleeps; advancing lets the second attempt receive the 401.
        QTRY_COMPARE(f.clock.pendingSleeps(), 1);
        f.clock.advanceToNextSleep();
        QTRY_COMPARE(f.sessionEndedCalls, 1);

        QCOMPARE(f.server.requestsTo(refreshPath).size(), 2);
        QVERIFY(f.session.isSessionEnded());
        QVERIFY(!f.session.isKeeperRunning());
        // Ending the session stops the keeper and its timer and leaves the three token keys
        // present but empty, while mw_user_id stays.
        QCOMPARE(f.clock.runningPeriodicTimers(), 0);
        for (const char *key : {"mw_access_token", "mw_refresh_token", "access_token"})
            QCOMPARE(f.settings.get(QLatin1String(key)), std::optional(QString()));
        QCOMPARE(f.settings.value(QStringLiteral("mw_user_id")), QStringLiteral("u1"));

        // Another rejection before the next sign-in does not report the end again.
        f.signIn(QStringLiteral("unreadable"), QStringLiteral("stale"));
        // With the gate still closed, a further rejected refresh does not call the session-ended
        // callback again.
        const auto second = start(f.session._refreshOnce());
        QTRY_VERIFY(second->done);
        QCOMPARE(f.sessionEndedCalls, 1);

        // Resetting the gate also restarts the keeper, and the next rejection is reported again.
        f.session.resetSessionGate();
        QVERIFY(f.session.isKeeperRunning());
        f.signIn(QStringLiteral("unreadable"), QStringLiteral("stale"));
        const auto third = start(f.session._refreshOnce());
        QTRY_VERIFY(third->done);
        QCOMPARE(f.sessionEndedCalls, 2);
    }

    // Whatever the retry returns, the caller gets the failure of the first request.
    void aRetryThatFailsAgainReportsTheFirst401_data()
    {
        QTest::addColumn<int>("retryStatus");
        QTest::newRow("forbidden") << 403;
        QTest::newRow("unauthorized again") << 401;
        QTest::newRow("server error") << 500;
    }

    // One 401 causes one successful refresh and one retry; the retry's failure is dropped in
    // favour of the original 401 and its body.
    void aRetryThatFailsAgainReportsTheFirst401()
    {
        QFETCH(int, retryStatus);
        ClientFixture f(*m_certificate);
        f.signIn(QStringLiteral("old"), QStringLiteral("r1"));
        f.server.script(refreshPath, {jsonReply(200, refreshAnswer(QStringLiteral("new"), QStringLiteral("r2")))});
        f.server.script(teamsPath,
                        {jsonReply(401, R"({"message":"first"})"), jsonReply(retryStatus, R"({"message":"retry"})")});

        const auto outcome = start(f.client.get(teamsPath));
        QTRY_VERIFY(outcome->done);

        // The macro checks the exception type, and the try block then inspects the status and body
        // of the same stored failure.
        QVERIFY_THROWS_EXCEPTION(HttpFailure, outcome->rethrow());
        try {
            outcome->rethrow();
        } catch (const HttpFailure &failure) {
            QCOMPARE(failure.status(), 401);
            QCOMPARE(failure.body().toObject().value(QStringLiteral("message")).toString(), QStringLiteral("first"));
        }
        QCOMPARE(f.server.requestsTo(teamsPath).size(), 2);
        QCOMPARE(f.server.requestsTo(refreshPath).size(), 1);
    }

    // Cases where a 401 reaches the caller unchanged: a request to the refresh path, or to a path
    // under it, is never refreshed for; an empty stored refresh token skips the refresh; and a
    // rejected refresh adds only the refresh request.
    void a401IsPassedOnWithoutRetryWhenNoRefreshHappens_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("refreshToken");
        QTest::addColumn<QStringList>("expectedPaths");
        const QString refresh = QStringLiteral("/api/v1/auth/refresh");
        const QString extra = QStringLiteral("/api/v1/auth/refresh/extra");
        QTest::newRow("refresh path") << refresh << QStringLiteral("r1") << QStringList{refresh};
        QTest::newRow("path containing the refresh path") << extra << QStringLiteral("r1") << QStringList{extra};
        QTest::newRow("no refresh token stored") << teamsPath << QString() << QStringList{teamsPath};
        QTest::newRow("refresh rejected") << teamsPath << QStringLiteral("revoked") << QStringList{teamsPath, refresh};
    }

    void a401IsPassedOnWithoutRetryWhenNoRefreshHappens()
    {
        QFETCH(QString, path);
        QFETCH(QString, refreshToken);
        QFETCH(QStringList, expectedPaths);
        ClientFixture f(*m_certificate);
        f.signIn(QStringLiteral("old"), refreshToken);
        // Every request is rejected, including any refresh, so no retry can succeed.
        f.server.setHandler([](const RecordedRequest &) { return jsonReply(401, R"({"message":"no"})"); });

        const auto outcome = start(f.client.post(path, "{}"));
        QTRY_VERIFY(outcome->done);

        QVERIFY_THROWS_EXCEPTION(HttpFailure, outcome->rethrow());
        QStringList paths;
        for (const auto &request : f.server.requests())
            paths.append(request.path);
        QCOMPARE(paths, expectedPaths);
    }

    // An empty expected header in a row means the caller's own Authorization header must survive.
    void theStoredAccessTokenIsSentAsBearer_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("token stored") << QStringLiteral("abc") << QByteArray("Bearer abc");
        QTest::newRow("empty token") << QString() << QByteArray();
    }

    void theStoredAccessTokenIsSentAsBearer()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, authorization);
        ClientFixture f(*m_certificate);
        // Only the access token is stored; the refresh token is left unset.
        f.settings.set(QStringLiteral("mw_access_token"), stored);
        f.server.script(teamsPath, {jsonReply(200, R"({"teams":[]})")});

        const auto outcome = start(f.client.send(
            HttpRequest{.method = "GET", .path = teamsPath, .headers = {{"Authorization", "Bearer stale"}}}));
        QTRY_VERIFY(outcome->done);

        QVERIFY(outcome->value);
        const RecordedRequest sent = f.server.requests().first();
        // A non-empty stored token replaces the caller's "Bearer stale", and an empty one leaves
        // the caller's header as it was.
        QCOMPARE(sent.header("Authorization"), authorization.isEmpty() ? QByteArray("Bearer stale") : authorization);
        // Content-Type application/json is set even on a GET without a body.
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    }

    // Expiry is read from the token's "exp"; "now" is the fake clock's start.
    void freshnessFollowsTheTokensExpiry_data()
    {
        // The cut-off is 300 seconds: an expiry 301 s away is kept and one exactly 300 s away is
        // refreshed, and any token whose "exp" cannot be read as an integer is refreshed.
        QTest::addColumn<QString>("accessToken");
        QTest::addColumn<bool>("refreshes");
        // A fresh FakeClock starts at the same instant as the fixture's clock, so these expiries
        // line up with the test's "now".
        const qint64 now = FakeClock().now().toSecsSinceEpoch();
        QTest::newRow("5 min 1 s away: kept") << tokenExpiringAt(now + 301) << false;
        QTest::newRow("exactly 5 min away: refreshed") << tokenExpiringAt(now + 300) << true;
        QTest::newRow("expired: refreshed") << tokenExpiringAt(now - 10) << true;
        QTest::newRow("no dot: refreshed") << QStringLiteral("opaque") << true;
        QTest::newRow("middle not base64url JSON: refreshed") << QStringLiteral("a.%%%.c") << true;
        QTest::newRow("exp not an integer: refreshed") << tokenWithClaims(R"({"exp":"soon"})") << true;
        QTest::newRow("exp fractional: refreshed") << tokenWithClaims(R"({"exp":1.5})") << true;
        QTest::newRow("no exp: refreshed") << tokenWithClaims(R"({"sub":"u1"})") << true;
        // Keeping only the first two dot-separated pieces shows that the expiry is read from the
        // middle piece without needing a third.
        QTest::newRow("two pieces, far expiry: kept")
            << tokenExpiringAt(now + 3600).section(QLatin1Char('.'), 0, 1) << false;
    }

    // A kept token comes back unchanged with no request, and a refreshed one comes back as the
    // "new" token from the reply.
    void freshnessFollowsTheTokensExpiry()
    {
        QFETCH(QString, accessToken);
        QFETCH(bool, refreshes);
        ClientFixture f(*m_certificate);
        f.signIn(accessToken, QStringLiteral("r1"));
        f.server.script(refreshPath, {jsonReply(200, refreshAnswer(QStringLiteral("new"), QStringLiteral("r2")))});

        const auto outcome = start(f.session.ensureFreshAccessToken());
        QTRY_VERIFY(outcome->done);

        QCOMPARE(f.server.requestsTo(refreshPath).size(), refreshes ? 1 : 0);
        QCOMPARE(*outcome->value, std::optional(refreshes ? QStringLiteral("new") : accessToken));
    }

    // A refresh that yields another unreadable token is not repeated until 120 s later: at 119.999
    // s the check does nothing, and 1 ms more triggers the second refresh.
    void anUnreadableExpiryIsRefreshedAtMostEveryTwoMinutes()
    {
        ClientFixture f(*m_certificate);
        f.server.script(refreshPath,
                        {jsonReply(200, refreshAnswer(QStringLiteral("still-opaque"), QStringLiteral("r2")))});
        f.signIn(QStringLiteral("opaque"), QStringLiteral("r1"));
        const auto check = [&f] {
            const auto outcome = start(f.session.ensureFreshAccessToken());
            QTRY_VERIFY(outcome->done);
        };

        check();
        QCOMPARE(f.server.requestsTo(refreshPath).size(), 1);
        f.clock.advance(119s + 999ms);
        check();
        QCOMPARE(f.server.requestsTo(refreshPath).size(), 1);
        f.clock.advance(1ms);
        check();
        QCOMPARE(f.server.requestsTo(refreshPath).size(), 2);
    }

    // A missing refresh token and an empty stored one are treated alike.
    void withoutARefreshTokenNothingIsRefreshedAndTheSessionStays_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("none") << false;
        QTest::newRow("empty") << true;
    }

    // Without a refresh token the result is nullopt, nothing is sent, the session is not ended and
    // the stored access token stays.
    void withoutARefreshTokenNothingIsRefreshedAndTheSessionStays()
    {
        QFETCH(bool, stored);
        ClientFixture f(*m_certificate);
        f.settings.set(QStringLiteral("mw_access_token"), QStringLiteral("opaque"));
        if (stored)
            f.settings.set(QStringLiteral("mw_refresh_token"), QString());

        const auto outcome = start(f.session.ensureFreshAccessToken());
        QTRY_VERIFY(outcome->done);

        QCOMPARE(*outcome->value, std::nullopt);
        QVERIFY(f.server.requests().isEmpty());
        QCOMPARE(f.sessionEndedCalls, 0);
        QCOMPARE(f.settings.value(QStringLiteral("mw_access_token")), QStringLiteral("opaque"));
    }

    void theKeeperChecksAtStartEveryMinuteAndOnResume()
    {
        ClientFixture f(*m_certificate);
        f.server.script(refreshPath, {jsonReply(200, refreshAnswer(QStringLiteral("new"), QStringLiteral("r2")))});
        // Each step stores a token close to expiry and waits until the refresh it causes has stored "new", so
        // that the next step starts a refresh of its own instead of joining one still in flight.
        const auto expiringSoon = [&f] {
            f.signIn(tokenExpiringAt(f.clock.now().toSecsSinceEpoch() + 60), QStringLiteral("r1"));
        };
        const auto refreshes = [&f] { return f.server.requestsTo(refreshPath).size(); };
        const auto stored = [&f] { return f.settings.value(QStringLiteral("mw_access_token")); };
        const QString refreshed = QStringLiteral("new");

        // Starting the keeper checks at once, and the token expiring 60 s away is refreshed.
        expiringSoon();
        f.session.startSessionKeeper();
        QTRY_COMPARE(stored(), refreshed);
        QCOMPARE(refreshes(), 1);

        expiringSoon();
        // Inactive, hidden and paused states trigger no check; the periodic tick at 60 s does, and
        // the refresh is already running when advance returns.
        f.clock.advance(59s);
        f.lifecycle.report(AppLifecycle::State::inactive);
        f.lifecycle.report(AppLifecycle::State::hidden);
        f.lifecycle.report(AppLifecycle::State::paused);
        QVERIFY(!f.session.isRefreshing());
        f.clock.advance(1s);
        QVERIFY(f.session.isRefreshing());
        QTRY_COMPARE(stored(), refreshed);
        QCOMPARE(refreshes(), 2);

        expiringSoon();
        // Resuming triggers a check synchronously.
        f.lifecycle.report(AppLifecycle::State::resumed);
        QVERIFY(f.session.isRefreshing());
        QTRY_COMPARE(stored(), refreshed);
        QCOMPARE(refreshes(), 3);

        // Starting the keeper again replaces the timer rather than adding one.
        expiringSoon();
        // A second start also checks at once.
        f.session.startSessionKeeper();
        QTRY_COMPARE(stored(), refreshed);
        QCOMPARE(refreshes(), 4);
        QCOMPARE(f.clock.runningPeriodicTimers(), 1);
    }

    // Settings that cannot be read count as no token: nothing is refreshed, the request goes out
    // without Authorization and the session is not ended.
    void unreadableSettingsMeanNoTokenAndNoSessionEnd()
    {
        ClientFixture f(*m_certificate);
        f.signIn(QStringLiteral("opaque"), QStringLiteral("r1"));
        f.server.script(teamsPath, {jsonReply(200, R"({"teams":[]})")});
        // Tokens were stored by signIn before reads began failing.
        f.settings.failReads = true;

        const auto token = start(f.session.ensureFreshAccessToken());
        QTRY_VERIFY(token->done);
        QCOMPARE(*token->value, std::nullopt);
        const auto request = start(f.client.get(teamsPath));
        QTRY_VERIFY(request->done);

        QVERIFY(request->value);
        QVERIFY(!f.server.requests().first().hasHeader("Authorization"));
        QVERIFY(f.server.requestsTo(refreshPath).isEmpty());
        QCOMPARE(f.sessionEndedCalls, 0);
    }

    // Tokens are written in the order mw_access_token, mw_refresh_token, access_token, and a
    // failed write stops the writes after it.
    void aFailedTokenWriteSkipsTheLaterWritesButKeepsTheNewToken_data()
    {
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<QStringList>("written"); // the keys that hold the new tokens afterwards
        QTest::newRow("first write fails") << QStringLiteral("mw_access_token") << QStringList();
        QTest::newRow("second write fails")
            << QStringLiteral("mw_refresh_token") << QStringList{QStringLiteral("mw_access_token")};
        QTest::newRow("third write fails")
            << QStringLiteral("access_token")
            << QStringList{QStringLiteral("mw_access_token"), QStringLiteral("mw_refresh_token")};
    }

    void aFailedTokenWriteSkipsTheLaterWritesButKeepsTheNewToken()
    {
        QFETCH(QString, failingKey);
        QFETCH(QStringList, written);
        ClientFixture f(*m_certificate);
        f.signIn(QStringLiteral("opaque"), QStringLiteral("r1"));
        f.server.script(refreshPath, {jsonReply(200, refreshAnswer(QStringLiteral("new"), QStringLiteral("r2")))});
        f.settings.failingWrites.insert(failingKey);

        // Calling _refreshOnce directly skips the freshness check.
        const auto outcome = start(f.session._refreshOnce());
        QTRY_VERIFY(outcome->done);

        // The refreshed access token is still returned even though storing it failed partway.
        QCOMPARE(*outcome->value, std::optional(QStringLiteral("new")));
        QStringList updated;
        // A key counts as updated when it holds the new access token or the new refresh token.
        for (const char *key : {"mw_access_token", "mw_refresh_token", "access_token"}) {
            const QString value = f.settings.value(QLatin1String(key));
            if (value == QStringLiteral("new") || value == QStringLiteral("r2"))
                updated.append(QLatin1String(key));
        }
        QCOMPARE(updated, written);
    }

private:
    // Created once in initTestCase and shared by every fixture in this class.
    std::unique_ptr<TestCertificate> m_certificate;
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no widgets are needed here.
QTEST_GUILESS_MAIN(TestSessionKeeping)
#include "test_session_keeping.moc"
