#include "presentation/widgets/image_cache.h"

#include "infrastructure/api/http_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace tandril {

namespace {

constexpr int fetchTimeoutMs = 30'000;

} // namespace

ImageCache::ImageCache(qsizetype limitBytes, const QString &extraCaFile, QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_ssl(QSslConfiguration::defaultConfiguration()),
      m_images(limitBytes)
{
    try {
        m_ssl = sslConfigurationTrusting(extraCaFile);
    } catch (...) {
        // Start-up has already reported an unreadable CA file; images from public storage still load.
    }
}

ImageCache::~ImageCache() = default;

const QImage *ImageCache::image(const QString &url)
{
    if (const QImage *cached = m_images.object(url))
        return cached;
    if (!m_inFlight.contains(url) && !m_failed.contains(url))
        fetch(url);
    return nullptr;
}

ImageCache::Status ImageCache::status(const QString &url) const
{
    if (m_images.contains(url))
        return Status::ready;
    return m_failed.contains(url) ? Status::failed : Status::loading;
}

void ImageCache::fetch(const QString &url)
{
    // Links come with items from other devices: only web links are fetched, never local files or other schemes.
    const QUrl link(url);
    if (link.scheme() != QLatin1String("https") && link.scheme() != QLatin1String("http")) {
        m_failed.insert(url);
        return;
    }
    m_inFlight.insert(url);
    ++m_fetches;
    QNetworkRequest request{link};
    request.setTransferTimeout(fetchTimeoutMs);
    request.setSslConfiguration(m_ssl);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finished(reply, url); });
}

void ImageCache::finished(QNetworkReply *reply, const QString &url)
{
    reply->deleteLater();
    m_inFlight.remove(url);
    QImage decoded;
    if (reply->error() == QNetworkReply::NoError)
        decoded.loadFromData(reply->readAll());
    if (decoded.isNull()) {
        m_failed.insert(url);
    } else {
        if (decoded.width() > maxEdge || decoded.height() > maxEdge)
            decoded = decoded.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        auto *kept = new QImage(std::move(decoded));
        // An image larger than the whole limit cannot be kept and shows as broken.
        if (!m_images.insert(url, kept, qMax<qsizetype>(1, kept->sizeInBytes())))
            m_failed.insert(url);
    }
    Q_EMIT imageChanged(url);
}

} // namespace tandril
