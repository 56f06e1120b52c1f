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

// The rectangle around all of them; an empty one for none.
Rect boundsOf(const std::vector<Rect>& rects);

// Several objects resized together: the box around them becomes `to`, and each object keeps
// its place and share in it (a box of no width or height keeps that side as it was).
std::vector<Rect> resizeTogether(const std::vector<Rect>& rects, const Rect& to);

} // namespace tarnvel::designer
