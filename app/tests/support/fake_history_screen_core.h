/*
 * Test doubles for the history screen's core and the system clipboard's text. Each core operation
 * passes its name and arguments to record, which logs the call and then throws if failure is set.
 * Every answer comes from the public fields, which a test fills before the screen makes the call.
 * The text clipboard keeps only the latest text in current, and keeps every write, in order, in
 * writes.
 */
#pragma once

#include "application/history/history_screen_core.h"

#include <tandril/failure.h>

#include <QStringList>

namespace tandril::testing {

// The history screen's core operations in memory. Every call is written to calls as "operation:arguments"; the
// asynchronous ones complete at once, or fail with failure while it is set.
class FakeHistoryScreenCore : public HistoryScreenCore
{
public:
    std::uint32_t normalizePersonalGroups() override
    {
        record(QStringLiteral("normalizePersonalGroups"));
        // Answers 0 whatever has been set up.
        return 0;
    }
    QList<records::IncomingPlaceholderDto> getIncomingPlaceholders() override
    {
        record(QStringLiteral("getIncomingPlaceholders"));
        return placeholders;
    }
    QList<records::TransferProgressDto> getTransferEvents() override
    {
        record(QStringLiteral("getTransferEvents"));
        // Each call takes the front batch. With transfers = {{a}, {b}}, the first call yields {a},
        // the second {b}, and every later call an empty list.
        return transfers.isEmpty() ? QList<records::TransferProgressDto>() : transfers.takeFirst();
    }
    QCoro::Task<> copyImageToClipboardFromUrl(QString url) override
    {
        record(QStringLiteral("copyImage:") + url);
        co_return;
    }
    QCoro::Task<> copyFileToClipboardFromUrl(QString url, QString fileName) override
    {
        record(QStringLiteral("copyFile:") + url + QLatin1Char(':') + fileName);
        co_return;
    }
    QCoro::Task<> openFileFromUrl(QString url, QString fileName) override
    {
        record(QStringLiteral("openFile:") + url + QLatin1Char(':') + fileName);
        co_return;
    }
    QString addClipboardItem(const QString &content, const QString &contentType, const QString &deviceId) override
    {
        record(QStringLiteral("add:") + content + QLatin1Char(':') + contentType + QLatin1Char(':') + deviceId);
        // A fixed id, whatever the content, so a test can look for "new-item" in what the screen
        // does next.
        return QStringLiteral("new-item");
    }
    std::optional<QByteArray> captureImageFromClipboard() override
    {
        record(QStringLiteral("captureImage"));
        return clipboardImage;
    }
    QCoro::Task<QString>
    uploadBinaryClipboardItem(QByteArray content, QString contentType, QString fileExtension, QString deviceId) override
    {
        // Only the byte count of content is logged. For example, 3 bytes of image/png with
        // extension png from dev is logged as "uploadBinary:3:image/png:png:dev".
        record(QStringLiteral("uploadBinary:%1:%2:%3:%4")
                   .arg(QString::number(content.size()), contentType, fileExtension, deviceId));
        co_return QStringLiteral("uploaded-item");
    }
    QCoro::Task<QList<QString>> uploadClipboardFiles(QString deviceId) override
    {
        record(QStringLiteral("uploadFiles:") + deviceId);
        co_return clipboardFiles;
    }

    QList<records::IncomingPlaceholderDto> placeholders;
    QList<QList<records::TransferProgressDto>> transfers; // one list per call, then nothing
    std::optional<QByteArray> clipboardImage;
    QList<QString> clipboardFiles;
    // While this is set, every recorded call throws a Failure carrying this text.
    std::optional<QString> failure;
    QStringList calls;

private:
    void record(const QString &call)
    {
        calls.append(call);
        // The call is appended before the throw, so calls also lists the operation that failed.
        if (failure)
            throw Failure(*failure);
    }
};

// The system clipboard's text in memory.
class FakeTextClipboard : public TextClipboard
{
public:
    std::optional<QString> text() override { return current; }
    void setText(const QString &text) override
    {
        current = text;
        // writes keeps repeats and the order of writes, while current holds only the last one.
        writes.append(text);
    }

    std::optional<QString> current;
    QStringList writes;
};

} // namespace tandril::testing
