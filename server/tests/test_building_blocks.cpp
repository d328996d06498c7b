// The pieces under the endpoints whose rules are easiest to pin down alone: tokens, the cache of checked callers,
// limits, invite codes and the JSON writer.
#include "accounts/access_tokens.h"
#include "accounts/caller_cache.h"
#include "accounts/rate_limiter.h"
#include "accounts/secrets.h"
#include "http/json_body.h"
#include "http/json_writer.h"
#include "teams/invite_code.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace tandril::server {
namespace {

// Issued at clock 1000 with a 60-second life, so expiresAt is 1060. Verify holds at 1059 and fails
// at 1060, which makes the expiry second itself already expired.
TEST(AccessTokens, VerifyAcceptsOnlyOurOwnUnexpiredTokens)
{
    ManualClock clock(1000);
    const AccessTokens tokens("key-one", clock, 60);
    // Same clock and life but a different key, so only the key separates its verdict from the one
    // given by tokens.
    const AccessTokens otherKey("key-two", clock, 60);
    const std::string token = tokens.issue("user", "session", "device");

    const auto claims = tokens.verify(token);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->userId, "user");
    EXPECT_EQ(claims->sessionId, "session");
    EXPECT_EQ(claims->deviceId, "device");
    EXPECT_EQ(claims->expiresAt, 1060);

    EXPECT_FALSE(otherKey.verify(token));
    // A token with a character added, with an extra dot segment, empty, or made of dots alone must
    // all fail instead of throwing.
    EXPECT_FALSE(tokens.verify(token + "x"));
    EXPECT_FALSE(tokens.verify(token + ".x"));
    EXPECT_FALSE(tokens.verify(""));
    EXPECT_FALSE(tokens.verify("...."));
    clock.advance(59);
    EXPECT_TRUE(tokens.verify(token));
    clock.advance(1);
    EXPECT_FALSE(tokens.verify(token));
}

TEST(CallerCache, AnswersUntilTheRecheckOrTheTokenExpiresAndForgetsOnSignOut)
{
    // The argument 2 bounds how long an entry answers. Remembered at 1000, it answers at 1001 and
    // not at 1002, so the session is looked up again after that.
    CallerCache cache(2);
    const Caller caller{"user", "session", "device", 1010};
    // The last argument is the generation read before the caller was checked. remember compares it
    // with the current one to decide whether to keep the result.
    cache.remember("token", caller, 1000, cache.generation());
    ASSERT_TRUE(cache.find("token", 1001));
    EXPECT_EQ(cache.find("token", 1001)->sessionId, "session");
    EXPECT_FALSE(cache.find("token", 1002)) << "the session must be looked up again";
    EXPECT_FALSE(cache.find("other", 1000));

    // The recheck would allow 1001, but the caller's own expiry of 1001 ends the entry first.
    cache.remember("short", Caller{"user", "session", "", 1001}, 1000, cache.generation());
    EXPECT_FALSE(cache.find("short", 1001)) << "never beyond the token's own expiry";

    cache.remember("token", caller, 1000, cache.generation());
    cache.forgetAll();
    EXPECT_FALSE(cache.find("token", 1000));

    // A check that started before sessions ended may have seen one of them live: its result is not kept.
    const auto before = cache.generation();
    // The generation moves on here, so the remember below carries an older one and is dropped.
    cache.forgetAll();
    cache.remember("token", caller, 1000, before);
    EXPECT_FALSE(cache.find("token", 1000));

    // A period of 0 turns caching off: nothing remembered is ever found.
    CallerCache off(0);
    off.remember("token", caller, 1000, off.generation());
    EXPECT_FALSE(off.find("token", 1000));
}

