/*
 * Checks the parsers and rules that turn backend answers into values, without any network or GUI:
 * refresh-answer classification, token, team and member models, ISO date-times, the error-message
 * rule and ordered JSON bodies. Each input first goes through decodeResponseBody, the same
 * decoding the client uses on response bodies. Most tests are data-driven: a _data slot fills a
 * table, and the matching slot runs once for each row through QFETCH. Malformed input is expected
 * to raise ParseFailure instead of producing a partly filled model.
 */
#include "infrastructure/api/auth_tokens.h"
#include "infrastructure/api/error_message.h"
#include "infrastructure/api/http_failure.h"
#include "infrastructure/api/iso_date_time.h"
#include "infrastructure/api/json_body.h"
#include "infrastructure/api/parse_failure.h"
#include "infrastructure/api/refresh_outcome.h"
#include "infrastructure/api/team_models.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <stdexcept>

using namespace tandril;

namespace {

// Because every body goes through the client's own decoder, rows with non-JSON or empty text, such
// as "ok" or an empty array, test whatever value that decoder gives for them.
QJsonValue json(const QByteArray &text)
{
    return decodeResponseBody(text);
}

// The complete team, with every member present. The two helpers below build variants of it that
// differ in exactly one member, so each malformed row tests a single rule.
const QByteArray fullTeam = R"({"team_id":"t1","name":"Ops","description":"d","invite_code":"ABC123",)"
                            R"("role":"owner","member_count":3,"owner_id":"u1","created_at":"2024-05-01T12:30:00Z"})";

// QJsonObject::remove does nothing when the key is absent. A misspelt key would therefore return
// the full team unchanged, and its row would then parse successfully.
QByteArray teamWithout(const QString &key)
{
    QJsonObject object = QJsonDocument::fromJson(fullTeam).object();
    object.remove(key);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// QJsonObject::insert replaces an existing member, so this swaps one member's value or type while
// keeping all the others.
QByteArray teamWith(const QString &key, const QJsonValue &value)
{
    QJsonObject object = QJsonDocument::fromJson(fullTeam).object();
    object.insert(key, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class TestApiParsing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected outcome is stored as an int, so the column needs no metatype for
    // RefreshOutcome. From the rows, only status 200 with an object holding non-empty text
    // access_token and refresh_token counts as ok. Statuses 401 and 403 are rejected whatever the
    // body says. Every other case is transient, including 201 and 0.
    void refreshAnswersAreClassified_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome");
        const auto ok = int(RefreshOutcome::ok);
        const auto transient = int(RefreshOutcome::transient);
        const auto rejected = int(RefreshOutcome::rejected);
        const QByteArray tokens = R"({"access_token":"a","refresh_token":"r"})";
        QTest::newRow("200 with both tokens") << 200 << tokens << ok;
        // Members other than the two tokens are ignored.
        QTest::newRow("200 with extra members")
            << 200 << QByteArray(R"({"access_token":"a","refresh_token":"r","x":1})") << ok;
        QTest::newRow("200 empty access token")
            << 200 << QByteArray(R"({"access_token":"","refresh_token":"r"})") << transient;
        QTest::newRow("200 empty refresh token")
            << 200 << QByteArray(R"({"access_token":"a","refresh_token":""})") << transient;
        QTest::newRow("200 missing refresh token") << 200 << QByteArray(R"({"access_token":"a"})") << transient;
        QTest::newRow("200 token not a text")
            << 200 << QByteArray(R"({"access_token":5,"refresh_token":"r"})") << transient;
        QTest::newRow("200 list body") << 200 << QByteArray("[1]") << transient;
        QTest::newRow("200 text body") << 200 << QByteArray("ok") << transient;
        QTest::newRow("200 empty body") << 200 << QByteArray() << transient;
        // A 201 carrying valid tokens is still transient, because only 200 is accepted.
        QTest::newRow("201 with tokens") << 201 << tokens << transient;
        QTest::newRow("302") << 302 << tokens << transient;
        QTest::newRow("400") << 400 << QByteArray("{}") << transient;
        QTest::newRow("401") << 401 << QByteArray() << rejected;
        // A 403 is rejected even when its body carries valid tokens, so the status decides before
        // the body is read.
        QTest::newRow("403 with tokens") << 403 << tokens << rejected;
        QTest::newRow("404") << 404 << QByteArray() << transient;
        QTest::newRow("429") << 429 << QByteArray() << transient;
        QTest::newRow("503") << 503 << QByteArray() << transient;
        // The row named "no status" passes 0 as the status.
        QTest::newRow("no status") << 0 << QByteArray() << transient;
    }

    void refreshAnswersAreClassified()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        // The enum is cast to int to match the int column filled above.
        QCOMPARE(int(classifyRefreshResponse(status, json(body))), outcome);
    }

    // From the rows, all three of access_token, refresh_token and user_id must be JSON strings,
    // and extra members are ignored. A number or null in any of them, a missing member, or a list
    // body makes the parse fail.
    void authTokensNeedThreeTexts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::newRow("complete") << QByteArray(R"({"access_token":"a","refresh_token":"r","user_id":"u","x":1})")
                                  << true;
        QTest::newRow("user id a number")
            << QByteArray(R"({"access_token":"a","refresh_token":"r","user_id":7})") << false;
        QTest::newRow("user id missing") << QByteArray(R"({"access_token":"a","refresh_token":"r"})") << false;
        QTest::newRow("access token null")
            << QByteArray(R"({"access_token":null,"refresh_token":"r","user_id":"u"})") << false;
        QTest::newRow("not an object") << QByteArray(R"(["a","r","u"])") << false;
    }

