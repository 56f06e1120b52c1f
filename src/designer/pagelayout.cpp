/*
 * Derives the page's rectangles from the report's settings and band heights; one running sum sets
 * each band's top and then the height of a continuous page, so the bands are laid out before the
 * paper.
 */
#include "designer/pagelayout.h"

#include <algorithm>

namespace tarnvel::designer {

void paperSize(const engine::PageSettings& page, double& width, double& height)
{
    width = page.widthMm;
    height = page.heightMm;
    if (page.orientation == engine::Orientation::Landscape)
        std::swap(width, height);
}

// With bands at 10 to 30 and 30 to 60, y = 30 gives band 1 and so does 60. A band of height 0 is
// hit only if it is the last.
int PageLayout::bandAt(double y) const
{
    // A band's lower edge belongs to the band below it; the last band keeps its own.
    for (std::size_t i = 0; i < bands.size(); ++i)
        if (y >= bands[i].top() && (y < bands[i].bottom() || (i + 1 == bands.size() && y <= bands[i].bottom())))
            return static_cast<int>(i);
    return -1;
}

PageLayout layoutPage(const engine::Report& report)
{
    const engine::PageSettings& page = report.page;
    PageLayout layout;
    double width = 0;
    double height = 0;
    paperSize(page, width, height);
    const engine::Margins& m = page.margins;
    const double innerWidth = std::max(1.0, width - m.left - m.right);
    double y = m.top;
    for (const engine::Band& band : report.bands) {
        const double h = std::max(0.0, band.height);
        layout.bands.push_back({ m.left, y, innerWidth, h });
        y += h;
    }
    // A top margin of 10, bands of 20 and 30 and a bottom margin of 10 give a height of 70,
    // whatever the settings say.
    if (page.continuous)
        height = y + m.bottom;
    layout.paper = { 0, 0, width, height };
    layout.printable = { m.left, m.top, innerWidth, std::max(0.0, height - m.top - m.bottom) };
    return layout;
}

} // namespace tarnvel::designer
