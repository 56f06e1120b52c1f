/*
 * Checks the column geometry of a table on plain numbers, without a window. Cells given as id, x,
 * width and row kind are grouped into columns, and resize, move, remove and insert answer with the
 * new placements of the cells that change, leaving the table they are asked of as it was. The
 * cases therefore compare whole placement lists, and an empty list means that the edit has no
 * effect on the existing cells. The last test goes a step back and checks which bands of a report
 * make up one table, which decides the rows that take part.
 */
#include "designer/tablecolumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace tarnvel::designer {

// GoogleTest finds this by argument-dependent lookup, so it stands in this namespace and not in
// the unnamed one below. Without it a failed comparison would print raw bytes.
void PrintTo(const CellPlacement& p, std::ostream* os) { *os << "{" << p.id << ", " << p.x << ", " << p.width << "}"; }

namespace {

using engine::ElementId;
// The row kind decides what a cell may do: heading and data cells can set out a column, an Other
// cell only joins one that exists, and a Frame cell joins none but is still resized or shifted by
// edits.
constexpr TableRow H = TableRow::Heading;
constexpr TableRow D = TableRow::Data;
constexpr TableRow O = TableRow::Other;
constexpr TableRow F = TableRow::Frame;

// Three abutting columns 货号 | 数量 | 金额 with headings 1..3 over cells 11..13, and a table
// with 2 mm gaps (headings 21, 22 over cells 31, 32).
std::vector<TableCell> abutting()
{
    // The columns span 0..30, 30..50 and 50..75, and the expected numbers further down follow from
    // these edges.
    return { { 1, 0, 30, H }, { 2, 30, 20, H }, { 3, 50, 25, H }, { 11, 0, 30, D },
        { 12, 30, 20, D }, { 13, 50, 25, D } };
}

std::vector<TableCell> gapped()
{
    // The columns span 10..30 and 32..52, so the table starts away from 0 and has a gap to be
    // kept.
    return { { 21, 10, 20, H }, { 22, 32, 20, H }, { 31, 10, 20, D }, { 32, 32, 20, D } };
}

std::vector<CellPlacement> sorted(std::vector<CellPlacement> p)
{
    // The order in which an edit lists its placements is not tested. The ids within a list are
    // distinct, so sorting by id gives one fixed order.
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
    // Position decides the order of columns, not id or place in the list: heading 1 at x 60 comes
    // after cell 11 at x 0. Small offsets are tolerated, as with a heading at 0..32 over a cell at
    // 1..31, but a title at 0..40 over two cells of 20 is left out.
    const std::vector<Case> cases {
        { "abutting columns", abutting(), { { 1, 11 }, { 2, 12 }, { 3, 13 } } },
        { "a heading a little wider than its cell", { { 1, 0, 32, H }, { 11, 1, 30, D } }, { { 1, 11 } } },
        { "two rows of cells in one column", { { 11, 0, 20, D }, { 12, 0, 20, D }, { 13, 20, 10, D } },
            { { 11, 12 }, { 13 } } },
        { "a title over two columns belongs to neither", { { 1, 0, 40, H }, { 11, 0, 20, D }, { 12, 20, 20, D } },
            { { 11 }, { 12 } } },
        { "a heading without a cell is a column", { { 1, 60, 20, H }, { 11, 0, 20, D } }, { { 11 }, { 1 } } },
        { "listed right to left", { { 12, 40, 20, D }, { 11, 0, 20, D } }, { { 11 }, { 12 } } },
        { "an object of no width is left out", { { 11, 0, 0, D } }, {} },
        { "another row's cell joins, and sets out no column of its own",
            { { 11, 0, 20, D }, { 41, 0, 20, O }, { 42, 30, 20, O } }, { { 11, 41 } } },
        { "a frame joins no column", { { 11, 0, 20, D }, { 51, 0, 20, F } }, { { 11 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TableColumns table(c.cells);
        // Must stop the test on a mismatch, since the loop below indexes the columns by the
        // expected count.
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
    // Both tables are const and shared by the cases, so each case starts from the same layout.
    const TableColumns a(abutting());
    const TableColumns g(gapped());
    struct Case {
        const char* what;
        std::vector<CellPlacement> got;
        std::vector<CellPlacement> want;
    };
    // Widening the first column from 30 to 35 moves the others by 5, to 35 and 55. A width of 0.5
    // is raised to 2, so the third column lands at 30 + 2 = 32. In the gapped table, inserting 10
    // shifts the cells by 12, the new width plus the 2 mm gap, and deleting the first column moves
    // the second from 32 to 10.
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
    // The new column takes the left edge of the one it is put before. At the end it starts at the
    // table's right edge, 50 + 25 = 75, or in the gapped table at 52 + 2 = 54. An empty table
    // starts at 0.
    EXPECT_DOUBLE_EQ(a.insert(1, 15).x, 30);
    EXPECT_DOUBLE_EQ(a.insert(3, 15).x, 75);
    EXPECT_DOUBLE_EQ(g.insert(2, 10).x, 54); // after the last, past the usual gap
    EXPECT_DOUBLE_EQ(TableColumns(std::vector<TableCell> {}).insert(0, 10).x, 0);
}

// The delivery note's shape: three columns, a totals row with a caption over the first two and
// a total under the third, a page footer line over the whole table.
std::vector<TableCell> withTotals()
{
    std::vector<TableCell> cells = abutting();
    cells.push_back({ 41, 0, 50, O });  // 合计 caption over 货号 and 数量
    cells.push_back({ 42, 50, 25, O }); // the total under 金额
    cells.push_back({ 43, 0, 75, F });  // a line under the whole table
    cells.push_back({ 44, 50, 0, F });  // a vertical line at the 数量|金额 border
    return cells;
}

TEST(TableColumns, TheOtherRowsFollowTheColumnsTheyStandIn)
{
    const TableColumns t(withTotals());
    ASSERT_EQ(t.count(), 3);
    EXPECT_EQ(t.columnOf(42), 2);
    // The caption covers two columns and so belongs to neither, which is reported as -1, the same
    // answer as for an unknown id.
    EXPECT_EQ(t.columnOf(41), -1);
    EXPECT_EQ(t.columns()[2].right(), 75);
    struct Case {
        const char* what;
        std::vector<CellPlacement> got;
        std::vector<CellPlacement> want;
    };
    // Objects over several columns change by what happens beneath them. Deleting the 20 mm column
    // takes the caption from 50 to 30 and the line from 75 to 55. Inserting at x 30 falls inside
    // the caption and stretches it to 60, while inserting at x 50 only touches its end and leaves
    // it alone. Before the first column the two kinds differ: the caption moves to x 10, but the
    // frame line stays at 0 and grows to 85.
    const std::vector<Case> cases {
        { "delete a column under the caption: the caption and the line shrink, the rest close up", t.remove(1),
            { { 3, 30, 25 }, { 13, 30, 25 }, { 42, 30, 25 }, { 41, 0, 30 }, { 43, 0, 55 }, { 44, 30, 0 } } },
        { "delete the last column: only the whole-table line shrinks", t.remove(2), { { 43, 0, 50 } } },
        { "widen a column under the caption", t.resize(0, 40),
            { { 1, 0, 40 }, { 11, 0, 40 }, { 2, 40, 20 }, { 12, 40, 20 }, { 3, 60, 25 }, { 13, 60, 25 }, { 42, 60, 25 },
                { 41, 0, 60 }, { 43, 0, 85 }, { 44, 60, 0 } } },
        { "insert inside the caption: it grows", t.insert(1, 10).shifted,
            { { 2, 40, 20 }, { 12, 40, 20 }, { 3, 60, 25 }, { 13, 60, 25 }, { 42, 60, 25 }, { 41, 0, 60 }, { 43, 0, 85 },
                { 44, 60, 0 } } },
        { "insert at the caption's end: it stays, the total moves", t.insert(2, 10).shifted,
            { { 3, 60, 25 }, { 13, 60, 25 }, { 42, 60, 25 }, { 43, 0, 85 }, { 44, 60, 0 } } },
        { "insert before the first: the whole-table line grows, the caption shifts", t.insert(0, 10).shifted,
            { { 1, 10, 30 }, { 11, 10, 30 }, { 2, 40, 20 }, { 12, 40, 20 }, { 3, 60, 25 }, { 13, 60, 25 },
                { 42, 60, 25 }, { 41, 10, 50 }, { 43, 0, 85 }, { 44, 60, 0 } } },
        { "append: the whole-table line grows", t.insert(3, 10).shifted, { { 43, 0, 85 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sorted(c.got), sorted(c.want));
    }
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
    // The column spans 30..50, so its middle at 40 divides the two answers.
    EXPECT_EQ(a.insertIndexAt(36), 1); // left half of 数量: before it
    EXPECT_EQ(a.insertIndexAt(45), 2); // right half: after it
    EXPECT_EQ(a.insertIndexAt(200), 3);
}

TEST(TableColumns, TheBandsOfATableAreItsDataBandHeaderAndTheRowsAroundIt)
{
    engine::Report r;
    // Bands are appended in call order, and that order is what tells which of them surround the
    // data band.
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
    band(5, engine::BandKind::GroupFooter);
    band(6, engine::BandKind::Footer);
    band(7, engine::BandKind::PageFooter);
    // Whichever of these bands is given, the same table comes back, with the header and data bands
    // named apart from the other rows.
    for (const ElementId given : { 2, 3, 4, 5, 6 }) {
        SCOPED_TRACE(given);
        const std::optional<TableBands> t = tableBandsOf(r, given);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->header, 2u);
        EXPECT_EQ(t->data, 4u);
        // With one data band the page footer holds its page totals.
        EXPECT_EQ(t->rows, (std::vector<ElementId> { 3, 5, 6, 7 }));
    }
    EXPECT_FALSE(tableBandsOf(r, 1));
    EXPECT_FALSE(tableBandsOf(r, 7)); // the page footer is a row, not a way into the table

    // The new data band comes after the page footer, so the report now holds two tables and the
    // first one loses band 7 from its rows.
    band(8, engine::BandKind::MasterData);
    const std::optional<TableBands> second = tableBandsOf(r, 8);
    ASSERT_TRUE(second);
    // An id of 0 means that the table has no header band.
    EXPECT_EQ(second->header, 0u); // footers stand between it and the header
    EXPECT_TRUE(second->rows.empty()); // two tables: the page footer is neither's
    EXPECT_EQ(tableBandsOf(r, 4)->rows, (std::vector<ElementId> { 3, 5, 6 }));
}

} // namespace
} // namespace tarnvel::designer
