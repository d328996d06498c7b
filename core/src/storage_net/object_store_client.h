#pragma once

#include "storage_net/object_store_config.h"
#include "storage_net/wall_clock.h"

#include <QCoroTask>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

class QIODevice;
class QNetworkAccessManager;

namespace tandril::core {

// Bytes moved so far and the total (-1 when unknown).
using ProgressFn = std::function<void(qint64 done, qint64 total)>;

// Talks to an S3-compatible store: signed PUT of a streamed body, presigned GET links, and plain GETs of links.
// Lives on the thread of its network access manager. Failures throw Failure with the storage's error text.
class ObjectStoreClient
{
public:
    ObjectStoreClient(QNetworkAccessManager &network, WallClock clock = systemWallClock());

    // Uploads size bytes from body (open, positioned at the start; read as it is sent, never copied whole) under
    // key. payloadHash is the body's hex SHA-256.
    QCoro::Task<> putObject(ObjectStoreConfig config,
                            QString key,
                            QIODevice *body,
                            qint64 size,
                            std::string payloadHash,
                            QString contentType,
                            ProgressFn progress);

    // A link that lets anyone holding it GET the object until it expires (at most seven days).
    QUrl presignedGetUrl(const ObjectStoreConfig &config,
                         const QString &key,
                         std::int64_t lifetimeSeconds = sigv4::maxPresignSeconds) const;

    // Streams the body of a GET of url into sink; only http(s) links are followed.
    QCoro::Task<> download(QUrl url, QIODevice *sink, ProgressFn progress);

private:
    QNetworkAccessManager &m_network;
    WallClock m_clock;
};

} // namespace tandril::core
