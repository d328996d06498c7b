#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>

class QNetworkAccessManager;
class QNetworkReply;

namespace tandril {

// The one place history images come from: each link is fetched once with an HTTP GET, decoded, scaled down to at
// most maxEdge pixels on its longer side, and kept in a cache bounded by bytes, not by count. A link that is being
// fetched, is cached, or failed is not fetched again; one evicted from the cache is fetched again when shown again.
class ImageCache : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype defaultLimitBytes = 64 * 1024 * 1024;
    static constexpr int maxEdge = 512;

    enum class Status
    {
        loading,
        ready,
        failed,
    };

    // extraCaFile: a PEM file of CA certificates trusted besides the system's, for self-hosted storage.
    explicit ImageCache(qsizetype limitBytes = defaultLimitBytes,
                        const QString &extraCaFile = {},
                        QObject *parent = nullptr);
    ~ImageCache() override;

    // The image of a link, starting its fetch when needed; null while it loads or when it failed (see status).
    const QImage *image(const QString &url);
    Status status(const QString &url) const;

    qsizetype limitBytes() const { return m_images.maxCost(); }
    qsizetype cachedBytes() const { return m_images.totalCost(); }
    int fetchesStarted() const { return m_fetches; }

Q_SIGNALS:
    // The link's image arrived or failed; views showing it repaint.
    void imageChanged(const QString &url);

private:
    void fetch(const QString &url);
    void finished(QNetworkReply *reply, const QString &url);

    QNetworkAccessManager *m_network;
    QSslConfiguration m_ssl;
    QCache<QString, QImage> m_images;
    QSet<QString> m_inFlight;
    QSet<QString> m_failed;
    int m_fetches = 0;
};

} // namespace tandril
