#include "core/api/paging.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnvel::api {
namespace {

    struct CountingSleeper final : Sleeper {
        std::vector<int> pauses;
        void sleepMs(int milliseconds) override { pauses.push_back(milliseconds); }
    };

    // A list whose every page reports the same total, as the server's list actions do; the
    // caller may end the loop at a given page, in its fetch or in its rows.
    struct PagedRun {
        std::vector<int> fetched;
        std::vector<int> handled;
        std::vector<int> pauses;
        PagingEnd end = PagingEnd::AllRead;
    };

    PagedRun pageThrough(std::int64_t total, bool pausing, int failFetchAt = 0, int failRowsAt = 0)
    {
        PagedRun out;
        CountingSleeper sleeper;
        Pager pager;
        pager.pause = pausing ? &sleeper : nullptr;
        pager.fetch = [&](int page) -> std::optional<ListPage> {
            out.fetched.push_back(page);
            if (page == failFetchAt || page > 100)
                return std::nullopt;
            return ListPage { read::Json { { "page", page } }, total };
        };
        pager.rows = [&](const read::Json& answer) {
            const int page = answer.at("page").get<int>();
            out.handled.push_back(page);
            return page != failRowsAt;
        };
        out.end = readPages(pager);
        out.pauses = sleeper.pauses;
        return out;
    }

    // Catches an off-by-one in the loop test: the total of the page just read decides, so an
    // exact multiple of ten costs one more, empty page, and a total of 0 is one request only.
    TEST(Paging, PagesFollowTheTotalOfThePageJustRead)
    {
        struct Case {
            std::int64_t total;
            std::vector<int> fetched;
            std::vector<int> handled;
        };
        const Case cases[] = {
            { 0, { 1 }, {} },
            { 1, { 1 }, { 1 } },
            { 9, { 1 }, { 1 } },
            { 10, { 1, 2 }, { 1, 2 } },
            { 20, { 1, 2, 3 }, { 1, 2, 3 } },
            { 25, { 1, 2, 3 }, { 1, 2, 3 } },
            { 125, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.total);
            const PagedRun r = pageThrough(c.total, true);
            EXPECT_EQ(r.end, PagingEnd::AllRead);
            EXPECT_EQ(r.fetched, c.fetched);
            EXPECT_EQ(r.handled, c.handled);
            // One pause after every handled page, none after a page with total 0.
            EXPECT_EQ(r.pauses, std::vector<int>(c.handled.size(), PagePauseMs));
        }
    }

    // Catches a loop that goes on, or pauses, after its caller ended it, and a pause taken by the
    // actions that have none.
    TEST(Paging, CallerEndsTheLoopAndPausesOnlyWhereAsked)
    {
        const PagedRun fetchFails = pageThrough(25, true, 2);
        EXPECT_EQ(fetchFails.end, PagingEnd::Ended);
        EXPECT_EQ(fetchFails.fetched, (std::vector<int> { 1, 2 }));
        EXPECT_EQ(fetchFails.handled, (std::vector<int> { 1 }));
        EXPECT_EQ(fetchFails.pauses.size(), 1u);

        const PagedRun rowsFail = pageThrough(25, true, 0, 2);
        EXPECT_EQ(rowsFail.end, PagingEnd::Ended);
        EXPECT_EQ(rowsFail.fetched, (std::vector<int> { 1, 2 }));
        EXPECT_EQ(rowsFail.pauses.size(), 1u);

        const PagedRun noPause = pageThrough(25, false);
        EXPECT_EQ(noPause.end, PagingEnd::AllRead);
        EXPECT_EQ(noPause.fetched, (std::vector<int> { 1, 2, 3 }));
        EXPECT_TRUE(noPause.pauses.empty());
    }

} // namespace
} // namespace tarnvel::api
