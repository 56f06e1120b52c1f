/*
 * Corrects a dragged rectangle so that it lands on nearby lines or on the grid, treating x and y
 * separately. SnapTargets gathers the lines and has to be sorted after the last rectangle is
 * added, because the lookup is a binary search. snapAxis turns probe positions into one
 * correction, with a guide when a line caused it. snapMove hands these corrections back, while
 * snapResize applies them itself through resizeEdges.
 */
#include "designer/snapping.h"

#include <algorithm>
#include <cmath>

namespace tarnvel::designer {

void SnapTargets::addEdgesAndCentres(const Rect& r)
{
    xs.insert(xs.end(), { r.left(), r.centerX(), r.right() });
    ys.insert(ys.end(), { r.top(), r.centerY(), r.bottom() });
}

void SnapTargets::sort()
{
    for (auto* v : { &xs, &ys }) {
        std::sort(v->begin(), v->end());
        // std::unique compares neighbours alone, hence the sort first.
        v->erase(std::unique(v->begin(), v->end(), [](double a, double b) { return std::abs(a - b) < 1e-9; }),
            v->end());
    }
}

namespace {

// The target nearest to `value`, if any lies within `tolerance`; targets are sorted.
std::optional<double> nearestTarget(double value, const std::vector<double>& targets, double tolerance)
{
    auto it = std::lower_bound(targets.begin(), targets.end(), value);
    std::optional<double> best;
    // The nearest target is either the first one not below value or the one before it; end() marks
    // a side with none, so an empty list gives no result. For 14 among 10 and 20 with tolerance 5,
    // 10 wins at distance 4.
    for (auto c : { it, it == targets.begin() ? targets.end() : std::prev(it) }) {
        if (c == targets.end())
            continue;
        const double d = std::abs(*c - value);
        if (d <= tolerance && (!best || d < std::abs(*best - value)))
            best = *c;
    }
    return best;
}

} // namespace

AxisSnap snapAxis(const std::vector<double>& probes, const std::vector<double>& targets, const SnapOptions& options)
{
    AxisSnap snap;
    if (probes.empty())
        return snap;
    if (options.toObjects) {
        // Starts beyond the tolerance so that a hit can win; on a tie the 1e-9 margin keeps the
        // earlier probe.
        double bestDistance = options.toleranceMm + 1;
        for (double p : probes) {
            const std::optional<double> t = nearestTarget(p, targets, options.toleranceMm);
            if (t && std::abs(*t - p) < bestDistance - 1e-9) {
                bestDistance = std::abs(*t - p);
                snap.delta = *t - p;
                snap.guide = *t;
            }
        }
        if (snap.guide)
            return snap;
    }
    if (options.toGrid && options.gridMm > 0) {
        // With a 5 mm grid, 12.3 goes to 10, so delta is -2.3; guide stays empty.
        const double p = probes.front();
        snap.delta = std::round(p / options.gridMm) * options.gridMm - p;
    }
    return snap;
}

SnapResult snapMove(const Rect& moved, const SnapTargets& targets, const SnapOptions& options)
{
    SnapResult r;
    r.x = snapAxis({ moved.left(), moved.right(), moved.centerX() }, targets.xs, options);
    r.y = snapAxis({ moved.top(), moved.bottom(), moved.centerY() }, targets.ys, options);
    return r;
}

Rect resizeEdges(const Rect& start, int edges, double dx, double dy)
{
    double left = start.left();
    double right = start.right();
    double top = start.top();
    double bottom = start.bottom();
    if (edges & EdgeLeft)
        left = std::min(left + dx, right);
    if (edges & EdgeRight)
        right = std::max(right + dx, left);
    if (edges & EdgeTop)
        top = std::min(top + dy, bottom);
    if (edges & EdgeBottom)
        bottom = std::max(bottom + dy, top);
    return { left, top, right - left, bottom - top };
}

Rect snapResize(const Rect& resized, int edges, const SnapTargets& targets, const SnapOptions& options,
    SnapResult* result)
{
    SnapResult r;
    if (edges & (EdgeLeft | EdgeRight))
        r.x = snapAxis({ (edges & EdgeLeft) ? resized.left() : resized.right() }, targets.xs, options);
    if (edges & (EdgeTop | EdgeBottom))
        r.y = snapAxis({ (edges & EdgeTop) ? resized.top() : resized.bottom() }, targets.ys, options);
    if (result)
        *result = r;
    // Going through resizeEdges again keeps the snap from pushing an edge past the opposite one.
    return resizeEdges(resized, edges, r.x.delta, r.y.delta);
}

} // namespace tarnvel::designer
