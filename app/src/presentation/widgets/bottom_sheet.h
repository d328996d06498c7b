#pragma once

#include "presentation/widgets/modal_overlay.h"

class QVBoxLayout;

namespace tandril {

// A modal sheet rising from the bottom edge, with a drag handle and an optional title over its content.
class BottomSheet : public ModalOverlay
{
    Q_OBJECT
public:
    explicit BottomSheet(QWidget *context, const QString &title = {}, bool dismissible = true);

    QVBoxLayout *content() const { return m_content; }

private:
    QVBoxLayout *m_content;
};

} // namespace tandril
