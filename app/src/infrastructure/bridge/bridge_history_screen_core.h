/*
 * Declares the object-storage settings and the history-screen core that forwards to the core's
 * operations.
 */
#pragma once

#include "application/history/history_screen_core.h"
#include "bridge/core_api_source.h"

namespace tandril {

// Object-storage settings the two uploads hand to the core, from the deployment configuration.
struct ObjectStorageSettings
{
    // All four are passed verbatim into every upload request; nothing here checks them for
    // emptiness.
    QString region;
    QString accessKeyId;
    // Held in memory as plain text for the object's lifetime and copied into each upload's
    // arguments.
    QString secretAccessKey;
    QString bucket;
};

// The history screen's core operations over the generated operations.
class BridgeHistoryScreenCore : public HistoryScreenCore
{
public:
    // Takes the settings by value and keeps its own copy; the source defaults to
    // bridge::initialisedCoreApi.
    explicit BridgeHistoryScreenCore(ObjectStorageSettings storage,
                                     bridge::CoreApiSource api = bridge::initialisedCoreApi);

    std::uint32_t normalizePersonalGroups() override;
    QList<records::IncomingPlaceholderDto> getIncomingPlaceholders() override;
    QList<records::TransferProgressDto> getTransferEvents() override;
    QCoro::Task<> copyImageToClipboardFromUrl(QString url) override;
    QCoro::Task<> copyFileToClipboardFromUrl(QString url, QString fileName) override;
    QCoro::Task<> openFileFromUrl(QString url, QString fileName) override;
    QString addClipboardItem(const QString &content, const QString &contentType, const QString &deviceId) override;
    std::optional<QByteArray> captureImageFromClipboard() override;
    QCoro::Task<QString> uploadBinaryClipboardItem(QByteArray content,
                                                   QString contentType,
                                                   QString fileExtension,
                                                   QString deviceId) override;
    QCoro::Task<QList<QString>> uploadClipboardFiles(QString deviceId) override;

private:
    // Fixed after construction; no method changes it.
    ObjectStorageSettings m_storage;
    bridge::CoreApiSource m_api;
};

} // namespace tandril
