/*
 * Talks to an object store over Qt networking as coroutines: putObject uploads a body with AWS
 * Signature Version 4 headers, presignedGetUrl signs a GET into a time-limited query string, and
 * download streams an http or https URL into a sink. Every request gets baseRequest's TLS
 * settings, stall timeout and redirect policy, and each reply is released with deleteLater. A
 * transport error or a status outside 200 to 299 becomes a Failure built from the reply and up to
 * maxErrorBody bytes of its body.
 */
#include "storage_net/object_store_client.h"

#include "storage_net/storage_error.h"
#include "storage_net/tls_configuration.h"

#include "tandril/failure.h"

#include <QCoroNetworkReply>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace tandril::core {

namespace {

// A request stalls out after this long without any byte moving.
constexpr int stallTimeoutMs = 30000;
// Error documents are short; more than this of a failed body is not kept.
constexpr qsizetype maxErrorBody = 64 * 1024;

QNetworkRequest baseRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(tlsConfiguration());
    // The timeout fires only after that long with no data moving, not on a long transfer that
    // keeps moving.
    request.setTransferTimeout(stallTimeoutMs);
    // Redirects are followed, but never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// A reply is resumed from inside its own finished signal, so it is released with deleteLater, never deleted there.
struct DeleteLater
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

bool succeeded(QNetworkReply &reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Both must hold, so a status of 0, as when no HTTP response arrived, fails too.
    return reply.error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

} // namespace

ObjectStoreClient::ObjectStoreClient(QNetworkAccessManager &network, WallClock clock)
    : m_network(network), m_clock(std::move(clock))
{}

QCoro::Task<> ObjectStoreClient::putObject(ObjectStoreConfig config,
                                           QString key,
                                           QIODevice *body,
                                           qint64 size,
                                           std::string payloadHash,
                                           QString contentType,
                                           ProgressFn progress)
{
    config.validate();
    const ObjectAddress address = objectAddress(config, key);
    // One timestamp serves both the signature and the x-amz-date header, which must match.
    const std::string date = sigv4::amzDate(m_clock());
    sigv4::Request signing{
        "PUT",
        address.decodedPath.toStdString(),
        {},
        {{"host", address.host.toStdString()}, {"x-amz-content-sha256", payloadHash}, {"x-amz-date", date}},
        payloadHash};

    QNetworkRequest request = baseRequest(address.url);
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader("x-amz-content-sha256", QByteArray::fromStdString(payloadHash));
    request.setRawHeader("x-amz-date", QByteArray::fromStdString(date));
    request.setRawHeader("Authorization",
                         QByteArray::fromStdString(sigv4::authorization(config.credentials(), date, signing)));

    // The reply is owned here but body is not; body must stay open until the upload ends.
    ReplyPtr reply(m_network.put(request, body));
    if (progress) {
        // With the reply as context, the progress connection ends when the reply is deleted.
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(), progress);
    }
    co_await reply.get();
    if (!succeeded(*reply))
        throw Failure(storageErrorText(*reply, reply->read(maxErrorBody)));
}

QUrl ObjectStoreClient::presignedGetUrl(const ObjectStoreConfig &config,
                                        const QString &key,
                                        std::int64_t lifetimeSeconds) const
{
    config.validate();
    const ObjectAddress address = objectAddress(config, key);
    const sigv4::Request signing{
        "GET", address.decodedPath.toStdString(), {}, {{"host", address.host.toStdString()}}, {}};
    const std::string query =
        sigv4::presignedQuery(config.credentials(), sigv4::amzDate(m_clock()), lifetimeSeconds, signing);
    QUrl url = address.url;
    // StrictMode takes the signed query as already encoded; a malformed one leaves the URL invalid
    // rather than repaired.
    url.setQuery(QString::fromStdString(query), QUrl::StrictMode);
    return url;
}

QCoro::Task<> ObjectStoreClient::download(QUrl url, QIODevice *sink, ProgressFn progress)
{
    if (!url.isValid() || (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http")))
        throw Failure(QStringLiteral("Not a download link: only http and https links can be fetched"));
    ReplyPtr reply(m_network.get(baseRequest(url)));
    QByteArray errorBody;
    QString writeError;
    // Error bodies and data arrive through this one handler and the status sorts them; the
    // captured locals live in the coroutine frame while it waits.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&, raw = reply.get()] {
        const QByteArray chunk = raw->readAll();
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A non-2xx body is kept up to maxErrorBody and never written to the sink; e.g. with 60
        // KiB kept, only 4 KiB of a 10 KiB chunk is added.
        if (status < 200 || status >= 300) {
            if (errorBody.size() < maxErrorBody)
                errorBody += chunk.left(maxErrorBody - errorBody.size());
            return;
        }
        // After one short write no later chunk is written.
        if (writeError.isEmpty() && sink->write(chunk) != chunk.size()) {
            writeError = QStringLiteral("Could not write the download: ") + sink->errorString();
            // Not from inside this signal: aborting finishes the reply, which resumes the waiting coroutine.
            QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    });
    if (progress) {
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), progress);
    }
    co_await reply.get();
    // A write failure is reported ahead of the abort error it caused.
    if (!writeError.isEmpty())
        throw Failure(writeError);
    if (!succeeded(*reply))
        throw Failure(storageErrorText(*reply, errorBody + reply->read(maxErrorBody)));
}

} // namespace tandril::core
