/*
 * Reads and writes plain text on the system clipboard, not the selection. Missing or non-text
 * content reads as none, which is distinct from an empty string.
 */
#include "presentation/qt_text_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tandril {

std::optional<QString> QtTextClipboard::text()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void QtTextClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace tandril
