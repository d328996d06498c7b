// The embedded object store: AWS's published SigV4 examples, requests signed by curl and by the shared signer,
// refusals of every forgery the signature must catch, and the 7-day expiry.
#include "objects/s3_auth.h"
#include "support/test_server.h"
#include "tandril/sigv4/digest.h"
#include "tandril/sigv4/signer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>

#include <unistd.h>

namespace tandril::server::test {
namespace {

namespace fs = std::filesystem;

const S3Credentials kExampleKeys{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1"};
const std::string kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// GET /test.txt of "examplebucket" with a Range header, as AWS documents it.
Request awsGetObjectExample()
{
    Request request;
    request.method = "GET";
    request.path = request.rawPath = "/test.txt";
    request.headers = {{"host", "examplebucket.s3.amazonaws.com"},
                       {"range", "bytes=0-9"},
                       {"x-amz-content-sha256", kEmptyHash},
                       {"x-amz-date", "20130524T000000Z"}};
    request.authorization = "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request,"
                            "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date,"
                            "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41";
    request.headers.emplace_back("authorization", request.authorization);
    return request;
}

// The presigned link to the same object, valid for a day.
Request awsPresignedExample()
{
    Request request;
    request.method = "GET";
    request.path = request.rawPath = "/test.txt";
    request.headers = {{"host", "examplebucket.s3.amazonaws.com"}};
    request.query = {{"X-Amz-Algorithm", "AWS4-HMAC-SHA256"},
                     {"X-Amz-Credential", "AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request"},
                     {"X-Amz-Date", "20130524T000000Z"},
                     {"X-Amz-Expires", "86400"},
                     {"X-Amz-SignedHeaders", "host"},
                     {"X-Amz-Signature", "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404"}};
    return request;
}

std::string refusalOf(const Request &request, const S3Credentials &keys, std::int64_t now)
{
    try {
        verifyS3Signature(request, keys, now);
        return "accepted";
    } catch (const S3Error &error) {
        return error.code();
    }
}

TEST(SigV4, AwsPublishedExamplesVerifyAndForgeriesDoNot)
{
    const std::int64_t signedAt =
        std::chrono::duration_cast<std::chrono::seconds>(sigv4::parseAmzDate("20130524T000000Z")->time_since_epoch())
            .count();
    ASSERT_EQ(signedAt, 1369353600);
    auto withHeader = [](Request r, const std::string &name, const std::string &value) {
        for (auto &[key, v] : r.headers)
            if (key == name)
                v = value;
        return r;
    };
    auto withQuery = [](Request r, const std::string &name, const std::string &value) {
        for (auto &[key, v] : r.query)
            if (key == name)
                v = value;
        return r;
    };
    S3Credentials wrongSecret = kExampleKeys;
    wrongSecret.secretKey.back() = 'X';
    S3Credentials otherRegion = kExampleKeys;
    otherRegion.region = "eu-west-1";

    const struct
    {
        const char *name;
        Request request;
        S3Credentials keys;
        std::int64_t now;
        const char *expected;
    } cases[] = {
        {"header_example", awsGetObjectExample(), kExampleKeys, signedAt + 60, "accepted"},
        {"header_wrong_secret", awsGetObjectExample(), wrongSecret, signedAt, "SignatureDoesNotMatch"},
        {"header_other_range",
         withHeader(awsGetObjectExample(), "range", "bytes=0-99"),
         kExampleKeys,
         signedAt,
         "SignatureDoesNotMatch"},
        {"header_clock_skew", awsGetObjectExample(), kExampleKeys, signedAt + 16 * 60, "RequestTimeTooSkewed"},
        {"header_wrong_region", awsGetObjectExample(), otherRegion, signedAt, "AuthorizationHeaderMalformed"},
        {"presigned_example", awsPresignedExample(), kExampleKeys, signedAt + 86400, "accepted"},
        {"presigned_expired", awsPresignedExample(), kExampleKeys, signedAt + 86401, "AccessDenied"},
        {"presigned_longer_life",
         withQuery(awsPresignedExample(), "X-Amz-Expires", "86401"),
         kExampleKeys,
         signedAt,
         "SignatureDoesNotMatch"},
        {"presigned_beyond_seven_days",
         withQuery(awsPresignedExample(), "X-Amz-Expires", "604801"),
         kExampleKeys,
         signedAt,
         "AuthorizationQueryParametersError"},
        {"presigned_other_key",
         withQuery(awsPresignedExample(), "X-Amz-Credential", "AKIAOTHER/20130524/us-east-1/s3/aws4_request"),
         kExampleKeys,
         signedAt,
         "InvalidAccessKeyId"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusalOf(c.request, c.keys, c.now), c.expected) << c.name;

    Request tampered = awsPresignedExample();
    tampered.path = tampered.rawPath = "/other.txt";
    EXPECT_EQ(refusalOf(tampered, kExampleKeys, signedAt), "SignatureDoesNotMatch");
}

// Requests to the embedded store signed the way the core signs them, with the shared signer.
struct Signed
{
    TestServer &server;

    std::string host() const { return server.baseUrl().substr(std::string("https://").size()); }

    sigv4::Credentials credentials(const std::string &secret) const
    {
        const auto &config = server.config();
        return {config.s3AccessKey, secret, config.s3Region};
    }

    // path is sent as given, already encoded; the signer encodes the decoded form the server sees.
    static std::string decoded(const std::string &path) { return *sigv4::uriDecode(path); }

    std::vector<std::string> headers(const std::string &method,
                                     const std::string &path,
                                     const std::string &body,
                                     const std::string &secret,
                                     const std::string &declaredHash = {}) const
    {
        const std::string date = sigv4::amzDate(std::chrono::system_clock::from_time_t(server.clock().now()));
        const std::string hash = declaredHash.empty() ? sigv4::sha256Hex(body) : declaredHash;
        sigv4::Request request{
            method, decoded(path), {}, {{"host", host()}, {"x-amz-content-sha256", hash}, {"x-amz-date", date}}, hash};
        return {"Authorization: " + sigv4::authorization(credentials(secret), date, request),
                "x-amz-date: " + date,
                "x-amz-content-sha256: " + hash};
    }

    HttpAnswer send(const std::string &method, const std::string &path, const std::string &body = {})
    {
        return server.client().send(method, path, body, {}, headers(method, path, body, server.config().s3SecretKey));
    }

    std::string presigned(const std::string &path, std::int64_t expires) const
    {
        const std::string date = sigv4::amzDate(std::chrono::system_clock::from_time_t(server.clock().now()));
        const sigv4::Request request{"GET", decoded(path), {}, {{"host", host()}}, {}};
        return path + "?" + sigv4::presignedQuery(credentials(server.config().s3SecretKey), date, expires, request);
    }
};

TEST(ObjectStore, StoresAndServesObjectsSignedByTheSharedSigner)
{
    TestServer server("sqlite");
    Signed s{server};
    const std::string content = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300000, '\x01');

    EXPECT_EQ(s.send("PUT", "/tandril/images/a%20b.png", content).status, 200);
    const auto got = s.send("GET", "/tandril/images/a%20b.png");
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, content);
    EXPECT_FALSE(got.header("ETag").empty());

    const auto head = s.send("HEAD", "/tandril/images/a%20b.png");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), std::to_string(content.size()));

