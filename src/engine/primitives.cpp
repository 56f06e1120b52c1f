/*
 * Builds line and rectangle primitives and breaks the frame of a box into them. Both kinds share
 * one struct whose w and h change meaning with the kind: the end point of a line, but the size of
 * a rectangle.
 */
#include "engine/primitives.h"

namespace tarnvel::engine {

Primitive linePrimitive(double x1, double y1, double x2, double y2, double width, std::uint32_t color)
{
    Primitive p;
    p.kind = Primitive::Kind::Line;
    p.x = static_cast<float>(x1);
    p.y = static_cast<float>(y1);
    p.w = static_cast<float>(x2);
    p.h = static_cast<float>(y2);
    p.lineWidth = static_cast<float>(width);
    p.color = color;
    return p;
}

Primitive rectPrimitive(double x, double y, double w, double h, std::uint32_t fill, std::uint32_t stroke, double width)
{
    Primitive p;
    p.kind = Primitive::Kind::Rect;
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    p.w = static_cast<float>(w);
    p.h = static_cast<float>(h);
    p.fill = fill;
    p.color = stroke;
    p.lineWidth = static_cast<float>(width);
    return p;
}

void appendFrame(std::vector<Primitive>& out, const Frame& f, std::uint32_t color, double x, double y, double w, double h)
{
    if (!f.any() || !color)
        return;
    // A full frame is one outline with fill 0. Otherwise each drawn side adds its own line: a box
    // at (10, 20), 30 by 5, with just the right side set gives a line from (40, 20) to (40, 25).
    if (f.left && f.top && f.right && f.bottom) {
        out.push_back(rectPrimitive(x, y, w, h, 0, color, f.widthMm));
        return;
    }
    if (f.left)
        out.push_back(linePrimitive(x, y, x, y + h, f.widthMm, color));
    if (f.top)
        out.push_back(linePrimitive(x, y, x + w, y, f.widthMm, color));
    if (f.right)
        out.push_back(linePrimitive(x + w, y, x + w, y + h, f.widthMm, color));
    if (f.bottom)
        out.push_back(linePrimitive(x, y + h, x + w, y + h, f.widthMm, color));
}

} // namespace tarnvel::engine
