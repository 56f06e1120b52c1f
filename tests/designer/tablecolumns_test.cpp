#include "designer/tablecolumns.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnvel::designer {
namespace {

using engine::ElementId;

// Three abutting columns 货号 | 数量 | 金额 with headings 1..3 over cells 11..13, and a table
// with 2 mm gaps (headings 21, 22 over cells 31, 32).
std::vector<TableCell> abutting()
{
    return { { 1, 0, 30, true }, { 2, 30, 20, true }, { 3, 50, 25, true }, { 11, 0, 30, false },
        { 12, 30, 20, false }, { 13, 50, 25, false } };
}

std::vector<TableCell> gapped()
{
    return { { 21, 10, 20, true }, { 22, 32, 20, true }, { 31, 10, 20, false }, { 32, 32, 20, false } };
}

std::vector<CellPlacement> sorted(std::vector<CellPlacement> p)
{
    std::sort(p.begin(), p.end(), [](const CellPlacement& a, const CellPlacement& b) { return a.id < b.id; });
    return p;
}

TEST(TableColumns, FindsColumnsFromCellsAboveEachOtherAndLeavesSpanningObjectsOut)
{
    struct Case {
        const char* what;
        std::vector<TableCell> cells;
        std::vector<std::vector<ElementId>> columns; // members, left to right
    };
    const std::vector<Case> cases {
        { "abutting columns", abutting(), { { 1, 11 }, { 2, 12 }, { 3, 13 } } },
        { "a heading a little wider than its cell", { { 1, 0, 32, true }, { 11, 1, 30, false } }, { { 1, 11 } } },
        { "two rows of cells in one column", { { 11, 0, 20, false }, { 12, 0, 20, false }, { 13, 20, 10, false } },
            { { 11, 12 }, { 13 } } },
        { "a title over two columns belongs to neither", { { 1, 0, 40, true }, { 11, 0, 20, false }, { 12, 20, 20, false } },
            { { 11 }, { 12 } } },
        { "a heading without a cell is a column", { { 1, 60, 20, true }, { 11, 0, 20, false } }, { { 11 }, { 1 } } },
        { "listed right to left", { { 12, 40, 20, false }, { 11, 0, 20, false } }, { { 11 }, { 12 } } },
        { "an object of no width is left out", { { 11, 0, 0, false } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TableColumns table(c.cells);
        ASSERT_EQ(table.count(), static_cast<int>(c.columns.size()));
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            std::vector<ElementId> members = table.columns()[i].members();
            std::sort(members.begin(), members.end());
            EXPECT_EQ(members, c.columns[i]);
        }
    }
}

TEST(TableColumns, EditsMoveTheOtherColumnsAsideOrCloseTheGap)
{
    const TableColumns a(abutting());
    const TableColumns g(gapped());
    struct Case {
        const char* what;
        std::vector<CellPlacement> got;
        std::vector<CellPlacement> want;
    };
    const std::vector<Case> cases {
        { "widen the first column: the rest shift right", a.resize(0, 35),
            { { 1, 0, 35 }, { 2, 35, 20 }, { 3, 55, 25 }, { 11, 0, 35 }, { 12, 35, 20 }, { 13, 55, 25 } } },
        { "narrow the last column: nothing else moves", a.resize(2, 15), { { 3, 50, 15 }, { 13, 50, 15 } } },
        { "no narrower than the least width", a.resize(1, 0.5),
            { { 2, 30, 2 }, { 3, 32, 25 }, { 12, 30, 2 }, { 13, 32, 25 } } },
        { "same width: nothing", a.resize(1, 20), {} },
        { "move the middle one left: swaps with the first", a.move(1, -1),
            { { 1, 20, 30 }, { 2, 0, 20 }, { 11, 20, 30 }, { 12, 0, 20 } } },
        { "move right keeps the gap", g.move(0, 1), { { 21, 32, 20 }, { 22, 10, 20 }, { 31, 32, 20 }, { 32, 10, 20 } } },
        { "move the last one right: nowhere to go", a.move(2, 1), {} },
        { "delete the first: the rest close up", a.remove(0),
            { { 2, 0, 20 }, { 3, 20, 25 }, { 12, 0, 20 }, { 13, 20, 25 } } },
        { "delete with a gap: the gap goes too", g.remove(0), { { 22, 10, 20 }, { 32, 10, 20 } } },
        { "delete the last: nothing moves", a.remove(2), {} },
        { "insert before the second: it and the third move right", a.insert(1, 15).shifted,
            { { 2, 45, 20 }, { 3, 65, 25 }, { 12, 45, 20 }, { 13, 65, 25 } } },
        { "insert with a gap makes room for the gap as well", g.insert(0, 10).shifted,
            { { 21, 22, 20 }, { 22, 44, 20 }, { 31, 22, 20 }, { 32, 44, 20 } } },
        { "insert at the end: nothing moves", a.insert(3, 15).shifted, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sorted(c.got), sorted(c.want));
    }
    EXPECT_DOUBLE_EQ(a.insert(1, 15).x, 30);
    EXPECT_DOUBLE_EQ(a.insert(3, 15).x, 75);
    EXPECT_DOUBLE_EQ(g.insert(2, 10).x, 54); // after the last, past the usual gap
    EXPECT_DOUBLE_EQ(TableColumns(std::vector<TableCell> {}).insert(0, 10).x, 0);
}

TEST(TableColumns, PointsAndIdsFindTheirColumn)
{
    const TableColumns a(abutting());
    EXPECT_EQ(a.columnOf(12), 1);
    EXPECT_EQ(a.columnOf(2), 1);
    EXPECT_EQ(a.columnOf(99), -1);
    EXPECT_EQ(a.columnAt(10), 0);
    EXPECT_EQ(a.columnAt(74), 2);
    EXPECT_EQ(a.columnAt(80), -1);
    EXPECT_EQ(a.insertIndexAt(-5), 0);
    EXPECT_EQ(a.insertIndexAt(36), 1); // left half of 数量: before it
    EXPECT_EQ(a.insertIndexAt(45), 2); // right half: after it
    EXPECT_EQ(a.insertIndexAt(200), 3);
}

TEST(TableColumns, TheBandsOfATableAreTheDataBandAndTheColumnHeaderAboveIt)
{
    engine::Report r;
    const auto band = [&](ElementId id, engine::BandKind kind) {
        engine::Band b;
        b.id = id;
        b.kind = kind;
        r.bands.push_back(b);
    };
    band(1, engine::BandKind::PageHeader);
    band(2, engine::BandKind::ColumnHeader);
    band(3, engine::BandKind::GroupHeader);
    band(4, engine::BandKind::MasterData);
    band(5, engine::BandKind::Footer);
    band(6, engine::BandKind::MasterData);
    for (const ElementId given : { 2, 4 }) {
        SCOPED_TRACE(given);
        const std::optional<TableBands> t = tableBandsOf(r, given);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->header, 2u);
        EXPECT_EQ(t->data, 4u);
    }
    EXPECT_FALSE(tableBandsOf(r, 1));
    EXPECT_FALSE(tableBandsOf(r, 3)); // a group header is not a table band
    EXPECT_FALSE(tableBandsOf(r, 5));
    const std::optional<TableBands> second = tableBandsOf(r, 6);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->header, 0u); // a footer stands between it and the header
}

} // namespace
} // namespace tarnvel::designer
