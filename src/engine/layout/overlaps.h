#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace tarnvel::engine {

// A box in millimetres: an object in its band, or a piece of a laid-out page.
struct OverlapBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Boxes of texts often overlap on purpose (a page number inside a centred title's box, a
// caption reaching into its value): only boxes that share at least this much both ways and
// half the width of the wider one are taken to print over each other, as a pasted copy does.
constexpr double OverlapMm = 1.5;

// Whether `a` and `b` print over each other by that rule.
bool printsOver(const OverlapBox& a, const OverlapBox& b);

// For every box, one earlier box in the list (a lower index) that it prints over, or none. The
// boxes are sorted into a grid of their widths and centres, so a box is compared only with boxes
// of about its width and place, each grid cell's boxes kept in order of their tops: about
// n log n for n boxes as templates and pages have them, a thousand copies of one box included,
// where comparing every pair takes n²/2 steps.
std::vector<std::optional<std::size_t>> boxesPrintedOver(std::span<const OverlapBox> boxes);

} // namespace tarnvel::engine
