#pragma once

#include "tandril/wire/records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace tandril {

// The core operations the history screen uses beyond the history state's own: placeholders and transfers, putting
// stored content back on the clipboard, opening files, and the capture and upload of clipboard content. The
// production implementation forwards to the generated operations (with the object-storage settings for the
// uploads); tests hand in a fake. Every call may raise the core's failure.
class HistoryScreenCore
{
public:
    virtual ~HistoryScreenCore() = default;

    virtual std::uint32_t normalizePersonalGroups() = 0;
    virtual QList<records::IncomingPlaceholderDto> getIncomingPlaceholders() = 0;
    virtual QList<records::TransferProgressDto> getTransferEvents() = 0;

    virtual QCoro::Task<> copyImageToClipboardFromUrl(QString url) = 0;
    virtual QCoro::Task<> copyFileToClipboardFromUrl(QString url, QString fileName) = 0;
    virtual QCoro::Task<> openFileFromUrl(QString url, QString fileName) = 0;

    // Returns the new item's id.
    virtual QString addClipboardItem(const QString &content, const QString &contentType, const QString &deviceId) = 0;
    // The clipboard's image as PNG bytes, or none.
    virtual std::optional<QByteArray> captureImageFromClipboard() = 0;
    virtual QCoro::Task<QString>
    uploadBinaryClipboardItem(QByteArray content, QString contentType, QString fileExtension, QString deviceId) = 0;
    // One entry per uploaded file.
    virtual QCoro::Task<QList<QString>> uploadClipboardFiles(QString deviceId) = 0;
};

// The system clipboard's plain text.
class TextClipboard
{
public:
    virtual ~TextClipboard() = default;

    // None when the clipboard holds no text.
    virtual std::optional<QString> text() = 0;
    virtual void setText(const QString &text) = 0;
};

} // namespace tandril
