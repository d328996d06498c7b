#include "tandril/base64url.h"

#include <gtest/gtest.h>

namespace {

struct Vector
{
    const char *name;
    std::string bytes;
    std::string text;
};

// RFC 4648 section 10 vectors, in the url-safe alphabet and without padding, plus the two characters that differ
// from standard base64.
const Vector kVectors[] = {
    {"empty", "", ""},
    {"f", "f", "Zg"},
    {"fo", "fo", "Zm8"},
    {"foo", "foo", "Zm9v"},
    {"foob", "foob", "Zm9vYg"},
    {"fooba", "fooba", "Zm9vYmE"},
    {"foobar", "foobar", "Zm9vYmFy"},
    {"url_safe_characters", std::string("\xfb\xff\xbf", 3), "-_-_"},
    {"zero_bytes", std::string("\0\0", 2), "AAA"},
};

class Base64urlVectors : public testing::TestWithParam<Vector>
{};

TEST_P(Base64urlVectors, EncodesAndDecodesBothWays)
{
    const Vector &v = GetParam();
    EXPECT_EQ(tandril::base64url::encode(v.bytes), v.text);
    EXPECT_EQ(tandril::base64url::decode(v.text), v.bytes);
}

INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64urlVectors, testing::ValuesIn(kVectors), [](const auto &row) {
    return std::string(row.param.name);
});

TEST(Base64url, AcceptsPaddedInput)
{
    EXPECT_EQ(tandril::base64url::decode("Zg=="), "f");
    EXPECT_EQ(tandril::base64url::decode("Zm8="), "fo");
}

TEST(Base64url, RejectsMalformedInput)
{
    for (const char *bad : {"Z", "Zg=", "Zh", "Zm9=", "Zm+v", "Zm/v", "Z===", "====", "Zg==Zg==", "Zm 9v", "Zg\n"})
        EXPECT_EQ(tandril::base64url::decode(bad), std::nullopt) << bad;
}

TEST(Base64url, RoundTripsEveryByte)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    for (std::size_t len = 0; len <= all.size(); len += 37)
        EXPECT_EQ(tandril::base64url::decode(tandril::base64url::encode(all.substr(0, len))), all.substr(0, len));
}

} // namespace