    const auto link = s.presigned("/tandril/images/a%20b.png", 604800);
    EXPECT_EQ(server.client().get(link).body, content);

    EXPECT_EQ(s.send("DELETE", "/tandril/images/a%20b.png").status, 204);
    EXPECT_EQ(s.send("GET", "/tandril/images/a%20b.png").status, 404);
    EXPECT_EQ(s.send("HEAD", "/tandril/images/a%20b.png").status, 404);
    EXPECT_EQ(server.client().get(link).status, 404);
}

TEST(ObjectStore, RefusesForgeriesAndExpiredLinks)
{
    TestServer server("sqlite");
    Signed s{server};
    ASSERT_EQ(s.send("PUT", "/tandril/k.txt", "hello").status, 200);
    auto client = server.client();
    const std::string link = s.presigned("/tandril/k.txt", 3600);

    EXPECT_EQ(
        client.send("GET", "/tandril/k.txt", {}, {}, s.headers("GET", "/tandril/k.txt", "", "not-the-secret")).status,
        403);
    // The body was changed after it was signed.
    EXPECT_EQ(
        client
            .send("PUT",
                  "/tandril/k.txt",
                  "HELLO",
                  {},
                  s.headers("PUT", "/tandril/k.txt", "hello", server.config().s3SecretKey, sigv4::sha256Hex("hello")))
            .status,
        400);
    EXPECT_EQ(client.get("/tandril/k.txt").status, 403); // unsigned
    std::string tampered = link;
    tampered.replace(tampered.find("k.txt"), 5, "j.txt");
    EXPECT_EQ(client.get(tampered).status, 403);
    std::string longer = link;
    longer.replace(longer.find("X-Amz-Expires=3600"), 18, "X-Amz-Expires=7200");
    EXPECT_EQ(client.get(longer).status, 403);
    EXPECT_EQ(client.get(link).body, "hello");
    server.clock().advance(3601);
    const auto expired = client.get(link);
    EXPECT_EQ(expired.status, 403);
    EXPECT_NE(expired.body.find("<Code>AccessDenied</Code>"), std::string::npos) << expired.body;
    EXPECT_EQ(s.send("GET", "/tandril/k.txt").body, "hello");
}

