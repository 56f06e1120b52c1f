/*
 * Checks the designer's placement arithmetic on plain rectangles in millimetres, without opening a
 * window. Snapping tests go from one axis to whole moves and resizes, where a rectangle's edges
 * and centre are compared with targets taken from other objects. Arranging tests pass a list of
 * rectangles and expect the results at the same indices, and the page tests turn a report into
 * paper, printable area and stacked bands.
 */
#include "designer/arrange.h"
#include "designer/pagelayout.h"
#include "designer/snapping.h"

#include <gtest/gtest.h>

namespace tarnvel::designer {
namespace {

// Compares with a small tolerance because the expected values come from sums and divisions, such
// as 50/3, that binary floating point cannot hold exactly.
void expectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

TEST(Snapping, AxisPicksNearestTargetOverGridAndPrefersEarlierProbesOnTies)
{
    struct Case {
        const char* name;
        std::vector<double> probes;
        std::vector<double> targets;
        bool objects;
        bool grid;
        double delta;
        // Set only when an object target was hit; a grid snap moves the rectangle but leaves this
        // empty.
        std::optional<double> guide;
    };
    // Probes run first edge, last edge, centre. In the second case 10.8 is 0.8 from 10 but 30.1 is
    // only 0.1 from 30, so the right edge decides. In the tie both edges are 0.5 away, in opposite
    // directions, and the first probe wins with -0.5.
    const Case cases[] = {
        { "left edge onto a target", { 10.4, 30.4, 20.4 }, { 10, 50 }, true, true, -0.4, 10 },
        { "right edge nearer than left", { 10.8, 30.1, 20.45 }, { 10, 30 }, true, true, -0.1, 30 },
        { "centre onto a target", { 10.7, 30.7, 20.7 }, { 20.5 }, true, true, -0.2, 20.5 },
        { "out of reach: grid on the first probe", { 12.3, 32.3, 22.3 }, { 5, 40 }, true, true, -0.3, std::nullopt },
        { "object snapping off: grid only", { 10.4, 30.4, 20.4 }, { 10.5 }, false, true, -0.4, std::nullopt },
        { "both off: nothing", { 10.4 }, { 10.5 }, false, false, 0, std::nullopt },
        { "tie keeps the first probe", { 9.5, 30.5 }, { 9, 31 }, true, false, -0.5, 9 },
        { "no targets, no grid", { 3.3 }, {}, true, false, 0, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapOptions o;
        o.toObjects = c.objects;
        o.toGrid = c.grid;
        o.gridMm = 1;
        o.toleranceMm = 1;
        const AxisSnap s = snapAxis(c.probes, c.targets, o);
        EXPECT_NEAR(s.delta, c.delta, 1e-9);
        EXPECT_EQ(s.guide, c.guide);
    }
}

TEST(Snapping, MoveSnapsEachAxisOnItsOwnAndResizeOnlyTheDraggedEdges)
{
    SnapTargets t;
    t.addEdgesAndCentres({ 20, 40, 30, 10 }); // xs 20 35 50, ys 40 45 50
    t.sort();
    SnapOptions o;
    o.toGrid = false;
    o.toleranceMm = 1.5;
    // Right edge 49.2 -> 50 on x; nothing on y within reach.
    const SnapResult move = snapMove({ 29.2, 60, 20, 5 }, t, o);
    EXPECT_NEAR(move.x.delta, 0.8, 1e-9);
    EXPECT_EQ(move.x.guide, 50);
    // The probes 60, 62.5 and 65 are at least 10 from the nearest y target, and with the grid off
    // y must not move at all.
    EXPECT_EQ(move.y.delta, 0);
    EXPECT_FALSE(move.y.guide);

    // Dragging the right edge snaps it; the left edge (also near 20) stays put.
    SnapResult r;
    // The right edge at 34.6 goes to 35, so the width grows by 0.4 to 14.4. The left edge is 0.6
    // from 20, within tolerance, and would shift the object if undragged edges were probed too.
    expectRect(snapResize({ 20.6, 60, 14.0, 5 }, EdgeRight, t, o, &r), { 20.6, 60, 14.4, 5 });
    EXPECT_EQ(r.x.guide, 35);
    EXPECT_FALSE(r.y.guide);
    // Left goes from 20.6 to 20 and top from 44.2 to 45, while the right edge at 30.6 and the
    // bottom at 64.2 hold. Width therefore becomes 10.6 and height 19.2.
    expectRect(snapResize({ 20.6, 44.2, 10, 20 }, EdgeLeft | EdgeTop, t, o), { 20, 45, 10.6, 19.2 });
}

TEST(Snapping, ResizeStopsAtTheOppositeEdge)
{
    // The left edge would land at 40, past the right edge at 30, so it stops there with width 0
    // rather than turning negative.
    expectRect(resizeEdges({ 10, 10, 20, 5 }, EdgeLeft, 30, 0), { 30, 10, 0, 5 });
    expectRect(resizeEdges({ 10, 10, 20, 5 }, EdgeBottom, 0, -8), { 10, 10, 20, 0 });
    expectRect(resizeEdges({ 10, 10, 20, 5 }, EdgeRight | EdgeBottom, 5, 2), { 10, 10, 25, 7 });
}

TEST(Arrange, AlignToOutermostEdgesOrTheReferenceCentre)
{
    const std::vector<Rect> in { { 10, 20, 30, 5 }, { 4, 30, 10, 8 }, { 25, 12, 40, 4 } };
    struct Case {
        Alignment a;
        std::vector<Rect> out;
    };
    // Edge alignments use the extreme of the whole set: the rightmost edge is 25 + 40 = 65, so the
    // first object moves to 65 - 30 = 35. Centre alignments use the first object instead: its
    // centre at x 25 puts the 10 mm wide second one at 20.
    const Case cases[] = {
        { Alignment::Left, { { 4, 20, 30, 5 }, { 4, 30, 10, 8 }, { 4, 12, 40, 4 } } },
        { Alignment::Right, { { 35, 20, 30, 5 }, { 55, 30, 10, 8 }, { 25, 12, 40, 4 } } },
        { Alignment::Top, { { 10, 12, 30, 5 }, { 4, 12, 10, 8 }, { 25, 12, 40, 4 } } },
        { Alignment::Bottom, { { 10, 33, 30, 5 }, { 4, 30, 10, 8 }, { 25, 34, 40, 4 } } },
        { Alignment::HorizontalCentre, { { 10, 20, 30, 5 }, { 20, 30, 10, 8 }, { 5, 12, 40, 4 } } },
        { Alignment::VerticalCentre, { { 10, 20, 30, 5 }, { 4, 18.5, 10, 8 }, { 25, 20.5, 40, 4 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.a));
        const std::vector<Rect> out = align(in, c.a);
        ASSERT_EQ(out.size(), c.out.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            expectRect(out[i], c.out[i]);
    }
    // One object has nothing to align with.
    expectRect(align({ in[0] }, Alignment::Right).front(), in[0]);
}

TEST(Arrange, DistributeEvensGapsKeepingTheOutermostAndGivenOrder)
{
    // Given out of position order; widths 10, 20, 10, outer span 0..100 -> gap 30.
    const std::vector<Rect> in { { 80, 0, 20, 5 }, { 0, 1, 10, 5 }, { 20, 2, 10, 5 }, { 50, 3, 10, 5 } };
    const std::vector<Rect> h = distribute(in, Axis::Horizontal);
    // total widths 50, span 100, three gaps of 50/3.
    const double gap = 50.0 / 3;
    // Results keep the input order, so the leftmost object is still at index 1 and the rightmost
    // at index 0; both stay where they were.
    expectRect(h[1], { 0, 1, 10, 5 });
    expectRect(h[2], { 10 + gap, 2, 10, 5 });
    expectRect(h[3], { 20 + 2 * gap, 3, 10, 5 });
    expectRect(h[0], { 80, 0, 20, 5 });

    // Span 0 to 24 less 12 of height leaves 12 for two gaps, so the middle one starts at 4 + 6 =
    // 10.
    const std::vector<Rect> v = distribute({ { 0, 0, 5, 4 }, { 0, 5, 5, 4 }, { 0, 20, 5, 4 } }, Axis::Vertical);
    expectRect(v[1], { 0, 10, 5, 4 });
    // Two objects stay.
    const std::vector<Rect> two { { 0, 0, 5, 5 }, { 30, 0, 5, 5 } };
    EXPECT_EQ(distribute(two, Axis::Horizontal), two);
}

TEST(Arrange, SameSizeTakesTheReferenceSize)
{
    const std::vector<Rect> in { { 0, 0, 12, 3 }, { 5, 5, 30, 8 } };
    // The first rectangle is the reference. Only the size along the given axis is copied; position
    // and the other dimension stay.
    expectRect(sameSize(in, Axis::Horizontal)[1], { 5, 5, 12, 8 });
    expectRect(sameSize(in, Axis::Vertical)[1], { 5, 5, 30, 3 });
}

TEST(PageLayout, BandsStackInsideTheMarginsAndARollGrowsWithThem)
{
    engine::Report report;
    report.page.widthMm = 241;
    report.page.heightMm = 140;
    report.page.margins = { 5, 8, 6, 7 };
    engine::Band a;
    a.height = 20;
    engine::Band b;
    b.height = 6.5;
    report.bands = { a, b };
    PageLayout layout = layoutPage(report);
    expectRect(layout.paper, { 0, 0, 241, 140 });
    // Margins are given as left, top, right, bottom: 241 - 5 - 6 = 230 wide and 140 - 8 - 7 = 125
    // high.
    expectRect(layout.printable, { 5, 8, 230, 125 });
    expectRect(layout.bands[0], { 5, 8, 230, 20 });
    expectRect(layout.bands[1], { 5, 28, 230, 6.5 });
    EXPECT_EQ(layout.bandAt(27), 0);
    EXPECT_EQ(layout.bandAt(30), 1);
    // The second band ends at 34.5, so 40 is still on the printable area but in no band.
    EXPECT_EQ(layout.bandAt(40), -1);

    report.page.continuous = true;
    layout = layoutPage(report);
    // On continuous paper the height comes from the margins and bands, here 41.5, and the 140 set
    // on the page is ignored.
    EXPECT_NEAR(layout.paper.height, 8 + 26.5 + 7, 1e-9);
    report.bands[1].height = 50;
    EXPECT_NEAR(layoutPage(report).paper.height, 8 + 70 + 7, 1e-9);

    // Back to a fixed sheet first, or the height would still follow the bands. Landscape swaps the
    // two stored sizes, even though 241 by 140 is already wider than high.
    report.page.continuous = false;
    report.page.orientation = engine::Orientation::Landscape;
    expectRect(layoutPage(report).paper, { 0, 0, 140, 241 });
}

} // namespace
} // namespace tarnvel::designer
