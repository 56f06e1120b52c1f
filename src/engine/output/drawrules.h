#pragma once

#include "engine/layout/pages.h"
#include "engine/output/drawops.h"

#include <algorithm>

namespace tarnvel::engine {

// How a prepared primitive is drawn, decided here once for every backend (the painter, the PDF
// writer and the raster of receipt and label printers) by DrawListBuilder alone: backends get
// the drawing operations it makes (drawops.h) and keep no rule of their own.

// Lines: never thinner than a twentieth of a millimetre (a printer drops thinner ones), with
// square caps, so that lines meeting at a corner close it.
constexpr float MinimumLineWidthMm = 0.05f;
inline double lineWidthMm(const Primitive& line)
{
    return std::max(MinimumLineWidthMm, line.lineWidth);
}
inline bool drawsLine(const Primitive& line)
{
    return (line.color >> 24) != 0;
}

// Rectangles: filled where the fill has a colour, framed with mitred corners where the stroke has
// a colour and a width.
constexpr LineJoin FrameJoin = LineJoin::Miter;
inline bool fillsRect(const Primitive& rect)
{
    return (rect.fill >> 24) != 0;
}
inline bool framesRect(const Primitive& rect)
{
    return (rect.color >> 24) != 0 && rect.lineWidth > 0;
}

// Images: a picture that keeps its aspect is scaled to fit its box and centred in it; otherwise
// it fills the box. In millimetres, from the picture's size in pixels.
struct BoxMm {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};
inline BoxMm imageBox(const Primitive& image, double pixelWidth, double pixelHeight)
{
    BoxMm box { image.x, image.y, image.w, image.h };
    if (!image.keepAspect || pixelWidth <= 0 || pixelHeight <= 0)
        return box;
    const double scale = std::min(image.w / pixelWidth, image.h / pixelHeight);
    box.w = pixelWidth * scale;
    box.h = pixelHeight * scale;
    box.x += (image.w - box.w) / 2;
    box.y += (image.h - box.h) / 2;
    return box;
}

// Text: an italic the face does not have is slanted by this much (x shifts by 0.3 of the height
// above the baseline); a bold it does not have is thickened by a stroke of the text's colour
// around every glyph, this share of the font's size (its em) wide, with round joins: each stem
// grows by a 24th of the em, as FreeType emboldens a face for the screen, so that a bold heading
// stands out on a 203 dpi receipt as it does in a PDF.
constexpr double SyntheticSlant = 0.3;
constexpr double SyntheticBoldStroke = 1.0 / 24;
constexpr LineJoin SyntheticBoldJoin = LineJoin::Round;

} // namespace tarnvel::engine
