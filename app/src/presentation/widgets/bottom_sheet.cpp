/*
 * Builds a modal sheet that rises from the bottom of the window. The constructor fills the
 * overlay's panel with one column: a painted drag handle, then an optional title label, then a
 * nested content layout that callers fill through content().
 */
#include "presentation/widgets/bottom_sheet.h"

#include "presentation/theme/app_theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tandril {

namespace {

class DragHandle : public QWidget
{
public:
    explicit DragHandle(QWidget *parent) : QWidget(parent) { setFixedHeight(20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(AppTheme::current().muted, 0.5));
        // The handle is a 32×4 bar centred across the width, 8 pixels down its 20-pixel strip,
        // drawn in the theme's muted colour at half opacity.
        painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 8, 32, 4), 2, 2);
    }
};

} // namespace

BottomSheet::BottomSheet(QWidget *context, const QString &title, bool dismissible)
    : ModalOverlay(context, dismissible, Placement::bottom)
{
    // An untitled sheet is named "bottomSheet", so it still has an object name to be found by.
    setObjectName(title.isEmpty() ? QStringLiteral("bottomSheet") : title);
    auto *column = new QVBoxLayout(panel());
    column->setContentsMargins(24, 4, 24, 24);
    column->setSpacing(12);
    column->addWidget(new DragHandle(panel()));
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, panel());
        heading->setProperty("role", QStringLiteral("dialogTitle"));
        column->addWidget(heading);
    }
    m_content = new QVBoxLayout;
    m_content->setSpacing(8);
    // Stretch 1 gives the content layout any height the panel has beyond the handle and the title.
    column->addLayout(m_content, 1);
}

} // namespace tandril