TEST(ObjectStore, ObjectsAndEventsExpireAfterSevenDays)
{
    TestServer server("sqlite");
    Signed s{server};
    auto client = server.client();
    Account alice = registerAccount(client, "alice@example.com");
    auto signIn = [&] {
        alice.accessToken = client.post("/api/v1/auth/login", {{"email", alice.email}, {"password", alice.password}})
                                .json()
                                .at("access_token");
    };
    auto post = [&](const std::string &id) {
        signIn(); // days pass between the steps
        return client
            .post("/api/v1/clipboard/events",
                  {{"event_id", id}, {"event_type", "ITEM_ADDED"}, {"item_id", id}, {"group_id", ""}},
                  alice.accessToken)
            .status;
    };
    ASSERT_EQ(s.send("PUT", "/tandril/old", "old").status, 200);
    ASSERT_EQ(post("old"), 201);
    server.clock().advance(6 * 24 * 3600);
    ASSERT_EQ(s.send("PUT", "/tandril/young", "young").status, 200);
    ASSERT_EQ(post("young"), 201);
    server.clock().advance(24 * 3600 + 1);

    EXPECT_EQ(s.send("GET", "/tandril/old").status, 404);
    EXPECT_EQ(s.send("GET", "/tandril/young").body, "young");
    server.app().removeExpired();
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(server.config().objectsDir))
        ++files;
    EXPECT_EQ(files, 2u); // the young object's content and description
    signIn();
    const auto events = client.get("/api/v1/sync/events?from_sequence=0", alice.accessToken).json().at("events");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("event_id"), "young");
}

TEST(ObjectStore, AcceptsUploadsSignedByCurl)
{
    TestServer server("sqlite");
    // curl signs with the real time.
    server.clock().advance(static_cast<std::int64_t>(std::time(nullptr)) - server.clock().now());
    const auto &config = server.config();
    const fs::path dir = fs::path(config.dataDir) / "curl";
    fs::create_directories(dir);
    std::ofstream(dir / "upload.bin") << "uploaded by curl";

    auto curl = [&](const std::string &arguments) {
        const std::string command = "curl -sk -o '" + (dir / "answer").string() +
                                    "' -w '%{http_code}' --aws-sigv4 'aws:amz:" + config.s3Region + ":s3' --user '" +
                                    config.s3AccessKey + ":" + config.s3SecretKey + "' " + arguments + " 2>/dev/null";
        FILE *pipe = ::popen(command.c_str(), "r");
        char status[8] = {};
        const std::size_t n = std::fread(status, 1, sizeof status - 1, pipe);
        ::pclose(pipe);
        return std::string(status, n);
    };
    const std::string url = server.baseUrl() + "/tandril/from-curl.bin";
    const std::string hash = sigv4::sha256Hex("uploaded by curl");
    EXPECT_EQ(curl("-H 'x-amz-content-sha256: " + hash + "' -T '" + (dir / "upload.bin").string() + "' '" + url + "'"),
              "200");
    EXPECT_EQ(curl("-H 'x-amz-content-sha256: " + sigv4::sha256Hex("something else") + "' -T '" +
                   (dir / "upload.bin").string() + "' '" + url + "'"),
              "400");
    EXPECT_EQ(curl("-H 'x-amz-content-sha256: " + kEmptyHash + "' '" + url + "'"), "200");
    std::ifstream in(dir / "answer");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "uploaded by curl");
}

TEST(UpdateManifest, ServesTheConfiguredFileAsItStands)
{
    const fs::path file = fs::temp_directory_path() / ("tandril-manifest-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << R"({"linux":{"build":2}})";
    TestServer server("sqlite", [&](Config &c) { c.manifestFile = file.string(); });
    EXPECT_EQ(server.client().get("/manifest.json").body, R"({"linux":{"build":2}})");
    std::ofstream(file) << R"({"linux":{"build":3}})";
    EXPECT_EQ(server.client().get("/manifest.json").body, R"({"linux":{"build":3}})");
    fs::remove(file);
    EXPECT_EQ(server.client().get("/manifest.json").status, 404);

    TestServer none("sqlite");
    EXPECT_EQ(none.client().get("/manifest.json").status, 404);
}

} // namespace
} // namespace tandril::server::test
