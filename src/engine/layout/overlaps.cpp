#include "engine/layout/overlaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

namespace tarnvel::engine {

namespace {

// Rounding room for the grid's bounds: the rule itself decides with exact arithmetic.
constexpr double Slack = 1e-6;
// Columns beyond this are taken as this one: boxes that far out (on no paper) share the edge
// columns instead of overflowing the column numbers.
constexpr double LastColumn = 4.0e18;

// Two boxes that print over each other are of about one width: each at least half the other,
// since they share half the wider one's width. So a box of width w in [2^k, 2^(k+1)) needs
// looking for only among boxes of classes k-1, k and k+1; and their centres are at most half
// the narrower width apart, less than 2^k. The grid holds each class in cells 2^k wide by the
// box's centre; a cell keeps its boxes by their tops, with the tallest one's height, so that
// only boxes whose top can be within reach down the page are looked at.
struct Cell {
    std::multimap<double, std::size_t> byTop;
    double tallest = 0;
};

struct CellKey {
    int widthClass = 0;
    std::int64_t column = 0;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const
    {
        return std::hash<std::int64_t>()(k.column * 131 + k.widthClass);
    }
};

bool usable(const OverlapBox& b)
{
    return b.width >= OverlapMm && b.height >= OverlapMm && std::isfinite(b.width) && std::isfinite(b.height)
        && std::isfinite(b.x + b.width / 2) && std::isfinite(b.y);
}

std::int64_t columnOf(double centre, double cellWidth)
{
    return static_cast<std::int64_t>(std::clamp(std::floor(centre / cellWidth), -LastColumn, LastColumn));
}

} // namespace

bool printsOver(const OverlapBox& a, const OverlapBox& b)
{
    const double across = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double down = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return across >= OverlapMm && down >= OverlapMm && across >= std::max(a.width, b.width) / 2;
}

std::vector<std::optional<std::size_t>> boxesPrintedOver(std::span<const OverlapBox> boxes)
{
    std::vector<std::optional<std::size_t>> over(boxes.size());
    std::unordered_map<CellKey, Cell, CellKeyHash> grid;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const OverlapBox& b = boxes[i];
        // A box narrower or lower than the shared part the rule asks for prints over nothing.
        if (!usable(b))
            continue;
        const int widthClass = std::ilogb(b.width);
        const double centre = b.x + b.width / 2;
        const double reach = std::ldexp(1.0, widthClass) + Slack;
        for (int c = widthClass - 1; c <= widthClass + 1 && !over[i]; ++c) {
            const double cellWidth = std::ldexp(1.0, c);
            const std::int64_t first = columnOf(centre - reach, cellWidth);
            const std::int64_t last = columnOf(centre + reach, cellWidth);
            for (std::int64_t column = first; column <= last && !over[i]; ++column) {
                const auto found = grid.find(CellKey { c, column });
                if (found == grid.end())
                    continue;
                const Cell& cell = found->second;
                // An earlier box's top lies at most its height above b's top less the shared
                // part, and at most b's bottom less the shared part below.
                auto it = cell.byTop.lower_bound(b.y + OverlapMm - cell.tallest - Slack);
                const auto end = cell.byTop.upper_bound(b.y + b.height - OverlapMm + Slack);
                for (; it != end; ++it) {
                    if (printsOver(boxes[it->second], b)) {
                        over[i] = it->second;
                        break;
                    }
                }
            }
        }
        Cell& own = grid[CellKey { widthClass, columnOf(centre, std::ldexp(1.0, widthClass)) }];
        own.byTop.emplace(b.y, i);
        own.tallest = std::max(own.tallest, b.height);
    }
    return over;
}

} // namespace tarnvel::engine
