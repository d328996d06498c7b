// Password reset by e-mailed code, against both stores; the code is read from the mail outbox.
#include "support/world.h"

#include <gtest/gtest.h>

namespace tandril::server::test {
namespace {

const std::string kAlicePassword = "password-of-alice@example.com";

class PasswordReset : public StoreTest
{
protected:
    HttpAnswer forgot(World &w, const std::string &email)
    {
        return w.client.post("/api/v1/auth/forgot-password", {{"email", email}});
    }
    long reset(World &w, const std::string &email, const std::string &code, const std::string &password)
    {
        return w.client
            .post("/api/v1/auth/reset-password", {{"email", email}, {"code", code}, {"new_password", password}})
            .status;
    }
    long login(World &w, const std::string &email, const std::string &password)
    {
        return w.client.post("/api/v1/auth/login", {{"email", email}, {"password", password}}).status;
    }
};

TEST_P(PasswordReset, ACodeFromTheOutboxSetsANewPasswordOnce)
{
    World w(GetParam());
    ASSERT_EQ(forgot(w, "Alice@Example.com").status, 200);
    const std::string code = w.server.lastResetCode("alice@example.com");
    ASSERT_EQ(code.size(), 6u);

    EXPECT_EQ(reset(w, "alice@example.com", code, "brand-new-1"), 200);
    EXPECT_EQ(login(w, "alice@example.com", "brand-new-1"), 200);
    EXPECT_EQ(login(w, "alice@example.com", kAlicePassword), 401);
    EXPECT_EQ(reset(w, "alice@example.com", code, "brand-new-2"), 400); // used up
}

TEST_P(PasswordReset, TheAnswerDoesNotRevealWhetherAnAccountExists)
{
    World w(GetParam());
    const auto known = forgot(w, "alice@example.com");
    const auto unknown = forgot(w, "nobody@example.com");
    EXPECT_EQ(known.status, unknown.status);
    EXPECT_EQ(known.body, unknown.body);
    EXPECT_EQ(w.server.outbox().find("nobody@example.com"), std::string::npos);

    const auto wrongKnown =
        w.client.post("/api/v1/auth/reset-password",
                      {{"email", "bob@example.com"}, {"code", "123456"}, {"new_password", "abcdefgh"}});
    const auto wrongUnknown =
        w.client.post("/api/v1/auth/reset-password",
                      {{"email", "nobody@example.com"}, {"code", "123456"}, {"new_password", "abcdefgh"}});
    EXPECT_EQ(wrongKnown.status, wrongUnknown.status);
    EXPECT_EQ(wrongKnown.body, wrongUnknown.body);
}

TEST_P(PasswordReset, FiveWrongTriesUseTheCodeUp)
{
    World w(GetParam());
    forgot(w, "alice@example.com");
    const std::string code = w.server.lastResetCode("alice@example.com");
    const std::string wrong = code == "000000" ? "000001" : "000000";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reset(w, "alice@example.com", i == 2 ? "12ab" : wrong, "brand-new-1"), 400) << i;
    EXPECT_EQ(reset(w, "alice@example.com", code, "brand-new-1"), 400);
    EXPECT_EQ(login(w, "alice@example.com", kAlicePassword), 200);
}

TEST_P(PasswordReset, FourWrongTriesStillLeaveTheCodeValid)
{
    World w(GetParam());
    forgot(w, "alice@example.com");
    const std::string code = w.server.lastResetCode("alice@example.com");
    const std::string wrong = code == "000000" ? "000001" : "000000";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reset(w, "alice@example.com", wrong, "brand-new-1"), 400);
    EXPECT_EQ(reset(w, "alice@example.com", code, "brand-new-1"), 200);
}

TEST_P(PasswordReset, ACodeExpiresAfterFifteenMinutes)
{
    World w(GetParam());
    forgot(w, "alice@example.com");
    const std::string code = w.server.lastResetCode("alice@example.com");
    w.server.clock().advance(15 * 60);
    EXPECT_EQ(reset(w, "alice@example.com", code, "brand-new-1"), 400);

    forgot(w, "alice@example.com");
    w.server.clock().advance(15 * 60 - 1);
    EXPECT_EQ(reset(w, "alice@example.com", w.server.lastResetCode("alice@example.com"), "brand-new-1"), 200);
}

TEST_P(PasswordReset, ANewRequestReplacesTheOldCode)
{
    World w(GetParam());
    forgot(w, "alice@example.com");
    const std::string first = w.server.lastResetCode("alice@example.com");
    std::string second = first;
    // Codes are random: ask until one differs (the same code twice in a row is a one-in-a-million event).
    for (int i = 0; i < 3 && second == first; ++i) {
        forgot(w, "alice@example.com");
        second = w.server.lastResetCode("alice@example.com");
    }
    ASSERT_NE(first, second);
    EXPECT_EQ(reset(w, "alice@example.com", first, "brand-new-1"), 400);
    EXPECT_EQ(reset(w, "alice@example.com", second, "brand-new-1"), 200);
}

TEST_P(PasswordReset, RequestsAreThrottledPerAccount)
{
    World w(GetParam());
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(forgot(w, "alice@example.com").status, 200);
    EXPECT_EQ(forgot(w, "alice@example.com").status, 429);
    EXPECT_EQ(forgot(w, "nobody@example.com").status, 200);
    w.server.clock().advance(3600);
    EXPECT_EQ(forgot(w, "alice@example.com").status, 200);
}

TEST_P(PasswordReset, ShortNewPasswordsAreRefusedBeforeTheCodeIsTried)
{
    World w(GetParam());
    forgot(w, "alice@example.com");
    const std::string code = w.server.lastResetCode("alice@example.com");
    const auto answer = w.client.post("/api/v1/auth/reset-password",
                                      {{"email", "alice@example.com"}, {"code", code}, {"new_password", "short"}});
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(answer.json().at("message").get<std::string>().find("new_password"), std::string::npos);
    EXPECT_EQ(reset(w, "alice@example.com", code, "long-enough"), 200);
}

TANDRIL_ON_BOTH_STORES(PasswordReset);

} // namespace
} // namespace tandril::server::test
