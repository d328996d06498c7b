/*
 * Turns a failed object-storage reply into readable text. It prefers the Code and Message of an S3
 * XML error body, then the HTTP status line, then Qt's network description cut short before any
 * URL.
 */
#include "storage_net/storage_error.h"

#include <QNetworkReply>
#include <QXmlStreamReader>

namespace tandril::core {

namespace {

struct S3Error
{
    QString code;
    QString message;
};

S3Error parseS3Error(const QByteArray &body)
{
    S3Error error;
    QXmlStreamReader xml(body);
    // Only the Code and Message children of a top-level Error element are read, and everything
    // else is skipped. On malformed or non-XML input, readNextStartElement stops and whatever was
    // found by then is returned.
    while (xml.readNextStartElement()) {
        if (xml.name() == QStringLiteral("Error")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QStringLiteral("Code"))
                    error.code = xml.readElementText();
                else if (xml.name() == QStringLiteral("Message"))
                    error.message = xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return error;
}

} // namespace

QString storageErrorText(QNetworkReply &reply, const QByteArray &body)
{
    const S3Error s3 = parseS3Error(body);
    // Message "Access Denied" with Code "AccessDenied" gives "Access Denied (AccessDenied)".
    if (!s3.message.isEmpty())
        return s3.code.isEmpty() ? s3.message : s3.message + QStringLiteral(" (") + s3.code + u')';
    if (!s3.code.isEmpty())
        return s3.code;
    // The status reads as 0 when no HTTP response arrived, such as on a refused connection or a
    // TLS failure.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0) {
        const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed();
    }
    // Qt's descriptions quote the URL; keep only what precedes it.
    QString text = reply.errorString();
    // The text is cut only when "http" appears after its first character, leaving the words before
    // it.
    const qsizetype url = text.indexOf(QStringLiteral("http"));
    if (url > 0)
        text = text.left(url).trimmed();
    return text.isEmpty() ? QStringLiteral("Network error") : text;
}

} // namespace tandril::core
