// The signer against AWS's published examples, against curl's own signer, and the verifier the object store uses.

#include "tandril/sigv4/digest.h"
#include "tandril/sigv4/signer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace tandril::sigv4;

namespace {

const std::string emptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The credentials of AWS's S3 examples and of its generic test suite.
Credentials s3Example()
{
    return {"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1", "s3"};
}
Credentials suiteExample()
{
    return {"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "us-east-1", "service"};
}

std::optional<std::string> exampleSecret(void *, std::string_view accessKeyId)
{
    if (accessKeyId == "AKIAIOSFODNN7EXAMPLE")
        return s3Example().secretAccessKey;
    return std::nullopt;
}

Clock::time_point at(const char *amz)
{
    return *parseAmzDate(amz);
}

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

Q_DECLARE_METATYPE(Credentials)
Q_DECLARE_METATYPE(Request)

class TestSigV4 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void publishedHeaderExamplesSign_data();
    void publishedHeaderExamplesSign();
    void publishedPresignExampleSigns();
    void digestsStreamInPieces();
    void uriEncodingKeepsOnlyUnreserved_data();
    void uriEncodingKeepsOnlyUnreserved();
    void verifierJudgesHeaderSignedRequests_data();
    void verifierJudgesHeaderSignedRequests();
    void verifierJudgesPresignedLinks_data();
    void verifierJudgesPresignedLinks();
    void agreesWithCurl_data();
    void agreesWithCurl();
};

void TestSigV4::publishedHeaderExamplesSign_data()
{
    QTest::addColumn<Credentials>("credentials");
    QTest::addColumn<QString>("date");
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("expected");

    // AWS S3 documentation, "Signature Calculations for the Authorization Header", examples 1-4.
    QTest::newRow("S3 GET Object with a range") << s3Example() << "20130524T000000Z"
                                                << Request{"GET",
                                                           "/test.txt",
                                                           {},
                                                           {{"Host", "examplebucket.s3.amazonaws.com"},
                                                            {"Range", "bytes=0-9"},
                                                            {"x-amz-content-sha256", emptyHash},
                                                            {"x-amz-date", "20130524T000000Z"}},
                                                           emptyHash}
                                                << "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41";
    const std::string welcome = sha256Hex("Welcome to Amazon S3.");
    QTest::newRow("S3 PUT Object") << s3Example() << "20130524T000000Z"
                                   << Request{"PUT",
                                              "/test$file.text",
                                              {},
                                              {{"Date", "Fri, 24 May 2013 00:00:00 GMT"},
                                               {"Host", "examplebucket.s3.amazonaws.com"},
                                               {"x-amz-date", "20130524T000000Z"},
                                               {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
                                               {"x-amz-content-sha256", welcome}},
                                              welcome}
                                   << "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd";
    QTest::newRow("S3 GET Bucket lifecycle") << s3Example() << "20130524T000000Z"
                                             << Request{"GET",
                                                        "/",
                                                        {{"lifecycle", ""}},
                                                        {{"Host", "examplebucket.s3.amazonaws.com"},
                                                         {"x-amz-content-sha256", emptyHash},
                                                         {"x-amz-date", "20130524T000000Z"}},
                                                        emptyHash}
                                             << "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543";
    QTest::newRow("S3 list objects") << s3Example() << "20130524T000000Z"
                                     << Request{"GET",
                                                "/",
                                                {{"max-keys", "2"}, {"prefix", "J"}},
                                                {{"Host", "examplebucket.s3.amazonaws.com"},
                                                 {"x-amz-content-sha256", emptyHash},
                                                 {"x-amz-date", "20130524T000000Z"}},
                                                emptyHash}
                                     << "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7";
    // AWS's generic SigV4 test suite (2015-08-30).
    QTest::newRow("suite get-vanilla")
        << suiteExample() << "20150830T123600Z"
        << Request{"GET", "/", {}, {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}}, emptyHash}
        << "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31";
    QTest::newRow("suite get-vanilla-query-order-key-case")
        << suiteExample() << "20150830T123600Z"
        << Request{"GET",
                   "/",
                   {{"Param2", "value2"}, {"Param1", "value1"}},
                   {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}},
                   emptyHash}
        << "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500";
    QTest::newRow("suite post-vanilla")
        << suiteExample() << "20150830T123600Z"
        << Request{"POST", "/", {}, {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}}, emptyHash}
        << "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b";
}

void TestSigV4::publishedHeaderExamplesSign()
{
    QFETCH(Credentials, credentials);
    QFETCH(QString, date);
    QFETCH(Request, request);
    QFETCH(QString, expected);
    QCOMPARE(q(signature(credentials, date.toStdString(), request)), expected);
    const QString header = q(authorization(credentials, date.toStdString(), request));
    QVERIFY2(header.endsWith(QStringLiteral("Signature=") + expected), qPrintable(header));
}

