/*
 * Serves object requests for the one configured bucket. owns picks the requests addressed to it,
 * handle verifies the SigV4 signature and extracts the key, and perform maps the method onto the
 * ObjectStore. Every S3Error thrown along the way is caught in handle and turned into S3's XML
 * error body, so handle always returns a Response. Reads hide objects older than the retention
 * window, measured with the same clock used for the signature check.
 */
#include "objects/object_api.h"

#include <ctime>

namespace tandril::server {
namespace {

// Escapes only <, > and &, which is enough for text placed inside an element, as the error message
// is here.
std::string xmlEscaped(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

Response s3Refusal(const S3Error &error)
{
    Response response;
    response.status = error.status();
    response.contentType = "application/xml";
    // The error code goes in as it is and only the message is escaped, so a message "a<b" is sent
    // as "a&lt;b".
    response.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + error.code() + "</Code><Message>" +
                    xmlEscaped(error.what()) + "</Message></Error>";
    return response;
}

// Formats Unix seconds as the UTC date text that Last-Modified carries, through gmtime_r and
// strftime.
std::string httpDate(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

void describe(Response &response, const StoredObject &object)
{
    response.contentType = object.contentType;
    // The stored hex MD5 is wrapped in double quotes, the quoted form ETag values take.
    response.headers.emplace_back("ETag", "\"" + object.etag + "\"");
    response.headers.emplace_back("Last-Modified", httpDate(object.storedAt));
}

} // namespace

ObjectApi::ObjectApi(
    ObjectStore &store, S3Credentials credentials, std::string bucket, const Clock &clock, std::int64_t retention)
    : m_store(store), m_credentials(std::move(credentials)), m_bucket(std::move(bucket)), m_clock(clock),
      m_retention(retention)
{}

bool ObjectApi::owns(const Request &request) const
{
    // Matches the bucket itself or anything below "/bucket/". With bucket "b", "/b" and "/b/x"
    // match but "/bb" does not.
    const std::string prefix = "/" + m_bucket;
    return request.path == prefix || request.path.rfind(prefix + "/", 0) == 0;
}

Response ObjectApi::handle(const Request &request) const
{
    try {
        verifyS3Signature(request, m_credentials, m_clock.now());
        // Skips the leading "/", the bucket name and the following "/". With bucket "b", "/b/x"
        // (size 4 > 3) yields "x", while "/b/" and "/b" yield "" and are refused below.
        const std::string key =
            request.path.size() > m_bucket.size() + 2 ? request.path.substr(m_bucket.size() + 2) : "";
        if (key.empty() || key.size() > 1024)
            throw S3Error(400, "InvalidRequest", "Only object operations are supported.");
        return perform(request, key);
    } catch (const S3Error &error) {
        return s3Refusal(error);
    }
}

Response ObjectApi::perform(const Request &request, const std::string &key) const
{
    Response response;
    // There is no content type unless describe sets one, so PUT and DELETE answers carry neither a
    // type nor a body.
    response.contentType.clear();
    if (request.method == "PUT") {
        const std::string *type = request.header("content-type");
        m_store.put(m_bucket, key, request.body, type ? *type : "application/octet-stream", m_clock.now());
        const auto object = m_store.head(m_bucket, key);
        if (object)
            response.headers.emplace_back("ETag", "\"" + object->etag + "\"");
        return response;
    }
    if (request.method == "DELETE") {
        // remove ignores missing files, so deleting an absent key also answers 204.
        m_store.remove(m_bucket, key);
        response.status = 204;
        return response;
    }
    if (request.method != "GET" && request.method != "HEAD")
        throw S3Error(405, "MethodNotAllowed", "The method is not allowed on objects.");

    // An object is fresh when it was stored no earlier than now minus retention. With retention
    // 86400 and now 100000, objects with storedAt 13600 or later count.
    const auto fresh = [&](const StoredObject &object) { return object.storedAt >= m_clock.now() - m_retention; };
    if (request.method == "HEAD") {
        const auto object = m_store.head(m_bucket, key);
        if (!object || !fresh(*object)) {
            response.status = 404;
            // A HEAD miss gets a bare 404 with a length of 0 instead of an XML error document.
            response.headLength = 0;
            return response;
        }
        describe(response, *object);
        response.headLength = object->size;
        return response;
    }
    auto found = m_store.get(m_bucket, key);
    // get also returns none when the data changed size while it was being read, and that case
    // surfaces here as NoSuchKey.
    if (!found || !fresh(found->first))
        throw S3Error(404, "NoSuchKey", "The object does not exist.");
    describe(response, found->first);
    response.body = std::move(found->second);
    return response;
}

} // namespace tandril::server
