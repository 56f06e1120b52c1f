#pragma once

#include "engine/layout/pages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnvel::engine {

class PageRenderer;

// A page at a printer's own dots, one bit a dot: rows top to bottom, MSB first, 1 = black.
struct MonoRaster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;

    int bytesPerRow() const { return (width + 7) / 8; }
    bool black(int x, int y) const
    {
        return (bits[static_cast<std::size_t>(y * bytesPerRow() + x / 8)] >> (7 - x % 8)) & 1;
    }
};

// Draws page `index` through `renderer` (made over `report`) onto a raster `widthDots` wide at
// `dotsPerMm`, the page centred on it to whole dots (an 80 mm roll on a 72 mm head loses 4 mm of
// margin on either side) and as tall as the page (a continuous page is as long as its content).
// Text, lines and frames are drawn without antialiasing and thresholded, so they stay as sharp as
// the dots allow; pictures alone are dithered (Floyd-Steinberg). The report's print offset
// applies.
// Where the page's left edge and top fall on the raster, in dots (whole dots across; the print
// offset may add fractions).
struct RasterOrigin {
    double x = 0;
    double y = 0;
};
RasterOrigin rasterOrigin(const PreparedReport& report, std::size_t index, double dotsPerMm, int widthDots);

MonoRaster rasterPage(PageRenderer& renderer, const PreparedReport& report, std::size_t index, double dotsPerMm,
    int widthDots);

} // namespace tarnvel::engine
