/*
 * Approximates a Gaussian blur with three successive box blurs, each run along rows and then along
 * columns. The pixels are copied into a flat premultiplied buffer first. boxesFor picks the three
 * odd box widths from sigma, and boxBlur averages each line with a sliding running sum. The result
 * keeps the source size and device pixel ratio.
 */
#include "presentation/theme/blur.h"

#include <QtMath>

#include <array>
#include <vector>

namespace tandril {

namespace {

// Box widths whose three passes together approximate a Gaussian of sigma.
std::array<int, 3> boxesFor(qreal sigma)
{
    // The ideal width for three passes is sqrt(12σ²/3 + 1); for σ=2 that is sqrt(17)≈4.12, giving
    // lower 4, which becomes 3, and upper 5.
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    // Widths must be odd so each box centres on a pixel with radius (width−1)/2.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // m is how many passes use the lower width so the total variance matches σ²; for σ=2,
    // m=round((48−27−36−9)/−16)=round(1.5)=2, giving {3,3,5}.
    const qreal m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
    return sizes;
}

// One running-sum box blur of radius r along rows (horizontal) or columns, on premultiplied ARGB pixels.
void boxBlur(std::vector<quint32> &pixels, int width, int height, int radius, bool horizontal)
{
    // A width-1 box is the identity; for σ=0.1 all three widths are 1, so no pass changes
    // anything.
    if (radius < 1)
        return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int step = horizontal ? 1 : width;
    // The line is copied first because the loop writes its outputs back in place; the running sum
    // must read unblurred values.
    std::vector<quint32> line(static_cast<size_t>(length));
    const qreal scale = 1.0 / (2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        const int base = horizontal ? l * width : l;
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = pixels[size_t(base + i * step)];
        std::array<qreal, 4> sum{};
        auto add = [&sum](quint32 px, qreal sign) {
            sum[0] += sign * qAlpha(px);
            sum[1] += sign * qRed(px);
            sum[2] += sign * qGreen(px);
            sum[3] += sign * qBlue(px);
        };
        // Indices are clamped, so near the edges the border pixel repeats instead of transparent
        // black being mixed in.
        auto at = [&](int i) { return line[size_t(qBound(0, i, length - 1))]; };
        for (int i = -radius; i <= radius; ++i)
            add(at(i), 1);
        // After writing position i, the window slides: pixel i+r+1 enters and pixel i−r leaves.
        // The +0.5 rounds each channel to the nearest integer.
        for (int i = 0; i < length; ++i) {
            pixels[size_t(base + i * step)] = qRgba(int(sum[1] * scale + 0.5),
                                                    int(sum[2] * scale + 0.5),
                                                    int(sum[3] * scale + 0.5),
                                                    int(sum[0] * scale + 0.5));
            add(at(i + radius + 1), 1);
            add(at(i - radius), -1);
        }
    }
}

} // namespace

QImage gaussianBlur(const QImage &image, qreal sigma)
{
    // Premultiplied pixels let colour and alpha be averaged together without colour bleeding out
    // of transparent areas.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    // An empty image or a non-positive sigma returns the converted copy, in premultiplied format,
    // with its pixels unchanged.
    if (width == 0 || height == 0 || sigma <= 0)
        return source;
    std::vector<quint32> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(source.constScanLine(y));
        std::copy(row, row + width, pixels.begin() + qsizetype(y) * width);
    }
    for (const int box : boxesFor(sigma)) {
        boxBlur(pixels, width, height, (box - 1) / 2, true);
        boxBlur(pixels, width, height, (box - 1) / 2, false);
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<quint32 *>(result.scanLine(y));
        std::copy(pixels.begin() + qsizetype(y) * width, pixels.begin() + qsizetype(y + 1) * width, row);
    }
    return result;
}

} // namespace tandril
