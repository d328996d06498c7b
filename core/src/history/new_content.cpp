/*
 * Builds, classifies and hashes content before it enters the history. The hash is what duplicate
 * detection compares.
 */
#include "history/new_content.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace tandril::core {

NewContent textContent(const QString &text)
{
    static const QRegularExpression loneLink(QStringLiteral("^https?://\\S+$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = text.trimmed();
    const bool isLink = loneLink.match(trimmed).hasMatch();
    // Only the match uses the trimmed text; the stored bytes and the preview keep the original
    // text.
    return NewContent{isLink ? QStringLiteral("URL") : QStringLiteral("TEXT"), text.toUtf8(), text, {}, {}};
}

bool isTextContentType(const QString &type)
{
    // The comparisons are exact and case-sensitive, so "text" is not a known type.
    return type == QLatin1String("TEXT") || type == QLatin1String("URL") || type == QLatin1String("HTML") ||
           type == QLatin1String("RICH_TEXT");
}

bool isKnownContentType(const QString &type)
{
    return isTextContentType(type) || type == QLatin1String("IMAGE") || type == QLatin1String("FILE_REFERENCE");
}

QString contentHash(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

} // namespace tandril::core
