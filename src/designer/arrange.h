#pragma once

#include "designer/geometry.h"

#include <vector>

namespace tarnvel::designer {

enum class Alignment { Left, Right, Top, Bottom, HorizontalCentre, VerticalCentre };
enum class Axis { Horizontal, Vertical };

// Arrangement of a selection, in page millimetres. Each function returns the new rectangles in
// the order given; the first rectangle is the one the operator selected first (the reference).

// Edges line up with the selection's outermost edge (left: the leftmost left edge); centres
// with the reference's centre.
std::vector<Rect> align(const std::vector<Rect>& rects, Alignment alignment);

// Equal gaps between neighbours along the axis; the two outermost objects stay. Fewer than
// three objects stay where they are.
std::vector<Rect> distribute(const std::vector<Rect>& rects, Axis axis);

// The reference's width (horizontal) or height (vertical) for every object.
std::vector<Rect> sameSize(const std::vector<Rect>& rects, Axis axis);

} // namespace tarnvel::designer