    void authTokensNeedThreeTexts()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        // Invalid rows end after checking that the parse throws. Only the valid row goes on to
        // compare fields.
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(ParseFailure, AuthTokens::fromJson(json(body)));
            return;
        }
        const AuthTokens tokens = AuthTokens::fromJson(json(body));
        QCOMPARE(tokens.accessToken, QStringLiteral("a"));
        QCOMPARE(tokens.refreshToken, QStringLiteral("r"));
        QCOMPARE(tokens.userId, QStringLiteral("u"));
    }

    // The sparse team shows the defaults: a missing role becomes "member", a missing member_count
    // becomes 0, and a null description or a missing invite_code becomes nullopt.
    void teamsParseWithTheirDefaults()
    {
        const TeamModel full = TeamModel::fromJson(json(fullTeam));
        QCOMPARE(full.id, QStringLiteral("t1"));
        QCOMPARE(full.name, QStringLiteral("Ops"));
        QCOMPARE(full.description, std::optional(QStringLiteral("d")));
        QCOMPARE(full.inviteCode, std::optional(QStringLiteral("ABC123")));
        QCOMPARE(full.memberCount, 3);
        QVERIFY(full.isOwner());

        QByteArray sparse = R"({"team_id":"t2","name":"N","owner_id":"u","created_at":"2024-05-01T12:30:00Z",)"
                            R"("description":null})";
        const TeamModel bare = TeamModel::fromJson(json(sparse));
        QCOMPARE(bare.role, QStringLiteral("member"));
        QVERIFY(!bare.isOwner());
        QCOMPARE(bare.memberCount, 0);
        QCOMPARE(bare.description, std::nullopt);
        QCOMPARE(bare.inviteCode, std::nullopt);

        // teamWith turns role "owner" into "Owner", and the result is not an owner. isOwner
        // therefore compares the role case-sensitively.
        QVERIFY(!TeamModel::fromJson(json(teamWith(QStringLiteral("role"), QStringLiteral("Owner")))).isOwner());
    }

    // From the rows, team_id, name, owner_id and created_at are required. created_at must be a
    // real date-time, so 30 February is refused. member_count must be a whole number, so both "3"
    // as text and 2.5 are refused. team_id and role must be text.
    void malformedTeamsFailToParse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no team_id") << teamWithout(QStringLiteral("team_id"));
        QTest::newRow("no name") << teamWithout(QStringLiteral("name"));
        QTest::newRow("no owner_id") << teamWithout(QStringLiteral("owner_id"));
        QTest::newRow("no created_at") << teamWithout(QStringLiteral("created_at"));
        QTest::newRow("created_at not a date-time")
            << teamWith(QStringLiteral("created_at"), QStringLiteral("yesterday"));
        QTest::newRow("created_at impossible date")
            << teamWith(QStringLiteral("created_at"), QStringLiteral("2024-02-30T00:00:00Z"));
        QTest::newRow("team_id a number") << teamWith(QStringLiteral("team_id"), 5);
        QTest::newRow("member_count a text") << teamWith(QStringLiteral("member_count"), QStringLiteral("3"));
        QTest::newRow("member_count fractional") << teamWith(QStringLiteral("member_count"), 2.5);
        QTest::newRow("role a number") << teamWith(QStringLiteral("role"), 1);
        // A JSON string at the top level is refused, even when its text looks like a team id.
        QTest::newRow("not an object") << QByteArray("\"t1\"");
    }

    void malformedTeamsFailToParse()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(ParseFailure, TeamModel::fromJson(json(body)));
    }

    // From the rows, email and user_id are required, and role defaults to "member" when absent.
    // joined_at accepts a date only or a space-separated date and time, but not the slash form
    // 01/05/2024.
    void teamMembersParse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("role"); // "" when the parse must fail
        QTest::newRow("complete") << QByteArray(
                                         R"({"email":"a@b.c","role":"admin","user_id":"u","joined_at":"2024-05-01"})")
                                  << QStringLiteral("admin");
        QTest::newRow("no role") << QByteArray(R"({"email":"a@b.c","user_id":"u","joined_at":"2024-05-01 10:00:00"})")
                                 << QStringLiteral("member");
        QTest::newRow("no email") << QByteArray(R"({"user_id":"u","joined_at":"2024-05-01T10:00:00Z"})") << QString();
        QTest::newRow("no user_id") << QByteArray(R"({"email":"a@b.c","joined_at":"2024-05-01T10:00:00Z"})")
                                    << QString();
        QTest::newRow("bad joined_at") << QByteArray(R"({"email":"a@b.c","user_id":"u","joined_at":"01/05/2024"})")
                                       << QString();
    }

    void teamMembersParse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, role);
        if (role.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(ParseFailure, TeamMemberModel::fromJson(json(body)));
            return;
        }
        const TeamMemberModel member = TeamMemberModel::fromJson(json(body));
        QCOMPARE(member.email, QStringLiteral("a@b.c"));
        QCOMPARE(member.role, role);
    }

    // The zulu, offset and space-separator rows name the same instant, so they expect the same
    // value. For example, 14:30 at +02:00 is 12:30 UTC. The microseconds row expects the same
    // value plus 123, because .123456 is kept only to millisecond precision. A time without
    // seconds is also accepted.
    void isoDateTimesParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("utcMsecs"); // -1 when the text must be refused
        QTest::newRow("zulu") << QStringLiteral("2024-05-01T12:30:00Z") << qint64(1714566600000);
        QTest::newRow("microseconds") << QStringLiteral("2024-05-01T12:30:00.123456Z") << qint64(1714566600123);
        QTest::newRow("offset") << QStringLiteral("2024-05-01T14:30:00+02:00") << qint64(1714566600000);
        QTest::newRow("space separator") << QStringLiteral("2024-05-01 12:30:00Z") << qint64(1714566600000);
        QTest::newRow("minutes only") << QStringLiteral("2024-05-01T12:30Z") << qint64(1714566600000);
        QTest::newRow("words") << QStringLiteral("May 1st") << qint64(-1);
        QTest::newRow("month 13") << QStringLiteral("2024-13-01T00:00:00Z") << qint64(-1);
        QTest::newRow("hour 25") << QStringLiteral("2024-05-01T25:00:00Z") << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
    }

    void isoDateTimesParse()
    {
        QFETCH(QString, text);
        QFETCH(qint64, utcMsecs);
        const auto parsed = parseIsoDateTime(text);
        // The -1 rows only assert that parsing was refused. The millisecond value is compared only
        // when parsing succeeded.
        QCOMPARE(parsed.has_value(), utcMsecs >= 0);
        if (parsed)
            QCOMPARE(parsed->toMSecsSinceEpoch(), utcMsecs);
    }

    // From the rows: with a response, a "message" member in the JSON body wins, and a non-text
    // message is shown in text form, for example 42 becomes "42". A body without "message", or a
    // body that is not JSON, falls back to the failure's description. Without a response, the
    // description is used, or "Network error" when it is empty. Failure and standard exceptions
    // give their own text.
    void theErrorMessageRulePicksTheBestText_data()
    {
        QTest::addColumn<int>("kind"); // 0 HttpFailure with a response, 1 without, 2 Failure, 3 other
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message");
        QTest::newRow("body message") << 0 << QByteArray(R"({"message":"Wrong password"})")
                                      << QStringLiteral("Request failed with status 401")
                                      << QStringLiteral("Wrong password");
        QTest::newRow("message not a text")
            << 0 << QByteArray(R"({"message":42})") << QStringLiteral("d") << QStringLiteral("42");
        QTest::newRow("no message member")
            << 0 << QByteArray(R"({"error":"x"})") << QStringLiteral("Request failed with status 500")
            << QStringLiteral("Request failed with status 500");
        QTest::newRow("plain-text body") << 0 << QByteArray("oops") << QStringLiteral("d") << QStringLiteral("d");
        QTest::newRow("no response, described")
            << 1 << QByteArray() << QStringLiteral("Connection refused") << QStringLiteral("Connection refused");
        QTest::newRow("no response, no description")
            << 1 << QByteArray() << QString() << QStringLiteral("Network error");
        QTest::newRow("other failure") << 2 << QByteArray() << QStringLiteral("Disk full")
                                       << QStringLiteral("Disk full");
        QTest::newRow("standard exception") << 3 << QByteArray() << QStringLiteral("bad") << QStringLiteral("bad");
    }

    void theErrorMessageRulePicksTheBestText()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(QString, description);
        QFETCH(QString, message);
        switch (kind) {
        case 0:
            // The status is fixed at 400 here, so the expected message never depends on the
            // status. The description that falls back in the "no message member" row comes
            // entirely from the table.
            QCOMPARE(errorMessageFor(HttpFailure::fromResponse(400, json(body), description)), message);
            break;
        case 1:
            QCOMPARE(errorMessageFor(HttpFailure::withoutResponse(description)), message);
            break;
        case 2:
            QCOMPARE(errorMessageFor(Failure(description)), message);
            break;
        default:
            QCOMPARE(errorMessageFor(std::runtime_error(description.toStdString())), message);
        }
    }

    // QJsonObject keeps its keys sorted, so it would put device_id first. OrderedJsonObject keeps
    // members in the order they were added, and the backend receives email, password, device_id in
    // that order.
    void orderedBodiesKeepTheirMemberOrder()
    {
        const QByteArray body = OrderedJsonObject()
                                    .add(QStringLiteral("email"), QStringLiteral("a\"b"))
                                    .add(QStringLiteral("password"), QStringLiteral("p"))
                                    .add(QStringLiteral("device_id"), QJsonValue())
                                    .toJson();
        // The expected text shows that an embedded quote is escaped as \" and that a null
        // QJsonValue is written as null rather than left out.
        QCOMPARE(body, QByteArray("{\"email\":\"a\\\"b\",\"password\":\"p\",\"device_id\":null}"));
    }
};

// QTEST_GUILESS_MAIN builds a core application without widgets, which is enough for these tests
// because none of them touches the network or the screen.
QTEST_GUILESS_MAIN(TestApiParsing)
#include "test_api_parsing.moc"
