#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnvel {

// A calendar date with time of day, as the server and the memory tables carry it.
struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    // Server date-times: year-month-day with "-", time with ":"; also a date alone, a time
    // without seconds, and one-digit fields ("2026-3-5 9:07"). Invalid dates give nothing.
    static std::optional<DateTime> parse(std::string_view text);
    DateTime dateOnly() const { return DateTime { year, month, day, 0, 0, 0, 0 }; }
    // "yyyy-mm-dd hh:mm:ss"
    std::string toString() const;
    // "yyyy-mm-dd"
    std::string toDateString() const;
    bool operator==(const DateTime&) const = default;
};

} // namespace tarnvel
