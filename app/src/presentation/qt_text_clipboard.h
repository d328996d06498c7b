#pragma once

#include "application/history/history_screen_core.h"

namespace tandril {

// The system clipboard's plain text through the GUI application's clipboard.
class QtTextClipboard : public TextClipboard
{
public:
    std::optional<QString> text() override;
    void setText(const QString &text) override;
};

} // namespace tandril
