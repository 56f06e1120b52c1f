#include "engine/layout/groupbreaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarnvel::engine::GroupBreaks;

// Catches a group that does not restart when only an outer key changes, an inner change that
// closes the outer group too, a key that comes back later joining its old group, and a group
// end that runs past a change of an outer level.
TEST(GroupBreaks, DecidesWhereGroupsBeginAndEnd)
{
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> keys; // [level][record]
        std::vector<std::size_t> firstBegun; // per record; levels when none begins
        std::vector<std::vector<long>> ends; // [level][record] the end of a group begun there
    };
    const Case cases[] = {
        { "one level, runs of keys", { { "a", "a", "b", "b", "b" } }, { 0, 1, 0, 1, 1 }, { { 2, 2, 5, 5, 5 } } },
        { "one record", { { "a" } }, { 0 }, { { 1 } } },
        { "a key that comes back starts a new group", { { "a", "b", "a" } }, { 0, 0, 0 }, { { 1, 2, 3 } } },
        { "inner change keeps the outer group",
            { { "x", "x", "x", "y" }, { "1", "2", "2", "2" } }, { 0, 1, 2, 0 }, { { 3, 3, 3, 4 }, { 1, 3, 3, 4 } } },
        { "outer change restarts an inner group with the same key",
            { { "x", "y" }, { "1", "1" } }, { 0, 0 }, { { 1, 2 }, { 1, 2 } } },
        { "no levels", {}, { 0, 0 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long records = static_cast<long>(c.firstBegun.size());
        const GroupBreaks breaks(c.keys, records);
        ASSERT_EQ(breaks.levels(), c.keys.size());
        for (long r = 0; r < records; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(breaks.firstBegun(r), c.firstBegun[static_cast<std::size_t>(r)]);
            for (std::size_t level = 0; level < c.ends.size(); ++level)
                EXPECT_EQ(breaks.groupEnd(level, r), c.ends[level][static_cast<std::size_t>(r)]) << "level " << level;
        }
    }
}
