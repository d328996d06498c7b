/*
 * Implements HistoryScreenCore as thin forwards to the core: each method packs its arguments into
 * the operation's request struct and returns the core's result or task unchanged. The two uploads
 * also carry the object-storage settings held since construction. Nothing here catches, so the
 * core's errors reach the caller.
 */
#include "infrastructure/bridge/bridge_history_screen_core.h"

#include "bridge/core_api.h"

namespace tandril {

// The asynchronous calls hand back the bridge's task instead of awaiting it here: g++ 12 destroys a braced
// argument twice when the call is the operand of co_await, which corrupted the heap after every upload and
// download.

BridgeHistoryScreenCore::BridgeHistoryScreenCore(ObjectStorageSettings storage, bridge::CoreApiSource api)
    : m_storage(std::move(storage)), m_api(std::move(api))
{}

std::uint32_t BridgeHistoryScreenCore::normalizePersonalGroups()
{
    // m_api() is called anew for each operation rather than keeping the object it returns.
    return m_api().normalizePersonalGroups();
}

QList<records::IncomingPlaceholderDto> BridgeHistoryScreenCore::getIncomingPlaceholders()
{
    return m_api().getIncomingPlaceholders();
}

QList<records::TransferProgressDto> BridgeHistoryScreenCore::getTransferEvents()
{
    return m_api().getTransferEvents();
}

QCoro::Task<> BridgeHistoryScreenCore::copyImageToClipboardFromUrl(QString url)
{
    // Not a coroutine: the task is built and returned here, and awaiting it is left to the caller.
    return m_api().copyImageToClipboardFromUrl({.url = url});
}

QCoro::Task<> BridgeHistoryScreenCore::copyFileToClipboardFromUrl(QString url, QString fileName)
{
    return m_api().copyFileToClipboardFromUrl({.url = url, .fileName = fileName});
}

QCoro::Task<> BridgeHistoryScreenCore::openFileFromUrl(QString url, QString fileName)
{
    return m_api().openFileFromUrl({.url = url, .fileName = fileName});
}

QString
BridgeHistoryScreenCore::addClipboardItem(const QString &content, const QString &contentType, const QString &deviceId)
{
    // The device is sent as the item's originDeviceId; the returned text comes straight from the
    // core.
    return m_api().addClipboardItem({.content = content, .contentType = contentType, .originDeviceId = deviceId});
}

std::optional<QByteArray> BridgeHistoryScreenCore::captureImageFromClipboard()
{
    return m_api().captureImageFromClipboard();
}

QCoro::Task<QString> BridgeHistoryScreenCore::uploadBinaryClipboardItem(QByteArray content,
                                                                        QString contentType,
                                                                        QString fileExtension,
                                                                        QString deviceId)
{
    // The four storage settings come from m_storage as copied at construction, so a later change
    // to the configuration needs a new instance.
    return m_api().uploadBinaryClipboardItem({.content = content,
                                              .contentType = contentType,
                                              .fileExtension = fileExtension,
                                              .originDeviceId = deviceId,
                                              .region = m_storage.region,
                                              .accessKeyId = m_storage.accessKeyId,
                                              .secretAccessKey = m_storage.secretAccessKey,
                                              .bucket = m_storage.bucket});
}

QCoro::Task<QList<QString>> BridgeHistoryScreenCore::uploadClipboardFiles(QString deviceId)
{
    // Takes no content of its own; only the origin device and the storage settings are passed
    // along, and the returned list comes from the core unchanged.
    return m_api().uploadClipboardFiles({.originDeviceId = deviceId,
                                         .region = m_storage.region,
                                         .accessKeyId = m_storage.accessKeyId,
                                         .secretAccessKey = m_storage.secretAccessKey,
                                         .bucket = m_storage.bucket});
}

} // namespace tandril
