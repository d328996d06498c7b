// The pieces under the endpoints whose rules are easiest to pin down alone: tokens, limits and invite codes.
#include "accounts/access_tokens.h"
#include "accounts/rate_limiter.h"
#include "accounts/secrets.h"
#include "teams/invite_code.h"

#include <gtest/gtest.h>

#include <set>

namespace tandril::server {
namespace {

TEST(AccessTokens, VerifyAcceptsOnlyOurOwnUnexpiredTokens)
{
    ManualClock clock(1000);
    const AccessTokens tokens("key-one", clock, 60);
    const AccessTokens otherKey("key-two", clock, 60);
    const std::string token = tokens.issue("user", "session", "device");

    const auto claims = tokens.verify(token);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->userId, "user");
    EXPECT_EQ(claims->sessionId, "session");
    EXPECT_EQ(claims->deviceId, "device");
    EXPECT_EQ(claims->expiresAt, 1060);

    EXPECT_FALSE(otherKey.verify(token));
    EXPECT_FALSE(tokens.verify(token + "x"));
    EXPECT_FALSE(tokens.verify(token + ".x"));
    EXPECT_FALSE(tokens.verify(""));
    EXPECT_FALSE(tokens.verify("...."));
    clock.advance(59);
    EXPECT_TRUE(tokens.verify(token));
    clock.advance(1);
    EXPECT_FALSE(tokens.verify(token));
}

TEST(RateLimiter, CountsPerKeyInFixedWindows)
{
    ManualClock clock(0);
    RateLimiter limiter(clock);
    const RateLimit limit{3, 60};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(limiter.attempt("a", limit), 0);
    EXPECT_EQ(limiter.attempt("a", limit), 60);
    EXPECT_EQ(limiter.attempt("b", limit), 0);
    clock.advance(59);
    EXPECT_EQ(limiter.attempt("a", limit), 1);
    clock.advance(1);
    EXPECT_EQ(limiter.attempt("a", limit), 0);
    EXPECT_EQ(limiter.attempt("c", RateLimit{0, 60}), 0); // switched off
}

TEST(InviteCodes, AreEightCharactersWithoutLookAlikes)
{
    secrets::initialise();
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        const std::string code = newInviteCode();
        EXPECT_TRUE(isInviteCodeShape(code)) << code;
        EXPECT_EQ(code.find_first_of("01OIL"), std::string::npos) << code;
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 500u);
    for (const char *bad : {"", "ABCDEFG", "ABCDEFGHJ", "abcdefgh", "ABCDEFG0", "ABCDEFGO", "ABCDEFG1", "ABCD EFG"})
        EXPECT_FALSE(isInviteCodeShape(bad)) << bad;
}

} // namespace
} // namespace tandril::server
