#pragma once

#include "desktop/desktop_actions.h"
#include "transfers/content_transfers.h"
#include "transfers/transfer_registry.h"
#include "worker/async_reply.h"

#include "tandril/wire/operations.h"

#include <QPointer>

#include <functional>

namespace tandril::core {

class NetworkServices;

// The core's side of object storage: the five asynchronous transfer operations and the registry the transfer
// overlay polls. Operations run on the worker thread once attachWorker has been called.
class TransferHub
{
public:
    // endpoint returns the "s3_endpoint" setting ("" for AWS); starting is told of each upload before it runs;
    // record adds the item for an upload; note is told what is placed on the clipboard (on the GUI thread, before
    // it is placed).
    TransferHub(std::function<QString()> endpoint, UploadStarting starting, ItemRecorder record, PlacementNote note);
    ~TransferHub();

    // Creates the network objects on the worker thread, as the first job queued there.
    void attachWorker(QObject *workerContext);

    TransferRegistry &registry() { return m_registry; }

    void uploadBinary(ops::uploadBinaryClipboardItem::Args args, AsyncReply<QString> reply);
    void uploadFiles(ops::uploadClipboardFiles::Args args, AsyncReply<QList<QString>> reply);
    void copyImage(ops::copyImageToClipboardFromUrl::Args args, AsyncReply<wire::Nothing> reply);
    void copyFile(ops::copyFileToClipboardFromUrl::Args args, AsyncReply<wire::Nothing> reply);
    void openFile(ops::openFileFromUrl::Args args, AsyncReply<wire::Nothing> reply);

private:
    ObjectStoreConfig config(QString region, QString accessKeyId, QString secretAccessKey, QString bucket) const;
    NetworkServices &network();

    QCoro::Task<QList<QString>> uploadClipboardFiles(QString originDeviceId, ObjectStoreConfig config);
    using Placement = bool (*)(const QString &, const PlacementNote &);
    QCoro::Task<wire::Nothing> downloadThenPlace(QUrl url, QString name, Placement place);

    std::function<QString()> m_endpoint;
    UploadStarting m_starting;
    ItemRecorder m_record;
    PlacementNote m_note;
    TransferRegistry m_registry;
    QPointer<QObject> m_context;
    QPointer<NetworkServices> m_network;
};

} // namespace tandril::core
