#include "engine/layout/primitives.h"

#include <algorithm>
#include <cmath>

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

namespace {

std::uint32_t mixColor(std::uint32_t from, std::uint32_t to, int step, int steps)
{
    if (steps <= 1)
        return from;
    std::uint32_t mixed = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((from >> shift) & 0xFF);
        const int b = static_cast<int>((to >> shift) & 0xFF);
        // Rounded to the nearest; the ends come out exactly.
        const int c = a + ((b - a) * 2 * step + (b >= a ? steps - 1 : -(steps - 1))) / (2 * (steps - 1));
        mixed |= static_cast<std::uint32_t>(c) << shift;
    }
    return mixed;
}

} // namespace

void appendGradient(std::vector<Primitive>& out, double x, double y, double w, double h, std::uint32_t start,
    std::uint32_t end, GradientDirection direction)
{
    if (!(w > 0) || !(h > 0) || (!start && !end))
        return;
    if (!start)
        start = end & 0x00FFFFFF;
    if (!end)
        end = start & 0x00FFFFFF;
    const bool across = direction == GradientDirection::Horizontal;
    const double length = across ? w : h;
    const int steps = static_cast<int>(std::clamp(std::ceil(length / GradientStepMm - 1e-9), 1.0, double(MaxGradientSteps)));
    // Each edge is worked out from the box alone, so a strip starts exactly where the one before
    // ends and rounding does not add up along the box.
    const auto edge = [&](int k) { return k >= steps ? length : length * k / steps; };
    // Antialiased outputs (PDF viewers, the preview) blend each strip's edge with what is below
    // it, which leaves a light seam where two strips meet off the pixel grid. Opaque strips
    // therefore reach on under the next one, which paints over the overlap; translucent ones
    // would show it darker, so they only meet.
    const bool opaque = (start >> 24) == 0xFF && (end >> 24) == 0xFF;
    for (int i = 0; i < steps; ++i) {
        const double from = edge(i);
        const double to = edge(opaque ? i + 2 : i + 1);
        const std::uint32_t color = mixColor(start, end, i, steps);
        if (across)
            out.push_back(rectPrimitive(x + from, y, to - from, h, color, 0, 0));
        else
            out.push_back(rectPrimitive(x, y + from, w, to - from, color, 0, 0));
    }
}

void appendFrame(std::vector<Primitive>& out, const Frame& f, std::uint32_t color, double x, double y, double w, double h)
{
    if (!f.any() || !color)
        return;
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
