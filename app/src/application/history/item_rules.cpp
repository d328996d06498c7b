#include "application/history/item_rules.h"

#include "infrastructure/api/iso_date_time.h"

#include <QUrl>

namespace tandril {

namespace {

const QString https = QStringLiteral("https://");
// Seven days in milliseconds: 7 * 24 * 3600 * 1000 = 604800000.
constexpr qint64 storageLifetimeMs = 7LL * 24 * 3600 * 1000;
constexpr qint64 hourMs = 3600LL * 1000;
constexpr qint64 dayMs = 24 * hourMs;

bool typeIs(const ClipboardItem &item, QLatin1String type)
{
    return item.contentType.toUpper() == type;
}

} // namespace

bool isStoredImage(const ClipboardItem &item)
{
    return typeIs(item, QLatin1String("IMAGE")) && item.previewText.startsWith(https);
}

bool isFileItem(const ClipboardItem &item)
{
    return typeIs(item, QLatin1String("FILE_REFERENCE"));
}

bool isMediaItem(const ClipboardItem &item)
{
    return isStoredImage(item) || isFileItem(item);
}

std::optional<QString> lastPathSegment(const QString &link)
{
    const QUrl url(link, QUrl::TolerantMode);
    // A link QUrl cannot make valid gives none, which callers turn into an empty or default name.
    if (!url.isValid())
        return std::nullopt;
    // Split before decoding, so that an encoded "/" stays inside its segment.
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        return QString();
    // The part after the final "/" is decoded, so the path "/a/my%20file.txt" gives "my file.txt";
    // a path ending in "/" gives an empty segment.
    return QUrl::fromPercentEncoding(path.section(QLatin1Char('/'), -1).toUtf8());
}

QString fileNameOf(const QString &link)
{
    const QString segment = lastPathSegment(link).value_or(QString());
    // An empty or unparsable segment falls back to "file".
    return segment.isEmpty() ? QStringLiteral("file") : segment;
}

std::optional<QString> s3ExpiryLabel(const ClipboardItem &item, const QDateTime &now)
{
    const bool stored = typeIs(item, QLatin1String("IMAGE")) || typeIs(item, QLatin1String("FILE_REFERENCE"));
    if (!stored || !item.previewText.startsWith(https))
        return std::nullopt;
    const std::optional<QDateTime> created = parseIsoDateTime(item.createdAt);
    if (!created)
        return std::nullopt;
    // Milliseconds left until seven days after creation; for example, an item created 30 hours ago
    // has 138 hours left, which is 5 whole days and gives "Expires in 5d".
    const qint64 remaining = now.msecsTo(created->addMSecs(storageLifetimeMs));
    if (remaining < 0)
        return QStringLiteral("Expired");
    // Integer division truncates, so 59 minutes left gives "<1h" and 25 hours left gives "1d".
    if (remaining / hourMs < 1)
        return QStringLiteral("Expires in <1h");
    if (remaining / dayMs >= 1)
        return QStringLiteral("Expires in %1d").arg(remaining / dayMs);
    return QStringLiteral("Expires in %1h").arg(remaining / hourMs);
}

QString formatDate(const QString &createdAt)
{
    const std::optional<QDateTime> created = parseIsoDateTime(createdAt);
    // A timestamp that does not parse is shown unchanged.
    if (!created)
        return createdAt;
    const QDateTime local = created->toLocalTime();
    // The year comes from QString::number and the rest from the format, all in local time.
    return QString::number(local.date().year()) + local.toString(QStringLiteral("-MM-dd HH:mm"));
}

QString fmt(const QString &createdAt)
{
    const std::optional<QDateTime> created = parseIsoDateTime(createdAt);
    // Unlike formatDate, an unparsable timestamp gives an empty string here.
    return created ? created->toLocalTime().toString(QStringLiteral("MM/dd HH:mm")) : QString();
}

QString originLabel(const ClipboardItem &item, const QString &deviceId)
{
    // An empty device id never matches, so every item reads as from another device until the id is
    // known.
    return !deviceId.isEmpty() && item.originDeviceId == deviceId ? QStringLiteral("This device")
                                                                  : QStringLiteral("Another device");
}

} // namespace tandril
