#pragma once

#include <QPushButton>

namespace tandril {

enum class ButtonKind
{
    text,     // borderless, primary text
    filled,   // primary fill
    danger,   // red fill: confirms a destructive action
    accent,   // coral fill
    outlined, // transparent with a thin border, primary text
};

// A push button styled by the theme's style sheet for its kind; its object name is its label, so tests and
// accessibility tools find it by what it says.
QPushButton *makeButton(const QString &label, ButtonKind kind, QWidget *parent = nullptr);

} // namespace tandril