void TestSigV4::publishedPresignExampleSigns()
{
    // AWS S3 documentation, "Authenticating Requests: Using Query Parameters", the example link.
    const Request request{"GET", "/test.txt", {}, {{"Host", "examplebucket.s3.amazonaws.com"}}, {}};
    const std::string query = presignedQuery(s3Example(), "20130524T000000Z", 86400, request);
    QCOMPARE(q(query),
             QStringLiteral("X-Amz-Algorithm=AWS4-HMAC-SHA256"
                            "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
                            "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
                            "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404"));
}

void TestSigV4::digestsStreamInPieces()
{
    // FIPS 180-2 example "abc", fed in two pieces.
    Sha256 hash;
    hash.update("a");
    hash.update("bc");
    QCOMPARE(q(hex(hash.finish())), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // RFC 4231 test case 2.
    QCOMPARE(q(hex(hmacSha256("Jefe", "what do ya want for nothing?"))),
             QStringLiteral("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

void TestSigV4::uriEncodingKeepsOnlyUnreserved_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("keepSlash");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("unreserved") << "AZaz09-._~" << false << "AZaz09-._~";
    QTest::newRow("space and plus") << "a b+c" << false << "a%20b%2Bc";
    QTest::newRow("slash in a value") << "a/b" << false << "a%2Fb";
    QTest::newRow("slash in a path") << "/a/b c" << true << "/a/b%20c";
    QTest::newRow("utf-8") << QStringLiteral("ü") << false << "%C3%BC";
}

void TestSigV4::uriEncodingKeepsOnlyUnreserved()
{
    QFETCH(QString, raw);
    QFETCH(bool, keepSlash);
    QFETCH(QString, encoded);
    QCOMPARE(q(uriEncode(raw.toStdString(), keepSlash)), encoded);
    QCOMPARE(q(uriDecode(encoded.toStdString()).value_or("<broken>")), raw);
}

void TestSigV4::verifierJudgesHeaderSignedRequests_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("verdict");
    QTest::newRow("as signed") << "" << 0 << int(Verdict::Valid);
    QTest::newRow("ten minutes later") << "" << 600 << int(Verdict::Valid);
    QTest::newRow("an hour later") << "" << 3600 << int(Verdict::ClockSkew);
    QTest::newRow("another path") << "path" << 0 << int(Verdict::SignatureMismatch);
    QTest::newRow("a changed signed header") << "range" << 0 << int(Verdict::SignatureMismatch);
    QTest::newRow("a wrong secret") << "secret" << 0 << int(Verdict::SignatureMismatch);
    QTest::newRow("an unknown key") << "key" << 0 << int(Verdict::UnknownAccessKey);
    QTest::newRow("no authorization") << "noauth" << 0 << int(Verdict::Malformed);
}

void TestSigV4::verifierJudgesHeaderSignedRequests()
{
    QFETCH(QString, change);
    QFETCH(int, seconds);
    QFETCH(int, verdict);
    Credentials credentials = s3Example();
    if (change == QStringLiteral("secret"))
        credentials.secretAccessKey = "not the secret";
    if (change == QStringLiteral("key"))
        credentials.accessKeyId = "AKIAUNKNOWN";
    Request request{"GET",
                    "/test.txt",
                    {},
                    {{"Host", "examplebucket.s3.amazonaws.com"},
                     {"Range", "bytes=0-9"},
                     {"x-amz-content-sha256", emptyHash},
                     {"x-amz-date", "20130524T000000Z"}},
                    emptyHash};
    const std::string auth = authorization(credentials, "20130524T000000Z", request);
    if (change != QStringLiteral("noauth"))
        request.headers.push_back({"Authorization", auth});
    request.headers.push_back({"User-Agent", "unsigned headers are ignored"});
    if (change == QStringLiteral("path"))
        request.path = "/other.txt";
    if (change == QStringLiteral("range"))
        request.headers[1].value = "bytes=0-99";
    const Verifier verifier{"us-east-1", "s3", exampleSecret, nullptr};
    const Verification result =
        verifyHeaderSigned(verifier, request, at("20130524T000000Z") + std::chrono::seconds(seconds));
    QCOMPARE(int(result.verdict), verdict);
    if (result.verdict == Verdict::Valid)
        QCOMPARE(q(result.payloadHash), q(emptyHash));
}

void TestSigV4::verifierJudgesPresignedLinks_data()
{
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("verdict");
    QTest::newRow("fresh") << "" << 10 << int(Verdict::Valid);
    QTest::newRow("on its last second") << "" << 604800 << int(Verdict::Valid);
    QTest::newRow("expired") << "" << 604801 << int(Verdict::Expired);
    QTest::newRow("longer lifetime written in") << "X-Amz-Expires" << 10 << int(Verdict::SignatureMismatch);
    QTest::newRow("another object") << "path" << 10 << int(Verdict::SignatureMismatch);
    QTest::newRow("signature changed") << "X-Amz-Signature" << 10 << int(Verdict::SignatureMismatch);
    QTest::newRow("signature dropped") << "drop" << 10 << int(Verdict::Malformed);
}

void TestSigV4::verifierJudgesPresignedLinks()
{
    QFETCH(QString, tamper);
    QFETCH(int, seconds);
    QFETCH(int, verdict);
    const Request request{"GET", "/bucket/a b.png", {}, {{"host", "127.0.0.1:9000"}}, {}};
    const std::string query = presignedQuery(s3Example(), "20240101T000000Z", maxPresignSeconds, request);
    // Read back as a server would: split and decode the query.
    Request received = request;
    for (const QString &pair : q(query).split(u'&')) {
        const auto parts = pair.split(u'=');
        received.query.push_back({*uriDecode(parts[0].toStdString()), *uriDecode(parts[1].toStdString())});
    }
    for (Param &param : received.query) {
        if (q(param.name) == tamper)
            param.value = param.name == "X-Amz-Expires" ? "604000" : std::string(64, '0');
    }
    if (tamper == QStringLiteral("path"))
        received.path = "/bucket/other.png";
    if (tamper == QStringLiteral("drop"))
        received.query.pop_back();
    const Verifier verifier{"us-east-1", "s3", exampleSecret, nullptr};
    QCOMPARE(int(verifyPresigned(verifier, received, at("20240101T000000Z") + std::chrono::seconds(seconds)).verdict),
             verdict);
}

void TestSigV4::agreesWithCurl_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("GET an object") << "GET"
                                   << "/bucket/photo.png" << QByteArray();
    // curl 7.88 signs the query in the order written and the path as written, where AWS sorts the query and
    // encodes "(" and ")": the rows keep to requests both get right.
    QTest::newRow("GET with a query") << "GET"
                                      << "/bucket?max-keys=5&prefix=items%2Fa" << QByteArray();
    QTest::newRow("PUT a body") << "PUT"
                                << "/bucket/items/a.bin" << QByteArray(100000, 'x');
    QTest::newRow("escaped key") << "PUT"
                                 << "/bucket/files/a%20b%2B%C3%BC.txt" << QByteArray("hello");
}

// curl signs a request to a loopback listener that records it; our signer must produce the same header.
void TestSigV4::agreesWithCurl()
{
    QFETCH(QString, method);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);

    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    QTcpSocket *peer = nullptr;
    connect(&listener, &QTcpServer::newConnection, this, [&] {
        peer = listener.nextPendingConnection();
        connect(peer, &QTcpSocket::readyRead, this, [&] {
            received += peer->readAll();
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end >= 0 && received.size() >= end + 4 + body.size())
                peer->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        });
    });

    QTemporaryDir dir;
    const QString bodyPath = dir.filePath(QStringLiteral("body"));
    QFile file(bodyPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body);
    file.close();
    const Credentials credentials{"AKIDCURL", "curl/secret+key", "eu-west-1", "s3"};
    const std::string payloadHash = sha256Hex(body.toStdString());
    QStringList args{QStringLiteral("-sS"),
                     QStringLiteral("--aws-sigv4"),
                     QStringLiteral("aws:amz:eu-west-1:s3"),
                     QStringLiteral("--user"),
                     q(credentials.accessKeyId + ':' + credentials.secretAccessKey),
                     QStringLiteral("-H"),
                     QStringLiteral("x-amz-content-sha256: ") + q(payloadHash),
                     QStringLiteral("-X"),
                     method,
                     QStringLiteral("http://127.0.0.1:%1%2").arg(listener.serverPort()).arg(target)};
    if (!body.isEmpty())
        args << QStringLiteral("--data-binary") << QStringLiteral("@") + bodyPath;
    QProcess curl;
    curl.start(QStringLiteral("curl"), args);
    QTRY_VERIFY_WITH_TIMEOUT(curl.state() == QProcess::NotRunning, 20000);
    QCOMPARE(curl.exitCode(), 0);

    const QList<QByteArray> lines = received.left(received.indexOf("\r\n\r\n")).split('\n');
    Request request;
    request.method = method.toStdString();
    const QByteArray path = target.toUtf8().split('?').first();
    request.path = *uriDecode(path.toStdString());
    if (target.contains(u'?')) {
        for (const QString &pair : target.section(u'?', 1).split(u'&')) {
            request.query.push_back(
                {*uriDecode(pair.section(u'=', 0, 0).toStdString()), *uriDecode(pair.section(u'=', 1).toStdString())});
        }
    }
    std::string curlAuth;
    std::string date;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        const std::string name = line.left(colon).toLower().toStdString();
        const std::string value = line.mid(colon + 1).trimmed().toStdString();
        if (name == "authorization")
            curlAuth = value;
        if (name == "x-amz-date")
            date = value;
    }
    // Sign exactly the headers curl says it signed.
    const QString signedList =
        QRegularExpression(QStringLiteral("SignedHeaders=([^,]+)")).match(q(curlAuth)).captured(1);
    for (const QString &name : signedList.split(u';')) {
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.left(line.indexOf(':')).toLower() == name.toUtf8())
                request.headers.push_back(
                    {name.toStdString(), line.mid(line.indexOf(':') + 1).trimmed().toStdString()});
        }
    }
    request.payloadHash = payloadHash;
    QVERIFY2(!curlAuth.empty() && !date.empty(), received.constData());
    QCOMPARE(q(authorization(credentials, date, request)).remove(u' '), q(curlAuth).remove(u' '));
}

QTEST_GUILESS_MAIN(TestSigV4)
#include "test_sigv4.moc"
