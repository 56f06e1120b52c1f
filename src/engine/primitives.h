#pragma once

#include "engine/model.h"
#include "engine/pages.h"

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

} // namespace tarnvel::engine
