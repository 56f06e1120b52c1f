#pragma once

#include "designer/geometry.h"

#include <optional>
#include <vector>

namespace tarnvel::designer {

// Lines an object may snap to, in page millimetres: vertical lines (x) and horizontal lines (y).
// Collected once when a drag starts.
struct SnapTargets {
    std::vector<double> xs;
    std::vector<double> ys;

    // Left, centre and right (top, centre and bottom) of each rectangle.
    void addEdgesAndCentres(const Rect& r);
    void sort();
};

struct SnapOptions {
    bool toObjects = true;   // edges and centres of other objects, band edges, margins
    bool toGrid = true;
    double gridMm = 1;
    double toleranceMm = 1;  // a few screen pixels, converted at the current zoom
};

// The correction along one axis and, where it came from another element, the line to show.
struct AxisSnap {
    double delta = 0;
    std::optional<double> guide;
};

struct SnapResult {
    AxisSnap x;
    AxisSnap y;
};

// Which edges of a rectangle a resize handle moves.
enum Edge : int { EdgeNone = 0, EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8 };

// Snaps one axis: the probe value (an edge or centre) nearest to a target within the tolerance
// wins; with no target in reach, the first probe is put on the grid. Probes are in order of
// preference (the leading edge first).
AxisSnap snapAxis(const std::vector<double>& probes, const std::vector<double>& targets, const SnapOptions& options);

// A moved rectangle: any of its edges or its centre may snap, on each axis independently.
SnapResult snapMove(const Rect& moved, const SnapTargets& targets, const SnapOptions& options);

// A resized rectangle: only the edges being dragged snap. Returns the snapped rectangle and the
// guides in `result`.
Rect snapResize(const Rect& resized, int edges, const SnapTargets& targets, const SnapOptions& options,
    SnapResult* result = nullptr);

// Moves the given edges of `start` by (dx, dy), keeping width and height from going negative
// (the dragged edge stops at the opposite one).
Rect resizeEdges(const Rect& start, int edges, double dx, double dy);

} // namespace tarnvel::designer
