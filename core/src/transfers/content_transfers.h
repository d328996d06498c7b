#pragma once

#include "storage_net/object_store_client.h"
#include "transfers/download_folder.h"
#include "transfers/transfer_registry.h"

#include <QCoroTask>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tandril::core {

// Content that was stored and is to become a history item whose preview is the link.
struct UploadedContent
{
    QString contentType;
    QString link;
    qint64 sizeBytes = 0;
    QString contentHash;
    QString originDeviceId;
    // The content itself, kept in the local history like captured content.
    QByteArray content;
    std::optional<QString> fileName;
    // The id the item is to have, chosen when the upload started (empty: any new id).
    QString itemId;
};

// Adds the item for uploaded content to the history and returns its id; throws Failure.
using ItemRecorder = std::function<QString(const UploadedContent &)>;
// Told that an upload is about to start (the link is still empty); returns the id the item will have, or "".
using UploadStarting = std::function<QString(const UploadedContent &)>;

// Moves images and files between this device and object storage, reporting each move in the registry. Runs on
// the worker thread; every step throws Failure with a text for the user.
class ContentTransfers
{
public:
    ContentTransfers(ObjectStoreClient &store, TransferRegistry &registry, DownloadFolder folder = DownloadFolder());

    // Uploads bytes held in memory (an image from the clipboard) and records the item; returns the item id.
    QCoro::Task<QString> uploadBytes(QByteArray content,
                                     QString contentType,
                                     QString extension,
                                     QString originDeviceId,
                                     ObjectStoreConfig config,
                                     ItemRecorder record);
    // Uploads one file of at most maxFileBytes, streamed from disk, as a FILE_REFERENCE item; returns the item id.
    QCoro::Task<QString>
    uploadFile(QString path, QString originDeviceId, ObjectStoreConfig config, ItemRecorder record);
    // Downloads a link into a new file in the download folder under the given name (made safe); returns its path.
    QCoro::Task<QString> download(QUrl url, QString name);

    const DownloadFolder &folder() const { return m_folder; }
    void setUploadStarting(UploadStarting starting) { m_starting = std::move(starting); }

    // Files are kept in the local history too, so they are limited like captured files.
    static constexpr qint64 maxFileBytes = 5 * 1024 * 1024;

private:
    // content describes the item; body streams the bytes to storage.
    QCoro::Task<QString> upload(QIODevice *body,
                                UploadedContent content,
                                QString name,
                                QString mimeType,
                                ObjectStoreConfig config,
                                ItemRecorder record);

    ObjectStoreClient &m_store;
    TransferRegistry &m_registry;
    DownloadFolder m_folder;
    UploadStarting m_starting;
};

// "png", "JPG", ... kept when short and plain; anything else becomes "bin".
QString safeExtension(const QString &extension);

} // namespace tandril::core
