// The core's transfer operations: each hands its work to the transfer hub on the worker thread.

#include "capture/mime_reader.h"
#include "history/history_engine.h"
#include "service/core_service.h"
#include "settings/settings_store.h"
#include "transfers/transfer_hub.h"
#include "ws/live_sync.h"

namespace tandril::core {

namespace {
constexpr char endpointKey[] = "s3_endpoint";
} // namespace

std::unique_ptr<TransferHub> CoreService::makeTransferHub()
{
    auto endpoint = [this] {
        std::lock_guard guard(m_mutex);
        // A missing setting gives an empty endpoint.
        return settings().get(QString::fromLatin1(endpointKey)).value_or(QString());
    };
    // The scopes' other devices learn of the upload before it runs, under the id the item will have.
    auto starting = [this](const UploadedContent &uploaded) {
        std::lock_guard guard(m_mutex);
        // The reservation picks the id the item will have. groupIds is empty when sync is off, or
        // when the content is already known and not awaiting upload; in those cases no
        // announcement goes out.
        const HistoryEngine::UploadReservation reserved =
            history().reserveUpload(uploaded.contentHash, uploaded.originDeviceId);
        if (!reserved.groupIds.isEmpty())
            m_live->announce({reserved.itemId, uploaded.contentType, uploaded.sizeBytes, reserved.groupIds});
        // An empty id, for content placed here from another device, lets the recorder pick any new
        // id.
        return reserved.itemId;
    };
    auto record = [this](const UploadedContent &uploaded) {
        std::lock_guard guard(m_mutex);
        // The link goes in as the preview text, which addUploaded writes onto the item.
        NewContent content{uploaded.contentType, uploaded.content, uploaded.link, uploaded.fileName, std::nullopt};
        // uploaded.itemId is the id reserved when the upload started, so the recorded item matches
        // the one announced to other devices.
        return history().addUploaded(content, uploaded.originDeviceId, uploaded.itemId).itemId;
    };
    auto note = [this](const QMimeData &placed) {
        // The MIME data is parsed before the lock is taken, so that work is not done while holding
        // m_mutex.
        const ClipboardReading reading = readClipboard(placed);
        std::lock_guard guard(m_mutex);
        // This checks m_history itself and quietly does nothing when there is no history.
        if (!m_history)
            return;
        for (const NewContent &content : reading.contents)
            m_history->notePlacedOnClipboard(content.content);
    };
    return std::make_unique<TransferHub>(endpoint, starting, record, note);
}

void CoreService::attachWorker(QObject *workerContext)
{
    // The hub's NetworkServices job is queued on the worker before the live sync's.
    m_transfers->attachWorker(workerContext);
    m_live->attachWorker(workerContext);
}

QList<records::TransferProgressDto> CoreService::handle(ops::getTransferEvents, const ops::getTransferEvents::Args &)
{
    // Polling also forgets finished transfers, so each finished one is returned by a single poll.
    return m_transfers->registry().poll();
}

void CoreService::handle(ops::uploadBinaryClipboardItem,
                         ops::uploadBinaryClipboardItem::Args args,
                         AsyncReply<QString> reply)
{
    // Each handler moves its arguments into the hub and leaves answering the reply to it.
    m_transfers->uploadBinary(std::move(args), reply);
}

void CoreService::handle(ops::uploadClipboardFiles,
                         ops::uploadClipboardFiles::Args args,
                         AsyncReply<QList<QString>> reply)
{
    m_transfers->uploadFiles(std::move(args), reply);
}

void CoreService::handle(ops::copyImageToClipboardFromUrl,
                         ops::copyImageToClipboardFromUrl::Args args,
                         AsyncReply<wire::Nothing> reply)
{
    m_transfers->copyImage(std::move(args), reply);
}

void CoreService::handle(ops::copyFileToClipboardFromUrl,
                         ops::copyFileToClipboardFromUrl::Args args,
                         AsyncReply<wire::Nothing> reply)
{
    m_transfers->copyFile(std::move(args), reply);
}

void CoreService::handle(ops::openFileFromUrl, ops::openFileFromUrl::Args args, AsyncReply<wire::Nothing> reply)
{
    m_transfers->openFile(std::move(args), reply);
}

} // namespace tandril::core
