#pragma once

#include <functional>

class QWidget;

namespace tandril {

// Switches a window's look with a cross-fade: a picture of the old look lies over the window while the change
// is applied underneath, and fades out linearly over the duration.
void crossFade(QWidget *window, int durationMs, const std::function<void()> &change);

} // namespace tandril
