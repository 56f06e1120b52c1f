#include "engine/layout/overlaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace tarnvel::engine;

namespace {

// The rule written out again, apart from the code under test: shared at least 1.5 mm across
// and down, and across at least half the wider box.
bool reference(const OverlapBox& a, const OverlapBox& b)
{
    const double left = std::max(a.x, b.x);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double top = std::max(a.y, b.y);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    const double wider = std::max(a.width, b.width);
    return right - left >= 1.5 && bottom - top >= 1.5 && 2 * (right - left) >= wider;
}

// Every box's answer against all earlier boxes compared pair by pair.
void expectSameAsEveryPair(const std::vector<OverlapBox>& boxes)
{
    const auto over = boxesPrintedOver(boxes);
    ASSERT_EQ(over.size(), boxes.size());
    for (std::size_t j = 0; j < boxes.size(); ++j) {
        bool any = false;
        for (std::size_t i = 0; i < j && !any; ++i)
            any = reference(boxes[i], boxes[j]);
        ASSERT_EQ(over[j].has_value(), any) << "box " << j;
        if (over[j]) {
            EXPECT_LT(*over[j], j);
            EXPECT_TRUE(reference(boxes[*over[j]], boxes[j])) << "box " << j << " named " << *over[j];
        }
    }
}

} // namespace

// Catches boxes that print over an earlier one missed (or named wrongly) by the grid: boxes of
// other widths, at the edges of its cells and of the rule, far apart and huge, and a box
// compared with itself or with later ones.
TEST(Overlaps, FindsWhatComparingEveryPairFinds)
{
    struct Case {
        const char* what;
        std::vector<OverlapBox> boxes;
    };
    std::vector<Case> cases {
        { "two pasted copies", { { 10, 1, 30, 5 }, { 10, 1, 30, 5 } } },
        { "a caption reaching into its value", { { 0, 0, 30, 5 }, { 25, 0, 30, 5 } } },
        { "sharing exactly half the wider", { { 0, 0, 40, 5 }, { 20, 0, 20, 5 } } },
        { "sharing just under half", { { 0, 0, 40, 5 }, { 20.01, 0, 20, 5 } } },
        { "one inside another twice as wide", { { 0, 0, 64, 5 }, { 16, 2, 32.5, 5 } } },
        { "one inside another more than twice as wide", { { 0, 0, 64, 5 }, { 16, 2, 31.9, 5 } } },
        { "1.5 mm down exactly", { { 0, 0, 30, 5 }, { 0, 3.5, 30, 5 } } },
        { "less than 1.5 mm down", { { 0, 0, 30, 5 }, { 0, 3.6, 30, 5 } } },
        { "too small to share 1.5 mm", { { 0, 0, 1.4, 5 }, { 0, 0, 1.4, 5 } } },
        { "the later box overlaps, not the earlier", { { 100, 0, 10, 5 }, { 0, 0, 10, 5 }, { 101, 1, 10, 5 } } },
        { "a tall box then short ones inside it", { { 0, 0, 20, 200 }, { 0, 150, 20, 5 }, { 0, 10, 20, 5 } } },
        { "negative places", { { -50, -20, 30, 5 }, { -45, -19, 30, 5 } } },
        { "boxes of no paper", { { 1e15, 0, 30, 5 }, { 1e15, 0, 30, 5 }, { 0, 0, 1e300, 5 } } },
    };
    // Many boxes of mixed sizes on one band, from a fixed seed.
    std::mt19937 random(20150107);
    std::uniform_real_distribution<double> place(-10, 190), down(0, 40), size(0.5, 90), height(0.5, 12);
    std::vector<OverlapBox> mixed;
    for (int i = 0; i < 2000; ++i)
        mixed.push_back({ place(random), down(random), size(random), height(random) });
    cases.push_back({ "2000 boxes at random", mixed });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameAsEveryPair(c.boxes);
    }
}

// Catches the cost of comparing every pair coming back: 20 000 copies of one text each name an
// earlier one (the grid finds it first), and a column of 20 000 rows that touch names none.
TEST(Overlaps, ManyCopiesAndLongColumnsAnswerEveryBox)
{
    const std::vector<OverlapBox> copies(20000, OverlapBox { 10, 1, 30, 5 });
    const auto over = boxesPrintedOver(copies);
    EXPECT_FALSE(over[0].has_value());
    EXPECT_TRUE(std::all_of(over.begin() + 1, over.end(), [](const auto& o) { return o.has_value(); }));

    std::vector<OverlapBox> column;
    for (int i = 0; i < 20000; ++i)
        column.push_back({ 0, 5.0 * i, 30, 5 });
    const auto none = boxesPrintedOver(column);
    EXPECT_TRUE(std::none_of(none.begin(), none.end(), [](const auto& o) { return o.has_value(); }));
}
