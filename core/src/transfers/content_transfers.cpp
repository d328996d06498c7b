/*
 * Uploads clipboard bytes or a file to object storage and downloads links into the download
 * folder. Each transfer is wrapped in a TransferScope, so the registry sees its progress and then
 * either finish() or the failure text. uploadBytes and uploadFile fill an UploadedContent with
 * type, size and SHA-256 and pass a body device to upload. upload stores the body under a fresh
 * key, attaches a presigned GET link and hands the result to the caller's recorder, whose return
 * value becomes the item id.
 */
#include "transfers/content_transfers.h"

#include "transfers/safe_file_name.h"

#include "tandril/failure.h"
#include "tandril/sigv4/digest.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUuid>

namespace tandril::core {

namespace {

// Files are hashed 1048576 bytes at a time, so memory use does not grow with file size.
constexpr qint64 hashChunk = 1 << 20;

std::string hashFile(QFile &file)
{
    sigv4::Sha256 hash;
    QByteArray chunk;
    while (!file.atEnd()) {
        chunk = file.read(hashChunk);
        // A read that returns nothing while an error is set stops hashing with a Failure.
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            throw Failure(QStringLiteral("Cannot read ") + QFileInfo(file).fileName() + QStringLiteral(": ") +
                          file.errorString());
        hash.update(std::string_view(chunk.constData(), size_t(chunk.size())));
    }
    // The file is rewound so putObject can stream it from the start with the same handle.
    if (!file.seek(0))
        throw Failure(QStringLiteral("Cannot read ") + QFileInfo(file).fileName());
    return sigv4::hex(hash.finish());
}

QString newObjectKey(const QString &name)
{
    // A random UUID directory keeps uploads with the same name apart, for example
    // "items/<uuid>/image.png".
    return QStringLiteral("items/") + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'/' + name;
}

} // namespace

QString safeExtension(const QString &extension)
{
    // One to ten ASCII letters or digits are kept, lower-cased: "PNG" becomes "png", while
    // "tar.gz" or "" become "bin".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    return plain.match(extension).hasMatch() ? extension.toLower() : QStringLiteral("bin");
}

ContentTransfers::ContentTransfers(ObjectStoreClient &store, TransferRegistry &registry, DownloadFolder folder)
    : m_store(store), m_registry(registry), m_folder(std::move(folder))
{}

QCoro::Task<QString> ContentTransfers::uploadBytes(QByteArray content,
                                                   QString contentType,
                                                   QString extension,
                                                   QString originDeviceId,
                                                   ObjectStoreConfig config,
                                                   ItemRecorder record)
{
    const QString ext = safeExtension(extension);
    // IMAGE, in any case, gets the name "image.<ext>"; every other type gets "file.<ext>".
    const QString kind =
        contentType.toUpper() == QStringLiteral("IMAGE") ? QStringLiteral("image") : QStringLiteral("file");
    const QString name = kind + u'.' + ext;
    UploadedContent item;
    item.contentType = contentType;
    item.sizeBytes = content.size();
    item.contentHash =
        QString::fromStdString(sigv4::sha256Hex(std::string_view(content.constData(), size_t(content.size()))));
    item.originDeviceId = originDeviceId;
    item.content = content;
    // The buffer reads the parameter copy held in the coroutine frame, which stays alive across
    // the awaited upload.
    QBuffer body(&content);
    body.open(QIODevice::ReadOnly);
    // Raw bytes have no file, so the MIME type comes from the made-up name's extension alone:
    // "image.png" gives image/png.
    const QString mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    co_return co_await upload(&body, item, name, mime, config, record);
}

QCoro::Task<QString>
ContentTransfers::uploadFile(QString path, QString originDeviceId, ObjectStoreConfig config, ItemRecorder record)
{
    QFile file(path);
    // The name passes through safeFileName before it appears in error texts, the object key and
    // the item.
    const QString name = safeFileName(QFileInfo(path).fileName());
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot read ") + name);
    // The size limit is checked before any hashing or network work.
    if (file.size() > maxFileBytes)
        throw Failure(name + QStringLiteral(" is larger than 5 MB"));
    UploadedContent item;
    item.contentType = QStringLiteral("FILE_REFERENCE");
    item.sizeBytes = file.size();
    // Hashing leaves the file rewound to its start, ready for streaming.
    item.contentHash = QString::fromStdString(hashFile(file));
    item.originDeviceId = originDeviceId;
    item.fileName = name;
    const QString mime = QMimeDatabase().mimeTypeForFile(path).name();
    co_return co_await upload(&file, item, name, mime, config, record);
}

QCoro::Task<QString> ContentTransfers::upload(QIODevice *body,
                                              UploadedContent content,
                                              QString name,
                                              QString mimeType,
                                              ObjectStoreConfig config,
                                              ItemRecorder record)
{
    TransferScope transfer(m_registry, name, TransferRegistry::Direction::Upload, content.sizeBytes);
    try {
        // The optional m_starting hook sees the content before any network call and supplies the
        // item id.
        if (m_starting)
            content.itemId = m_starting(content);
        const QString key = newObjectKey(name);
        // Arguments are named locals: g++ 12 mishandles temporaries (a lambda above all) inside an awaited call.
        std::string payloadHash = content.contentHash.toStdString();
        // The lambda captures transfer by reference; transfer lives in this frame for as long as
        // putObject runs.
        ProgressFn progress = [&transfer](qint64 done, qint64) { transfer.progress(done); };
        co_await m_store.putObject(
            config, key, body, content.sizeBytes, std::move(payloadHash), mimeType, std::move(progress));
        // The link uses presignedGetUrl's default lifetime.
        content.link = m_store.presignedGetUrl(config, key).toString(QUrl::FullyEncoded);
        // A file is read once more for the history after it streamed to storage; never two copies at once.
        if (content.content.isEmpty() && content.sizeBytes > 0 && body->seek(0))
            content.content = body->readAll();
        const QString itemId = record(content);
        transfer.finish();
        co_return itemId;
    } catch (const Failure &failure) {
        // A Failure marks the transfer as failed with its text and is then rethrown to the caller.
        transfer.fail(failure.text());
        throw;
    }
}

QCoro::Task<QString> ContentTransfers::download(QUrl url, QString name)
{
    // The total is -1 because the size is only known once the download reports it.
    TransferScope transfer(m_registry, safeFileName(name), TransferRegistry::Direction::Download, -1);
    try {
        // The placement supplies the file the body is written into; commit turns it into the
        // returned path.
        std::unique_ptr<DownloadFolder::Placement> placement = m_folder.place(name);
        ProgressFn progress = [&transfer](qint64 done, qint64 total) { transfer.progress(done, total); };
        co_await m_store.download(url, &placement->file(), std::move(progress));
        // commit runs only after the whole body has arrived; a failure skips it.
        const QString path = placement->commit();
        transfer.finish();
        co_return path;
    } catch (const Failure &failure) {
        transfer.fail(failure.text());
        throw;
    }
}

} // namespace tandril::core
