/*
 * Draws on a 1-bit image in which a set bit is black and a byte's highest bit is its leftmost dot.
 * Rectangles go through span(), which clips them once and passes row parts to applySpan(); single
 * dots go through setDot(), which does its own clipping. The drawing code sets bits and never
 * colours, so it depends on the colour table that whitePage() gives the image.
 */
#include "tools/printersim/canvas.h"

#include <algorithm>

namespace tarnvel::printersim {

QImage whitePage(int width, int height)
{
    // A size of zero or less becomes one dot, since QImage would otherwise be null and have no
    // lines to draw on.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_Mono);
    image.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    image.fill(0);
    return image;
}

Canvas::Canvas(int width, int height)
    : m_image(whitePage(width, height))
{
}

void Canvas::clear()
{
    m_image.fill(0);
}

void Canvas::setDot(int x, int y, bool black)
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return;
    uchar* line = m_image.scanLine(y);
    const uchar mask = static_cast<uchar>(0x80 >> (x & 7));
    if (black)
        line[x >> 3] |= mask;
    else
        line[x >> 3] &= static_cast<uchar>(~mask);
}

namespace {

    // Sets, clears or flips the dots x0 .. x1 - 1 of one 1-bit line, a byte at a time.
    enum class SpanOp { Set, Clear, Flip };

    void applySpan(uchar* line, int x0, int x1, SpanOp op)
    {
        while (x0 < x1) {
            const int byte = x0 >> 3;
            const int first = x0 & 7;
            const int last = std::min(8, first + (x1 - x0));
            // Keeps dots first to last - 1 of this byte: for x0 = 3 and x1 = 6, 0x1F & 0x3FC gives
            // 0x1C, which is dots 3, 4 and 5.
            const uchar mask = static_cast<uchar>((0xFF >> first) & (0xFF << (8 - last)));
            switch (op) {
            case SpanOp::Set:
                line[byte] |= mask;
                break;
            case SpanOp::Clear:
                line[byte] &= static_cast<uchar>(~mask);
                break;
            case SpanOp::Flip:
                line[byte] ^= mask;
                break;
            }
            x0 += last - first;
        }
    }

} // namespace

void Canvas::fill(int x, int y, int w, int h, bool black)
{
    span(x, y, w, h, black ? 0 : 1);
}

void Canvas::invert(int x, int y, int w, int h)
{
    span(x, y, w, h, 2);
}

void Canvas::span(int x, int y, int w, int h, int op)
{
    if (w <= 0 || h <= 0)
        return;
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    // The sum is widened so that a large x + w cannot overflow int; a rectangle wholly outside
    // leaves an empty range.
    const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(x) + w, width()));
    const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(y) + h, height()));
    for (int row = y0; row < y1; ++row)
        applySpan(m_image.scanLine(row), x0, x1, static_cast<SpanOp>(op));
}

void Canvas::putByte(int x, int y, std::uint8_t bits, bool blackIsOne)
{
    if (y < 0 || y >= height() || x >= width() || x + 8 <= 0)
        return;
    const std::uint8_t black = blackIsOne ? bits : static_cast<std::uint8_t>(~bits);
    if (x >= 0 && (x & 7) == 0 && x + 8 <= width()) {
        m_image.scanLine(y)[x >> 3] = black; // the common case: a whole byte in place
        return;
    }
    // An unaligned or partly visible byte goes dot by dot, writing white dots as well as black, as
    // the whole-byte path does.
    for (int bit = 0; bit < 8; ++bit)
        setDot(x + bit, y, (black & (0x80 >> bit)) != 0);
}

void Canvas::putModules(
    int x, int y, const std::vector<std::vector<bool>>& modules, int scale, int height)
{
    if (scale <= 0)
        return;
    // Only a one-row matrix with a height becomes bars; otherwise modules are square. White
    // modules leave the canvas untouched.
    const bool bars = modules.size() == 1 && height > 0;
    for (std::size_t row = 0; row < modules.size(); ++row) {
        const int top = y + static_cast<int>(row) * scale;
        const int rowHeight = bars ? height : scale;
        for (std::size_t col = 0; col < modules[row].size(); ++col)
            if (modules[row][col])
                fill(x + static_cast<int>(col) * scale, top, scale, rowHeight);
    }
}

} // namespace tarnvel::printersim
