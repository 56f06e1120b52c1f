#include "core/print/printeroutages.h"

#include <gtest/gtest.h>

namespace tarnvel::print {
namespace {

using namespace std::chrono_literals;

struct Rig {
    PrinterOutages::TimePoint now {};
    PrinterOutages outages { [this] { return now; } };
};

// A printer that was not reached is held for the rest of its check whatever the time, then until
// its back-off ends, which doubles with every failure in a row up to two minutes; one line a
// check tells it (the failing job's own line in the check it failed in), and a job that gets
// through forgets it.
TEST(PrinterOutages, HeldForTheCheckThenByABackOffThatDoubles)
{
    Rig rig;
    const std::string dead = "tspl://10.0.0.9?dpi=300";
    rig.outages.beginCheck();
    rig.outages.failed(dead);
    rig.now += 30s; // a long check: still held, and already told by the job that failed
    const auto sameCheck = rig.outages.held(dead);
    ASSERT_TRUE(sameCheck);
    EXPECT_FALSE(sameCheck->tell);
    EXPECT_EQ(sameCheck->retryIn, 0s);
    EXPECT_TRUE(rig.outages.held("tspl://10.0.0.9:9100")) << "the same printer under other settings";
    EXPECT_FALSE(rig.outages.held("tspl://10.0.0.8"));

    rig.now = {};
    const std::chrono::seconds backOffs[] = { 10s, 20s, 40s, 80s, 120s, 120s };
    for (const auto backOff : backOffs) {
        SCOPED_TRACE(backOff.count());
        rig.outages.beginCheck();
        const auto first = rig.outages.held(dead);
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->tell);
        EXPECT_EQ(first->retryIn, backOff);
        const auto second = rig.outages.held(dead);
        ASSERT_TRUE(second);
        EXPECT_FALSE(second->tell);
        rig.now += backOff;
        rig.outages.beginCheck();
        ASSERT_FALSE(rig.outages.held(dead)) << "tried again once the back-off is over";
        rig.outages.failed(dead);
    }
    rig.outages.reached(dead);
    rig.outages.beginCheck();
    EXPECT_FALSE(rig.outages.held(dead));
    rig.outages.failed(dead);
    rig.outages.beginCheck();
    EXPECT_EQ(rig.outages.held(dead)->retryIn, 10s) << "a success starts the back-off afresh";
}

} // namespace
} // namespace tarnvel::print
