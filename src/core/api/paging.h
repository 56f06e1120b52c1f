#pragma once

#include "core/api/reading.h"
#include "core/common/clock.h"

#include <cstdint>
#include <functional>
#include <optional>

// The page protocol of the list actions (print ports, the queue, detail lines, labels): each
// request carries "rows" (always PageRows) and "page" (counted from 1), and the "total" of the
// page just read decides whether another page follows. Because the test is "page × rows is not
// above total", a total that is an exact multiple of ten costs one more, empty page; that request
// is what the server expects and is kept.
namespace tarnvel::api {

inline constexpr int PageRows = 10;
// The pause after each page of the actions that take one (print ports, the queue).
inline constexpr int PagePauseMs = 500;
// No list the service reads (a queue, a document's lines, a label job) has more rows than this;
// a "total" above it is a damaged answer, and paging towards it would not end.
inline constexpr std::int64_t MaxListRows = 100000;

// One page as its caller read it.
struct ListPage {
    read::Json answer;      // the response object
    std::int64_t total = 0; // its "total": the rows of the whole list
};

enum class PagingEnd {
    AllRead, // a page reported total 0, or the page just read reached the total
    Ended,   // the caller ended the loop (a failure, a refusal, a stop) and has said why
    TooLong, // a page's total was above MaxListRows; nothing of that page was handled
};

struct Pager {
    // Requests the given page and reads its total; nothing ends the loop. The caller words its
    // own failures (and a refusal) before returning nothing.
    std::function<std::optional<ListPage>(int page)> fetch;
    // Handles the rows of a page whose total is above 0; false ends the loop.
    std::function<bool(const read::Json& answer)> rows;
    // Waits PagePauseMs after each handled page where the action pauses; null: no pause.
    Sleeper* pause = nullptr;
};

// Pages 1, 2, ... until a page has total 0 or the page just read reaches its total, or until
// the caller ends the loop. A page with total 0 is neither handled nor followed by a pause; a
// page whose total is above MaxListRows ends the loop unhandled.
PagingEnd readPages(const Pager& pager);

} // namespace tarnvel::api
