#pragma once

#include "core/common/result.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarnvel::print {

// Printers that could not be reached, so that the jobs behind one that is switched off do not
// each wait out its connect limit, check after check, while the jobs of the printers that work
// wait behind them. A printer that failed is held for the rest of the queue check and then for a
// back-off that doubles with every failure in a row (10 s, 20 s, 40 s, ... at most 2 min); the
// first job for it after that tries it again, and one that gets through forgets the outage. Its
// jobs stay in the server's queue meanwhile. Printers are known by the name their template
// gives them, a raw printer address by its printerKey.
class PrinterOutages {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds FirstBackOff { 10 };
    static constexpr std::chrono::seconds LongestBackOff { 120 };

    // `now` is the steady clock unless a test gives another.
    explicit PrinterOutages(std::function<TimePoint()> now = {});

    // Whether an output error means the printer was not reached or stopped taking data, rather
    // than a fault it reported or one of the job.
    static bool isOutage(const Error& error);

    // A queue check begins: printers that failed in the last one are held by their back-off only.
    void beginCheck();
    void failed(std::string_view printer);
    void reached(std::string_view printer);

    struct Hold {
        std::chrono::seconds retryIn; // until the printer is tried again (0: at the next check)
        bool tell;                    // the first job held for it in this check, and no line told it yet
    };
    // Whether a job for `printer` is held now.
    std::optional<Hold> held(std::string_view printer);

private:
    struct Outage {
        int failures = 0;
        TimePoint retryAt {};
        bool thisCheck = false; // failed in the check in hand
        bool told = false;      // a line of this check named it
    };

    static std::string keyOf(std::string_view printer);

    std::function<TimePoint()> m_now;
    std::map<std::string, Outage, std::less<>> m_outages;
};

} // namespace tarnvel::print
