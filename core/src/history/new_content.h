#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tandril::core {

// Content about to become a history item, as captured or handed to addClipboardItem.
struct NewContent
{
    QString contentType;             // TEXT, URL, HTML, RICH_TEXT, IMAGE or FILE_REFERENCE
    QByteArray content;              // UTF-8 for text types, the bytes for images and files
    QString previewText;             // the text shown; empty for binary content not uploaded yet
    std::optional<QString> fileName; // FILE_REFERENCE only
    std::optional<QString> sourceApp;
};

// Builds text content: a lone http(s) link becomes URL, anything else TEXT.
NewContent textContent(const QString &text);

// Content types the history knows, upper case.
bool isKnownContentType(const QString &type);
bool isTextContentType(const QString &type);

// Lower-case hex SHA-256 of the content.
QString contentHash(const QByteArray &content);

} // namespace tandril::core
