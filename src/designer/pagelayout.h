#pragma once

#include "designer/geometry.h"
#include "engine/model/model.h"

#include <cstddef>
#include <vector>

namespace tarnvel::designer {

// Where the page and its bands stand on the canvas, in page millimetres. Bands are stacked in
// file order inside the printable area; a continuous (roll) page is as tall as its bands plus
// the margins, so it grows as bands grow. Pure: computed from the model on every structural
// change.
struct PageLayout {
    Rect paper;
    Rect printable;
    std::vector<Rect> bands; // in the report's band order

    // The band whose area holds page height `y` (a shared edge belongs to the lower band); -1
    // outside all bands.
    int bandAt(double y) const;
};

PageLayout layoutPage(const engine::Report& report);

// The paper's size as it lies (landscape swaps width and height).
void paperSize(const engine::PageSettings& page, double& width, double& height);

} // namespace tarnvel::designer
