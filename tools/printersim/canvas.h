#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace tarnvel::printersim {

// A 1-bit page in the making: dots outside it are dropped, so that coordinates from the wire
// cannot write outside the image. Index 1 of the colour table is black.
class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    bool isNull() const { return m_image.isNull(); }

    void clear();
    void setDot(int x, int y, bool black = true);
    void fill(int x, int y, int w, int h, bool black = true);
    void invert(int x, int y, int w, int h);
    // Eight dots of one byte at (x, y), most significant bit leftmost; `blackIsOne` false for
    // command sets in which a 0 bit prints.
    void putByte(int x, int y, std::uint8_t bits, bool blackIsOne = true);
    // A module matrix (true: black) with every module `scale` dots square (or `scale` wide and
    // `height` high for a one-row matrix).
    void putModules(
        int x, int y, const std::vector<std::vector<bool>>& modules, int scale, int height = 0);

    const QImage& image() const { return m_image; }

private:
    void span(int x, int y, int w, int h, int op); // op 0 set, 1 clear, 2 flip

    QImage m_image;
};

// An empty white 1-bit image of that size (Format_Mono, index 1 black).
QImage whitePage(int width, int height);

} // namespace tarnvel::printersim
