#pragma once

#include <algorithm>
#include <cmath>

namespace tarnvel::designer {

// A rectangle in millimetres. In pure geometry code it is always in page space (from the
// paper's top-left corner), so objects of different bands compare directly.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double left() const { return x; }
    double right() const { return x + width; }
    double top() const { return y; }
    double bottom() const { return y + height; }
    double centerX() const { return x + width / 2; }
    double centerY() const { return y + height / 2; }
    bool contains(double px, double py) const { return px >= x && px <= right() && py >= y && py <= bottom(); }
    bool intersects(const Rect& o) const
    {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
    Rect translated(double dx, double dy) const { return { x + dx, y + dy, width, height }; }
    bool operator==(const Rect&) const = default;
};

// The rectangle spanned by two corners, whatever their order.
inline Rect spanned(double x1, double y1, double x2, double y2)
{
    return { std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1) };
}

} // namespace tarnvel::designer
