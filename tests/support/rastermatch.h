#pragma once

#include <QImage>
#include <algorithm>
#include <vector>

// How well two 1-bit renderings of the same page agree: each cropped to its black content,
// then laid over each other at the offset (within `search` dots either way) where most pixels
// agree. For a printer's decoded page against the same document rendered from its PDF. Two
// rasterisers (the printer raster's and the PDF viewer's) place a glyph's edge up to a dot
// apart, which on small text is several per cent of the pixels; `withinOneDot` forgives that
// and nothing more: a page drawn half a per cent too small or too large already falls below 96 %.
namespace tarnvel::testing {

struct RasterMatch {
    double agreement = 0; // equal pixels / pixels of the compared area
    // pixels equal, or whose value the other image has within one dot both ways / the area
    double withinOneDot = 0;
    double inkRatio = 0; // black pixels of `a` / black pixels of `b`
    int dx = 0, dy = 0; // where b's content lies relative to a's
    int width = 0, height = 0; // the compared area
};

namespace detail {

    struct Bits {
        int width = 0, height = 0;
        std::vector<unsigned char> dots; // 1 black
        long long ink = 0;
        bool at(int x, int y) const
        {
            return x >= 0 && y >= 0 && x < width && y < height
                && dots[static_cast<std::size_t>(y) * width + x];
        }
    };

    // The image's black content, cropped to its bounding box.
    inline Bits content(const QImage& image)
    {
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        int left = gray.width(), top = gray.height(), right = -1, bottom = -1;
        for (int y = 0; y < gray.height(); ++y) {
            const uchar* line = gray.constScanLine(y);
            for (int x = 0; x < gray.width(); ++x)
                if (line[x] < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        }
        Bits bits;
        if (right < 0)
            return bits;
        bits.width = right - left + 1;
        bits.height = bottom - top + 1;
        bits.dots.resize(static_cast<std::size_t>(bits.width) * bits.height);
        for (int y = 0; y < bits.height; ++y) {
            const uchar* line = gray.constScanLine(top + y);
            for (int x = 0; x < bits.width; ++x) {
                const bool black = line[left + x] < 128;
                bits.dots[static_cast<std::size_t>(y) * bits.width + x] = black;
                bits.ink += black;
            }
        }
        return bits;
    }

} // namespace detail

inline RasterMatch matchRasters(const QImage& a, const QImage& b, int search = 4)
{
    const detail::Bits ca = detail::content(a);
    const detail::Bits cb = detail::content(b);
    RasterMatch best;
    if (ca.ink == 0 || cb.ink == 0)
        return best;
    best.inkRatio = static_cast<double>(ca.ink) / static_cast<double>(cb.ink);
    for (int dy = -search; dy <= search; ++dy)
        for (int dx = -search; dx <= search; ++dx) {
            const int x0 = std::min(0, dx), y0 = std::min(0, dy);
            const int x1 = std::max(ca.width, cb.width + dx),
                      y1 = std::max(ca.height, cb.height + dy);
            long long equal = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    equal += ca.at(x, y) == cb.at(x - dx, y - dy);
            const double agreement
                = static_cast<double>(equal) / (static_cast<double>(x1 - x0) * (y1 - y0));
            if (agreement > best.agreement) {
                best.agreement = agreement;
                best.dx = dx;
                best.dy = dy;
                best.width = x1 - x0;
                best.height = y1 - y0;
            }
        }
    if (best.width == 0)
        return best;
    // The other value one dot away on both sides: an edge placed a dot apart.
    const auto near = [](const detail::Bits& bits, int x, int y, bool value) {
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                if (bits.at(x + i, y + j) == value)
                    return true;
        return false;
    };
    const int x0 = std::min(0, best.dx), y0 = std::min(0, best.dy);
    long long close = 0;
    for (int y = y0; y < y0 + best.height; ++y)
        for (int x = x0; x < x0 + best.width; ++x) {
            const bool pa = ca.at(x, y);
            const bool pb = cb.at(x - best.dx, y - best.dy);
            close += pa == pb || (near(cb, x - best.dx, y - best.dy, pa) && near(ca, x, y, pb));
        }
    best.withinOneDot
        = static_cast<double>(close) / (static_cast<double>(best.width) * best.height);
    return best;
}

} // namespace tarnvel::testing
