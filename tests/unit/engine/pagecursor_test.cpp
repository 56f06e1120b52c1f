#include "engine/layout/pagecursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarnvel::engine::PageCursor;

namespace {

// A page of 100 mm with margins 10 (top) and 5 (bottom): the body runs from 10 to 95, less the
// footer reserve.
constexpr double PageHeight = 100;
constexpr double Top = 10;
constexpr double Bottom = 5;

} // namespace

// Catches a band that overruns the footer or the bottom margin, a page break one band too early
// (rounding at the exact limit), a band taller than a page breaking page after page, and optional
// empty rows squeezed onto a page without room.
TEST(PageCursor, DecidesWhetherABandFits)
{
    struct Case {
        const char* what;
        double footer;
        bool continuous;
        std::vector<double> placed; // body bands already on the page
        double height;
        double below;
        bool fits;
        bool hasRoom;
    };
    const Case cases[] = {
        { "empty page, band fits", 0, false, {}, 20, 0, true, true },
        { "exactly to the bottom margin", 0, false, { 45 }, 40, 0, true, true },
        { "within the tolerance of the limit", 0, false, { 45 }, 40.0005, 0, true, true },
        { "one tenth over the bottom margin", 0, false, { 45 }, 40.1, 0, false, false },
        { "footer reserve taken off the body", 15, false, { 45 }, 25, 0, true, true },
        { "into the footer reserve", 15, false, { 45 }, 25.5, 0, false, false },
        { "room kept below for a section footer", 0, false, { 45 }, 35, 6, false, false },
        { "taller than the page on an empty page", 0, false, {}, 300, 0, true, false },
        { "taller than the page after a band", 0, false, { 5 }, 300, 0, false, false },
        { "continuous paper has no bottom", 0, true, { 500 }, 800, 0, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageCursor cursor(PageHeight, Top, Bottom, c.continuous, 1);
        cursor.newPage(c.footer);
        for (double h : c.placed)
            cursor.place(h);
        EXPECT_EQ(cursor.fits(c.height, c.below), c.fits);
        EXPECT_EQ(cursor.hasRoom(c.height, c.below), c.hasRoom);
    }
}

// Catches rows across drawn over each other or moving down after every record, a short row
// forgotten at a group's end, and a new page that keeps the last page's position or row count.
TEST(PageCursor, FillsRowsAcrossAndStartsPagesAfresh)
{
    PageCursor cursor(PageHeight, Top, Bottom, false, 3);
    cursor.newPage(10);
    struct Step {
        double height;
        int column;
        double yAfter;
    };
    const Step steps[] = { { 20, 0, Top }, { 25, 1, Top }, { 15, 2, Top + 25 }, { 20, 0, Top + 25 } };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.height);
        EXPECT_EQ(cursor.placeInRow(s.height), s.column);
        EXPECT_DOUBLE_EQ(cursor.y(), s.yAfter);
    }
    // A row that has begun takes a further record even at the bottom of the page.
    EXPECT_TRUE(cursor.fits(1000));
    cursor.endRow();
    EXPECT_DOUBLE_EQ(cursor.y(), Top + 45);
    EXPECT_EQ(cursor.column(), 0);
    EXPECT_FALSE(cursor.fits(40)); // 55 + 40 > 100 - 5 - 10

    cursor.countRow();
    cursor.countRow();
    EXPECT_TRUE(cursor.rowsFull(2));
    EXPECT_FALSE(cursor.rowsFull(3));
    EXPECT_FALSE(cursor.rowsFull(0)); // no fixed row count

    cursor.newPage(0);
    EXPECT_DOUBLE_EQ(cursor.y(), Top);
    EXPECT_TRUE(cursor.empty());
    EXPECT_EQ(cursor.rowsOnPage(), 0);
    EXPECT_DOUBLE_EQ(cursor.limit(), PageHeight - Bottom);
    // Page bands move the cursor without making the page non-empty.
    cursor.advance(80);
    EXPECT_TRUE(cursor.empty());
    EXPECT_TRUE(cursor.fits(50));
    EXPECT_FALSE(cursor.hasRoom(50));
}
