#pragma once

class QWidget;

namespace tandril {

// Whether a widget has the focus because the keyboard moved it there (Tab, Shift+Tab). Custom-painted widgets
// draw their focus ring only then, so a click does not leave a ring behind.
bool hasKeyboardFocus(const QWidget *widget);

// Starts watching why widgets receive the focus; called once when the theme is first applied.
void trackFocusReasons();

} // namespace tandril
