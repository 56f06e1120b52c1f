#pragma once

#include "core/common/result.h"
#include "core/print/rawsession.h"

#include <chrono>
#include <string>

// Reading a printer's answers, shared by the session and the languages' status requests.
namespace tarnvel::print::rawanswer {

// Reads until `enough` says the answer is whole or `waitMs` is over.
template<typename Enough>
Result<std::string> readUntil(RawLink& link, int waitMs, Enough enough)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::string answer;
    while (!enough(answer)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        Result<std::string> got = link.read(static_cast<int>(left));
        if (!got)
            return got.error();
        if (got->empty())
            break;
        answer += *got;
    }
    return answer;
}

} // namespace tarnvel::print::rawanswer
