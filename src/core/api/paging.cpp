/*
 * Fetches pages in order and hands each to its caller until the total is reached or a callback
 * ends the loop.
 */
#include "core/api/paging.h"

namespace tarnvel::api {

PagingEnd readPages(const Pager& pager)
{
    for (int page = 1;; ++page) {
        const std::optional<ListPage> read = pager.fetch(page);
        if (!read)
            return PagingEnd::Ended;
        if (read->total == 0)
            return PagingEnd::AllRead;
        if (read->total > MaxListRows)
            return PagingEnd::TooLong;
        if (!pager.rows(read->answer))
            return PagingEnd::Ended;
        if (pager.pause)
            pager.pause->sleepMs(PagePauseMs);
        // Total 25: page 2 gives 20 and continues, page 3 gives 30 and stops.
        if (static_cast<std::int64_t>(page) * PageRows > read->total)
            return PagingEnd::AllRead;
    }
}

} // namespace tarnvel::api
