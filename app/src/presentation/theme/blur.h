#pragma once

#include <QImage>

namespace tandril {

// A Gaussian blur of the given sigma (in pixels), approximated by three box blurs in each direction.
QImage gaussianBlur(const QImage &image, qreal sigma);

} // namespace tandril
