/*
 * Serves scripted HTTPS replies on localhost. Each accepted socket gets a byte buffer. readFrom
 * appends incoming data, and takeRequest splits it into complete HTTP requests. Each request is
 * recorded, then answer either picks a reply, which send writes, or holds the socket in m_held
 * until releaseHeld. Every reply closes its connection, and request times come from the injected
 * clock.
 */
#include "support/stub_https_server.h"

#include "support/test_certificate.h"

#include <tandril/failure.h>

#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

namespace tandril::testing {

StubReply jsonReply(int status, const QByteArray &json)
{
    return StubReply{status, json, "application/json"};
}

StubHttpsServer::StubHttpsServer(const TestCertificate &certificate, std::function<QDateTime()> now)
    : m_now(std::move(now))
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(certificate.certificate());
    ssl.setPrivateKey(certificate.privateKey());
    // No client certificate is asked for.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(ssl);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &StubHttpsServer::accept);
    // Port 0 lets the OS choose a free port; host() reads it back.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw Failure(QStringLiteral("The stub server cannot listen: ") + m_server.errorString());
}

StubHttpsServer::~StubHttpsServer()
{
    m_server.close();
    // Detaching the sockets from this keeps their disconnected handlers from running on a server
    // that is being destroyed.
    for (auto it = m_buffers.keyBegin(); it != m_buffers.keyEnd(); ++it)
        (*it)->disconnect(this);
}

QString StubHttpsServer::host() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(m_server.serverPort());
}

void StubHttpsServer::script(const QString &path, QList<StubReply> replies)
{
    m_scripts.insert(path, std::move(replies));
}

void StubHttpsServer::accept()
{
    while (m_server.hasPendingConnections()) {
        auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
        if (!socket)
            continue;
        // Parented to the server, so sockets still open are deleted with it.
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // Deleted later because the signal comes from the socket itself.
            socket->deleteLater();
        });
    }
}

void StubHttpsServer::readFrom(QSslSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops because one read can bring several requests; an incomplete one stays in the buffer for
    // the next read.
    while (auto request = takeRequest(buffer)) {
        m_requests.append(*request);
        if (const auto reply = answer(*request))
            send(socket, *reply);
        else
            m_held.append(socket);
    }
}

std::optional<RecordedRequest> StubHttpsServer::takeRequest(QByteArray &buffer)
{
    // Until the blank line after the headers arrives, nothing is taken and the buffer is left
    // unchanged.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() < 2)
        return std::nullopt;
    request.method = requestLine[0];
    const QUrl target(QString::fromLatin1(requestLine[1]));
    // The path stays percent-encoded and the query is split off. For example, "/api/v1/teams?x=1"
    // gives the path "/api/v1/teams" and the query x=1.
    request.path = target.path(QUrl::FullyEncoded);
    request.query = QUrlQuery(target.query());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines that have no header name. Names are lower-cased and values
        // trimmed, and a repeated header keeps its last value.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length means an empty body.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    const qsizetype bodyStart = headerEnd + 4;
    // Waits for the whole body before returning the request.
    if (buffer.size() < bodyStart + length)
        return std::nullopt;
    request.body = buffer.mid(bodyStart, length);
    request.receivedAt = m_now();
    // Removes exactly this request, leaving any bytes of the next one in place.
    buffer.remove(0, bodyStart + length);
    return request;
}

std::optional<StubReply> StubHttpsServer::answer(const RecordedRequest &request)
{
    // A handler replaces the scripts entirely, and its nullopt is what holds a request.
    if (m_handler)
        return m_handler(request);
    auto it = m_scripts.find(request.path);
    if (it == m_scripts.end() || it->isEmpty())
        return jsonReply(404, R"({"message":"not scripted"})");
    // Pops replies until one is left, which then repeats: a script {A, B} answers A, then B, then
    // B again.
    return it->size() > 1 ? it->takeFirst() : it->first();
}

void StubHttpsServer::releaseHeld(const StubReply &reply)
{
    // m_held is emptied before sending. The QPointer is null when the socket has been deleted
    // since it was held, so such entries are skipped.
    for (const auto &socket : std::exchange(m_held, {})) {
        if (socket)
            send(socket, reply);
    }
}

void StubHttpsServer::send(QSslSocket *socket, const StubReply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Stub\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    // Each reply closes the connection; disconnectFromHost waits for the written bytes to be sent.
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    socket->write(out);
    socket->disconnectFromHost();
}

QList<RecordedRequest> StubHttpsServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const auto &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

} // namespace tandril::testing
