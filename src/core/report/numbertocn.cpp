#include "core/report/numbertocn.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tarnvel {

namespace {

    constexpr std::array<std::string_view, 10> Digits { "零", "壹", "贰", "叁", "肆", "伍", "陆", "柒",
        "捌", "玖" };

    // Place values are exponents of ten: 0 is the yuan, -1 the jiao, -2 the fen. Integer places
    // form groups of four (元, 万, 亿, then 万 of 亿); within a group the places are the group's
    // unit, 拾, 佰 and 仟.
    constexpr int NoPlace = 100;

    int groupOf(int place) { return place < 0 ? -1 : place / 4; }

    std::string_view groupUnit(int group)
    {
        switch (group) {
        case 1: return "万";
        case 2: return "亿";
        case 3: return "万"; // 万 of 亿; the 亿 follows when the 亿 group is left out
        default: return {};
        }
    }

    std::string_view placeUnit(int place)
    {
        switch (place) {
        case -2: return "分";
        case -1: return "角";
        case 0: return "元";
        default: break;
        }
        switch (place % 4) {
        case 1: return "拾";
        case 2: return "佰";
        case 3: return "仟";
        default: return groupUnit(groupOf(place));
        }
    }

    // What closes the group of the last written place `last` before the next written place
    // `next` (a decimal place, or -3 for the end): the group's unit when its own place was zero,
    // 亿 after the 万 of 亿 when the 亿 group is left out, and 元 before the decimals.
    std::string closingUnits(int last, int next)
    {
        std::string out;
        const int from = groupOf(last);
        const int to = groupOf(next);
        if (last == NoPlace || from == to)
            return out;
        if (last % 4 != 0)
            out += groupUnit(from);
        if (from == 3 && to < 2)
            out += "亿";
        if (next < 0 && last > 0)
            out += "元";
        return out;
    }

} // namespace

// Each non-zero digit is written with its place's unit. Between two written digits come the
// units their group still owes and one 零 for any run of zero places; a closing 元 and a 整 for
// amounts without 分 or 角 as the last written place. Amounts beyond 亿 groups continue with
// 万亿 ("壹万亿元整") instead of losing their leading digits.
std::string NumberToCN(Currency num0)
{
    if (num0.isZero())
        return {};

    const std::int64_t units = num0.units();
    const std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units)
                                              : static_cast<std::uint64_t>(units);
    // Two decimals, halves away from zero.
    const std::uint64_t cents = (magnitude + 50) / 100;
    // A non-zero amount below half a fen is written as nothing of value rather than "整" alone.
    if (cents == 0)
        return "零元整";

    std::array<int, 20> digits {};
    int topPlace = -3;
    {
        std::uint64_t rest = cents;
        for (int place = -2; rest != 0; ++place) {
            digits[static_cast<std::size_t>(place + 2)] = static_cast<int>(rest % 10);
            rest /= 10;
            topPlace = place;
        }
    }

    std::string out;
    int last = NoPlace;
    for (int place = topPlace; place >= -2; --place) {
        const int digit = digits[static_cast<std::size_t>(place + 2)];
        if (digit == 0)
            continue;
        if (last != NoPlace) {
            out += closingUnits(last, place);
            if (last > place + 1)
                out += Digits[0];
        }
        out += Digits[static_cast<std::size_t>(digit)];
        out += placeUnit(place);
        last = place;
    }
    out += closingUnits(last, -3);
    if (last >= 0)
        out += "整";

    return units < 0 ? "负" + out : out;
}

std::string Sumtostr(Currency curr) { return NumberToCN(curr); }

} // namespace tarnvel
