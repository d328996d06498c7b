#include "capture/mime_reader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <QUrl>

namespace tandril::core {

namespace {

bool isSecret(const QMimeData &mime)
{
    return mime.data(QStringLiteral("x-kde-passwordManagerHint")).trimmed() == "secret";
}

QList<QUrl> localFiles(const QMimeData &mime)
{
    QList<QUrl> files;
    if (!mime.hasUrls())
        return files;
    for (const QUrl &url : mime.urls()) {
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

void readFiles(const QList<QUrl> &files, ClipboardReading &reading)
{
    for (const QUrl &url : files) {
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile()) {
            reading.refusals.append(QStringLiteral("%1 is not a regular file").arg(info.fileName()));
            continue;
        }
        if (info.size() > MaxCapturedFileBytes) {
            reading.refusals.append(QStringLiteral("%1 has %2 bytes, more than the 5 MB a file may have")
                                        .arg(info.fileName())
                                        .arg(info.size()));
            continue;
        }
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            reading.refusals.append(QStringLiteral("%1 cannot be read: %2").arg(info.fileName(), file.errorString()));
            continue;
        }
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty()) {
            reading.refusals.append(QStringLiteral("%1 is empty").arg(info.fileName()));
            continue;
        }
        reading.contents.append(
            NewContent{QStringLiteral("FILE_REFERENCE"), bytes, QString(), info.fileName(), std::nullopt});
    }
}

QString plainTextOf(const QMimeData &mime, const QString &html)
{
    if (mime.hasText() && !mime.text().isEmpty())
        return mime.text();
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

QByteArray richText(const QMimeData &mime)
{
    for (const char *format : {"text/rtf", "application/rtf", "text/richtext"}) {
        const QByteArray data = mime.data(QString::fromLatin1(format));
        if (!data.isEmpty())
            return data;
    }
    return {};
}

} // namespace

QByteArray clipboardImagePng(const QMimeData &mime)
{
    const QByteArray png = mime.data(QStringLiteral("image/png"));
    if (png.startsWith("\x89PNG"))
        return png;
    if (!mime.hasImage())
        return {};
    const QImage image = qvariant_cast<QImage>(mime.imageData());
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ClipboardReading readClipboard(const QMimeData &mime)
{
    ClipboardReading reading;
    if (isSecret(mime)) {
        reading.secret = true;
        return reading;
    }
    if (const QList<QUrl> files = localFiles(mime); !files.isEmpty()) {
        readFiles(files, reading);
        return reading;
    }
    if (const QByteArray png = clipboardImagePng(mime); !png.isEmpty()) {
        reading.contents.append(NewContent{QStringLiteral("IMAGE"), png, QString(), std::nullopt, std::nullopt});
        return reading;
    }
    if (mime.hasHtml() && !mime.html().trimmed().isEmpty()) {
        const QString html = mime.html();
        reading.contents.append(
            NewContent{QStringLiteral("HTML"), html.toUtf8(), plainTextOf(mime, html), std::nullopt, std::nullopt});
        return reading;
    }
    if (const QByteArray rtf = richText(mime); !rtf.isEmpty()) {
        reading.contents.append(NewContent{QStringLiteral("RICH_TEXT"), rtf, mime.text(), std::nullopt, std::nullopt});
        return reading;
    }
    if (mime.hasText() && !mime.text().trimmed().isEmpty())
        reading.contents.append(textContent(mime.text()));
    return reading;
}

} // namespace tandril::core
