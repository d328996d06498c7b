/*
 * Shows one centred label stating whether start-up found the user signed in, and keeps that flag
 * for isAuthenticated.
 */
#include "presentation/plain_root.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tandril {

PlainRoot::PlainRoot(bool isAuthenticated, QWidget *parent) : QWidget(parent), m_isAuthenticated(isAuthenticated)
{
    auto *label = new QLabel(isAuthenticated ? QStringLiteral("Signed in") : QStringLiteral("Not signed in"), this);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

} // namespace tandril
