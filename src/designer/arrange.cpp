/*
 * Computes new places and sizes for a group of rectangles by plain arithmetic, without touching
 * the document or keeping any state between calls. The functions work on copies and measure from
 * the untouched input, so a rectangle that has already been changed never influences the next one.
 * Groups too small to arrange come back as they were. resizeTogether builds on boundsOf, which
 * gives it the box that the group is scaled from.
 */
#include "designer/arrange.h"

#include <algorithm>
#include <numeric>

namespace tarnvel::designer {

std::vector<Rect> align(const std::vector<Rect>& rects, Alignment alignment)
{
    std::vector<Rect> out = rects;
    if (rects.size() < 2)
        return out;
    // Scans the input and not `out`, so the edge found is the same for every rectangle in the loop
    // below.
    const auto extreme = [&](auto edge, bool lowest) {
        double v = edge(rects.front());
        for (const Rect& r : rects)
            v = lowest ? std::min(v, edge(r)) : std::max(v, edge(r));
        return v;
    };
    const Rect& ref = rects.front();
    for (Rect& r : out) {
        switch (alignment) {
        case Alignment::Left:
            r.x = extreme([](const Rect& q) { return q.left(); }, true);
            break;
        case Alignment::Right:
            // Right edges meet by placing the left edge one width before the outermost right edge;
            // the size never changes.
            r.x = extreme([](const Rect& q) { return q.right(); }, false) - r.width;
            break;
        case Alignment::Top:
            r.y = extreme([](const Rect& q) { return q.top(); }, true);
            break;
        case Alignment::Bottom:
            r.y = extreme([](const Rect& q) { return q.bottom(); }, false) - r.height;
            break;
        case Alignment::HorizontalCentre:
            r.x = ref.centerX() - r.width / 2;
            break;
        case Alignment::VerticalCentre:
            r.y = ref.centerY() - r.height / 2;
            break;
        }
    }
    return out;
}

std::vector<Rect> distribute(const std::vector<Rect>& rects, Axis axis)
{
    std::vector<Rect> out = rects;
    if (rects.size() < 3)
        return out;
    const bool h = axis == Axis::Horizontal;
    const auto start = [h](const Rect& r) { return h ? r.x : r.y; };
    const auto extent = [h](const Rect& r) { return h ? r.width : r.height; };
    // Sorts indices instead of rectangles, so the results can be written back at the callers'
    // positions. The sort is stable: rectangles with equal starts keep their given order.
    std::vector<std::size_t> order(rects.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return start(rects[a]) < start(rects[b]); });
    const Rect& first = rects[order.front()];
    const Rect& last = rects[order.back()];
    double total = 0;
    for (const Rect& r : rects)
        total += extent(r);
    const double span = start(last) + extent(last) - start(first);
    // Example: widths of 10 at 0, 15 and 50 give a span of 60, a total of 30 and a gap of 15, so
    // the starts become 0, 25 and 50. The gap turns negative, an even overlap, when the objects
    // are together longer than the span.
    const double gap = (span - total) / static_cast<double>(rects.size() - 1);
    double pos = start(first);
    for (std::size_t i : order) {
        Rect& r = out[i];
        (h ? r.x : r.y) = pos;
        pos += extent(r) + gap;
    }
    return out;
}

std::vector<Rect> sameSize(const std::vector<Rect>& rects, Axis axis)
{
    std::vector<Rect> out = rects;
    if (rects.empty())
        return out;
    // Position stays, so each object grows or shrinks from its top left corner.
    for (Rect& r : out)
        (axis == Axis::Horizontal ? r.width : r.height) = axis == Axis::Horizontal ? rects.front().width : rects.front().height;
    return out;
}

Rect boundsOf(const std::vector<Rect>& rects)
{
    if (rects.empty())
        return {};
    // Starts from the first rectangle, not from zero, or a group away from the origin would get a
    // box reaching back to it.
    double left = rects.front().left();
    double top = rects.front().top();
    double right = rects.front().right();
    double bottom = rects.front().bottom();
    for (const Rect& r : rects) {
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        right = std::max(right, r.right());
        bottom = std::max(bottom, r.bottom());
    }
    return { left, top, right - left, bottom - top };
}

std::vector<Rect> resizeTogether(const std::vector<Rect>& rects, const Rect& to)
{
    const Rect from = boundsOf(rects);
    // Example: a box 100 wide taken to 50 gives 0.5, so an object 40 from the box's left and 20
    // wide ends up 20 from it and 10 wide. The threshold keeps a flat box from being divided by
    // zero.
    const double sx = from.width > 1e-9 ? to.width / from.width : 1;
    const double sy = from.height > 1e-9 ? to.height / from.height : 1;
    std::vector<Rect> out;
    for (const Rect& r : rects)
        out.push_back({ to.x + (r.x - from.x) * sx, to.y + (r.y - from.y) * sy, r.width * sx, r.height * sy });
    return out;
}

} // namespace tarnvel::designer
