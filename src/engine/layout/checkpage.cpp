/*
 * Lays a template out as boxes on one sample page, going by designed heights without evaluating
 * any data. samplePage runs a cursor down from the top margin, records each band that fits, then
 * turns the objects of those bands into page boxes through objectBox, so objects of a band left
 * out get no box. boxesOverlap compares two such boxes. The result points into the given Report,
 * which must outlive it.
 */
#include "engine/layout/checkpage.h"

#include <algorithm>
#include <cmath>

namespace tarnvel::engine {

bool boxesOverlap(const PageBox& a, const PageBox& b, double minimum)
{
    // Negative where the boxes lie apart: 0 to 10 against 8 to 20 shares 2, against 12 to 20 gives
    // -2.
    const double across = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double down = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return across >= minimum && down >= minimum;
}

namespace {

PageBox objectBox(const ReportObject& o, const PageBox& band)
{
    // Lines may run right to left or upwards.
    const double x = std::min(o.x, o.x + o.width);
    const double y = std::min(o.y, o.y + o.height);
    // A width of -30 at x 50 becomes a left edge of 20 and a width of 30.
    return { band.x + x, band.y + y, std::abs(o.width), std::abs(o.height) };
}

} // namespace

SamplePage samplePage(const Report& report)
{
    SamplePage out;
    const PageSettings& page = report.page;
    const bool landscape = page.orientation == Orientation::Landscape;
    const double paperHeight = landscape ? page.widthMm : page.heightMm;
    const double paperWidth = landscape ? page.heightMm : page.widthMm;
    const double left = page.margins.left;
    const double bottom = paperHeight - page.margins.bottom;
    const int columns = std::max(1, page.columns);
    // With paper 210 wide, margins of 10 and three columns 5 apart, each column is (210 - 20 - 10)
    // / 3 = 60.
    const double columnWidth = (paperWidth - page.margins.left - page.margins.right - page.columnGapMm * (columns - 1)) / columns;

    const Band* header = nullptr;
    const Band* footer = nullptr;
    for (const Band& b : report.bands) {
        if (b.kind == BandKind::PageHeader && !header)
            header = &b;
        if (b.kind == BandKind::PageFooter && !footer)
            footer = &b;
    }
    if (header && !header->printOnFirstPage)
        header = nullptr;
    if (footer && !footer->printOnFirstPage)
        footer = nullptr;
    const double footerHeight = footer ? std::max(0.0, footer->height) : 0;

    double y = page.margins.top;
    const auto put = [&](const Band& b, int printing, double x, double top) {
        out.bands.push_back({ &b, printing, { x, top, columns > 1 && b.kind == BandKind::MasterData ? columnWidth : paperWidth - left - page.margins.right, std::max(0.0, b.height) } });
    };
    if (header) {
        put(*header, 0, left, y);
        y += std::max(0.0, header->height);
    }
    for (const Band& b : report.bands) {
        if (b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter)
            continue;
        const double h = std::max(0.0, b.height);
        const int printings = b.kind == BandKind::MasterData && !b.dataset.empty() ? 2 : 1;
        if (b.kind == BandKind::MasterData && columns > 1) {
            // Records fill a row across first.
            if (!page.continuous && y + h > bottom - footerHeight + 1e-6)
                break;
            for (int i = 0; i < std::min(printings, columns); ++i)
                put(b, i, left + i * (columnWidth + page.columnGapMm), y);
            y += h;
            continue;
        }
        // Carries the end of the page out of the inner loop: the first record may stand while the
        // second no longer fits, and no later band is tried, even a shorter one.
        bool full = false;
        for (int i = 0; i < printings; ++i) {
            if (!page.continuous && y + h > bottom - footerHeight + 1e-6) {
                full = true;
                break;
            }
            put(b, i, left, y);
            y += h;
        }
        if (full)
            break;
    }
    if (footer)
        put(*footer, 0, left, page.continuous ? y : bottom - footerHeight);

    // Runs once the band list is complete, as each object stores its band's index in it.
    for (std::size_t i = 0; i < out.bands.size(); ++i)
        for (const ReportObject& o : out.bands[i].band->objects)
            out.objects.push_back({ &o, static_cast<int>(i), objectBox(o, out.bands[i].box) });
    return out;
}

} // namespace tarnvel::engine