TEST(JsonWriter, WritesTheSameBytesAsTheDocumentTree)
{
    // The texts include cut, overlong, surrogate and stray bytes. The writer must match nlohmann's
    // dump with error_handler_t::replace, which puts U+FFFD in place of invalid UTF-8, and with
    // ensure_ascii false.
    const std::vector<std::string> texts = {"",
                                            "plain",
                                            "quote \" and backslash \\",
                                            "controls \b\f\n\r\t \x01 \x1f \x7f",
                                            "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
                                            "bad \xff byte",
                                            "cut \xe2\x82",
                                            "surrogate \xed\xa0\x80",
                                            "overlong \xc0\xaf",
                                            std::string("nul \0 inside", 12)};
    for (const std::string &text : texts) {
        JsonWriter out;
        const nlohmann::json tree = {{"k", text}};
        EXPECT_EQ(out.beginObject().member("k", text).endObject().take(),
                  tree.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
            << text;
    }

    JsonWriter out;
    // Nested containers, an empty optional written as null, and an empty array check that the
    // writer places commas and brackets as the tree does.
    out.beginObject().key("list").beginArray();
    out.beginObject().member("a", std::int64_t{-5}).member("b", std::optional<std::string>()).endObject();
    out.value(true).null().beginArray().endArray();
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a matching dump shows the
    // writer keeps 64-bit integers exact.
    out.endArray().member("n", std::int64_t{9007199254740993}).endObject();
    const nlohmann::json tree = {{"list", {{{"a", -5}, {"b", nullptr}}, true, nullptr, nlohmann::json::array()}},
                                 {"n", 9007199254740993}};
    EXPECT_EQ(out.take(), tree.dump());
}

TEST(IsoUtc, FormatsUnixSecondsAsUtcTimeStamps)
{
    // The cases cover the epoch, a leap day, and a negative time: -86401 is one day and one second
    // before the epoch, so 1969-12-30T23:59:59Z.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {{0, "1970-01-01T00:00:00Z"},
                                                                     {1797300000, "2026-12-15T02:00:00Z"},
                                                                     {951782400, "2000-02-29T00:00:00Z"},
                                                                     {-86401, "1969-12-30T23:59:59Z"},
                                                                     {4102444799, "2099-12-31T23:59:59Z"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(isoUtc(seconds), text) << seconds;
}

TEST(RateLimiter, CountsPerKeyInFixedWindows)
{
    ManualClock clock(0);
    RateLimiter limiter(clock);
    // Three attempts per 60-second window. attempt returns 0 when allowed, else the seconds left
    // in the window: 60 at time 0, then 1 at time 59.
    const RateLimit limit{3, 60};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(limiter.attempt("a", limit), 0);
    EXPECT_EQ(limiter.attempt("a", limit), 60);
    // Keys count apart: "a" being spent does not hold back "b".
    EXPECT_EQ(limiter.attempt("b", limit), 0);
    clock.advance(59);
    EXPECT_EQ(limiter.attempt("a", limit), 1);
    clock.advance(1);
    // At time 60 the window for "a" starts afresh, so the next attempt is allowed.
    EXPECT_EQ(limiter.attempt("a", limit), 0);
    // A count of 0 means no limit at all, not a limit that refuses every attempt.
    EXPECT_EQ(limiter.attempt("c", RateLimit{0, 60}), 0); // switched off
}

TEST(InviteCodes, AreEightCharactersWithoutLookAlikes)
{
    // Codes are drawn only after secrets::initialise has run.
    secrets::initialise();
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        const std::string code = newInviteCode();
        EXPECT_TRUE(isInviteCodeShape(code)) << code;
        EXPECT_EQ(code.find_first_of("01OIL"), std::string::npos) << code;
        seen.insert(code);
    }
    // 500 draws with no repeat.
    EXPECT_EQ(seen.size(), 500u);
    // Wrong lengths (0, 7 and 9), lower case, a look-alike character in the last place, and an
    // inner space all fail the shape check.
    for (const char *bad : {"", "ABCDEFG", "ABCDEFGHJ", "abcdefgh", "ABCDEFG0", "ABCDEFGO", "ABCDEFG1", "ABCD EFG"})
        EXPECT_FALSE(isInviteCodeShape(bad)) << bad;
}

} // namespace
} // namespace tandril::server
