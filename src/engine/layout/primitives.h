#pragma once

#include "engine/layout/pages.h"
#include "engine/model/model.h"

#include <cstdint>
#include <vector>

namespace tarnvel::engine {

// Drawing primitives in millimetres, as the layout places them and the designer pictures them.
// A line runs from (x1, y1) to (x2, y2); a rectangle with a zero stroke width has no outline.
Primitive linePrimitive(double x1, double y1, double x2, double y2, double width, std::uint32_t color);
Primitive rectPrimitive(double x, double y, double w, double h, std::uint32_t fill, std::uint32_t stroke, double width);

// The frame lines of a box at (x, y), w by h: one rectangle when all four sides are drawn.
// Nothing without a side or without a colour.
void appendFrame(std::vector<Primitive>& out, const Frame& frame, std::uint32_t color, double x, double y, double w, double h);

// A gradient is drawn as filled rectangles of one colour each, so that every backend draws it
// with the rules it has for rectangles: one strip per GradientStepMm of the box's length in the
// gradient's direction, at most MaxGradientSteps and at least one.
inline constexpr double GradientStepMm = 0.5;
inline constexpr int MaxGradientSteps = 256;

// The strips of a gradient box at (x, y), w by h, in order along the direction, leaving no gap:
// strip i starts at i / n of the box's length, the first at the box's start, and the last ends at
// its end. Each strip but the last ends where the next begins, or, when both colours are opaque,
// where the next ends, under it (see the .cpp). The first strip has `start`, the last `end`
// (0xAARRGGBB), those between a colour interpolated channel by channel. A colour of 0 (none)
// fades: it takes the other's colour, fully transparent. Nothing for an empty box or two colours
// of none.
void appendGradient(std::vector<Primitive>& out, double x, double y, double w, double h, std::uint32_t start,
    std::uint32_t end, GradientDirection direction);

} // namespace tarnvel::engine
