#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QUrlQuery>

#include <functional>
#include <optional>

class QSslSocket;

namespace tandril::testing {

class TestCertificate;

struct RecordedRequest
{
    QByteArray method;
    QString path;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QDateTime receivedAt;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
};

struct StubReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

// An HTTPS server on 127.0.0.1 that answers what the test scripts: per path, a list of replies used in turn (the
// last one repeats), or a handler that sees each request. A handler answering none holds the request until the
// test releases it. It records every request with the time of the given clock.
class StubHttpsServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<std::optional<StubReply>(const RecordedRequest &)>;

    StubHttpsServer(const TestCertificate &certificate, std::function<QDateTime()> now);
    ~StubHttpsServer() override;

    QString host() const; // "127.0.0.1:port"

    void script(const QString &path, QList<StubReply> replies);
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    int heldCount() const { return int(m_held.size()); }
    void releaseHeld(const StubReply &reply);

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;

private:
    struct Connection
    {
        QPointer<QSslSocket> socket;
        QByteArray buffer;
    };

    void accept();
    void readFrom(QSslSocket *socket);
    std::optional<RecordedRequest> takeRequest(QByteArray &buffer);
    std::optional<StubReply> answer(const RecordedRequest &request);
    static void send(QSslSocket *socket, const StubReply &reply);

    QSslServer m_server;
    std::function<QDateTime()> m_now;
    Handler m_handler;
    QHash<QString, QList<StubReply>> m_scripts;
    QHash<QSslSocket *, QByteArray> m_buffers;
    QList<QPointer<QSslSocket>> m_held;
    QList<RecordedRequest> m_requests;
};

StubReply jsonReply(int status, const QByteArray &json);

} // namespace tandril::testing
