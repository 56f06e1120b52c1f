#include "core/api/printports.h"

#include "unit/core/login/scriptedtransport.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnvel;
using namespace tarnvel::api;

std::string page(int total, int first, int count)
{
    std::string rows;
    for (int i = first; i < first + count; ++i)
        rows += (rows.empty() ? "" : ",") + std::string(R"({"PRTID":")") + std::to_string(i) + R"(","PRTNAME":"端口)"
            + std::to_string(i) + R"("})";
    return R"({"total":)" + std::to_string(total) + R"(,"rows":[)" + rows + "]}";
}

struct PortsRig {
    PortsRig()
        : transport(fakes::testConstants())
        , api(transport, session, fakes::testConstants(), clock)
    {
        session.pAccid = "77";
    }
    fakes::ScriptedTransport transport;
    Session session;
    fakes::FixedClock clock;
    ApiClient api;
    fakes::RecordingSleeper sleeper;
    PrintPortList ports;
};

// Catches paging that stops early or late (a total that is a multiple of ten costs one more page),
// a missing pause after a page, pages requested with the wrong numbers, and items out of order.
TEST(PrintPorts, PagesThroughTheList)
{
    struct Case {
        int total;
        std::vector<std::string> pages;
        std::size_t items;
    };
    const Case cases[] = {
        { 25, { page(25, 1, 10), page(25, 11, 10), page(25, 21, 5) }, 25 },
        { 10, { page(10, 1, 10), page(10, 11, 0) }, 10 },
        { 3, { page(3, 1, 3) }, 3 },
        { 0, { page(0, 1, 0) }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        PortsRig rig;
        for (const auto& body : c.pages)
            rig.transport.answer("printsetlistx", body);
        ASSERT_TRUE(myLoadprint(rig.api, rig.ports, "7", rig.sleeper).ok());
        ASSERT_EQ(rig.transport.requests.size(), c.pages.size());
        for (std::size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_NE(rig.transport.requests[i].payload.find(R"("page":)" + std::to_string(i + 1) + ","), std::string::npos);
        EXPECT_EQ(rig.sleeper.pauses, std::vector<int>(c.total == 0 ? 0 : c.pages.size(), 500));
        ASSERT_EQ(rig.ports.items().size(), c.items);
        for (std::size_t i = 0; i < c.items; ++i)
            EXPECT_EQ(rig.ports.items()[i].id, std::to_string(i + 1));
        EXPECT_TRUE(rig.ports.loaded());
        EXPECT_EQ(rig.ports.selected() != nullptr, c.items >= 7);
    }
}

// Catches a "syserror" page treated as a failure (it ends the list quietly with what was read),
// an unreadable page treated as the end of the list, and a reload of a list already loaded.
TEST(PrintPorts, EndsOnSyserrorFailsOnUnreadablePages)
{
    PortsRig rig;
    rig.transport.answer("printsetlistx", page(15, 1, 10));
    rig.transport.answer("printsetlistx", R"({"syserror":"busy"})");
    EXPECT_TRUE(myLoadprint(rig.api, rig.ports, "3", rig.sleeper).ok());
    EXPECT_EQ(rig.ports.items().size(), 10u);
    ASSERT_NE(rig.ports.selected(), nullptr);
    EXPECT_EQ(rig.ports.selected()->id, "3");
    EXPECT_TRUE(myLoadprint(rig.api, rig.ports, "3", rig.sleeper).ok());
    EXPECT_EQ(rig.transport.requests.size(), 2u);

    for (const char* body : { "not json", R"({"total":1})", R"({"rows":[]})", R"({"total":1,"rows":[{"PRTID":"1"}]})" }) {
        SCOPED_TRACE(body);
        PortsRig bad;
        bad.transport.answer("printsetlistx", body);
        read::Json last;
        EXPECT_FALSE(myLoadprint(bad.api, bad.ports, "0", bad.sleeper, &last).ok());
        EXPECT_EQ(last.is_null(), std::string(body) == "not json");
    }
}

// Catches selection by name instead of id (two ports may share a name), a case-sensitive match,
// and a stale selection kept when the id is not in the list.
TEST(PrintPorts, SelectsByIdIgnoringCase)
{
    PrintPortList list;
    list.add({ "仓库", "a1" });
    list.add({ "仓库", "A2" });
    EXPECT_TRUE(list.selectById("a2"));
    EXPECT_EQ(list.selectedIndex(), 1u);
    EXPECT_FALSE(list.selectById("0"));
    EXPECT_EQ(list.selected(), nullptr);
    list.select(5);
    EXPECT_EQ(list.selected(), nullptr);
}

} // namespace
