#include "core/report/numbertocn.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tarnvel {
namespace {

    Currency amount(const char* text)
    {
        const auto value = Currency::parse(text);
        EXPECT_TRUE(value.has_value()) << text;
        return value.value_or(Currency {});
    }

    struct Case {
        const char* amount;
        const char* capitals;
    };

    void expectCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.amount);
            EXPECT_EQ(NumberToCN(amount(c.amount)), c.capitals);
        }
    }

    // Catches any drift from the documented worked examples: zero texts between groups, the
    // closing 元/整, 角 without 分, and the sign.
    TEST(NumberToCN, WorkedExamples)
    {
        expectCases({
            { "0", "" },
            { "0.05", "伍分" },
            { "0.5", "伍角" },
            { "0.55", "伍角伍分" },
            { "1", "壹元整" },
            { "1.05", "壹元零伍分" },
            { "1.5", "壹元伍角" },
            { "10", "壹拾元整" },
            { "10.5", "壹拾元零伍角" },
            { "12.345", "壹拾贰元叁角伍分" },
            { "101", "壹佰零壹元整" },
            { "1010", "壹仟零壹拾元整" },
            { "10001", "壹万零壹元整" },
            { "200000.5", "贰拾万元零伍角" },
            { "1234567.89", "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分" },
            { "10010000", "壹仟零壹万元整" },
            { "100000100", "壹亿零壹佰元整" },
            { "1010000000", "壹拾亿零壹仟万元整" },
            { "105000000000", "壹仟零伍拾亿元整" },
            { "999999999999.99", "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分" },
            { "-36.08", "负叁拾陆元零捌分" },
        });
    }

    // Catches rounding that truncates, rounds halves to even, or rounds negative amounts
    // toward zero: two decimals, halves away from zero.
    TEST(NumberToCN, RoundsToFenHalvesAwayFromZero)
    {
        expectCases({
            { "12.345", "壹拾贰元叁角伍分" },
            { "12.344", "壹拾贰元叁角肆分" },
            { "12.3449", "壹拾贰元叁角肆分" },
            { "-12.345", "负壹拾贰元叁角伍分" },
            { "0.995", "壹元整" },
            { "9.995", "壹拾元整" },
            { "99999.995", "壹拾万元整" },
            { "0.015", "贰分" },
            { "0.025", "叁分" },
        });
    }

    // Amounts the twelve integer places do not reach continue with 万亿 instead of dropping
    // their leading digits; amounts that round to nothing read as zero yuan, never "整" alone.
    TEST(NumberToCN, AmountsOutsideTheTwelvePlaces)
    {
        expectCases({
            { "1000000000000", "壹万亿元整" },
            { "1500000000000", "壹万伍仟亿元整" },
            { "1000100000000", "壹万零壹亿元整" },
            { "1000000000001", "壹万亿零壹元整" },
            { "10000000000000.5", "壹拾万亿元零伍角" },
            { "12345678901234.56", "壹拾贰万叁仟肆佰伍拾陆亿柒仟捌佰玖拾万零壹仟贰佰叁拾肆元伍角陆分" },
            { "922337203685477.5807", "玖佰贰拾贰万叁仟叁佰柒拾贰亿零叁佰陆拾捌万伍仟肆佰柒拾柒元伍角捌分" },
            { "0.0049", "零元整" },
            { "0.0001", "零元整" },
            { "-0.004", "零元整" },
            { "0.005", "壹分" },
        });
        // The most negative count has no positive counterpart in 64 bits.
        EXPECT_EQ(NumberToCN(Currency::fromUnits(std::numeric_limits<std::int64_t>::min())),
            "负玖佰贰拾贰万叁仟叁佰柒拾贰亿零叁佰陆拾捌万伍仟肆佰柒拾柒元伍角捌分");
        EXPECT_EQ(Sumtostr(amount("1.5")), "壹元伍角");
    }

    // The conversion as a position table: fifteen places, each with its unit and marker, and
    // the zero text owed before a digit given by the place and the marker. An independent
    // statement of the rules, to hold the production algorithm to them on many amounts.
    std::string byPositionTable(std::uint64_t cents)
    {
        static const std::array<const char*, 15> unit { "仟", "佰", "拾", "亿", "仟", "佰", "拾", "万",
            "仟", "佰", "拾", "元", "", "角", "分" };
        static const std::array<const char*, 15> marker { "仟亿", "佰亿", "拾亿", "亿", "仟万", "佰万",
            "拾万", "万", "仟", "佰", "拾", "元", "", "角", "分" };
        static const std::array<const char*, 10> digit { "零", "壹", "贰", "叁", "肆", "伍", "陆",
            "柒", "捌", "玖" };
        static const std::set<std::string> yiGroup { "拾亿", "佰亿", "仟亿" };
        static const std::set<std::string> wanGroup { "仟万", "佰万", "拾万" };
        auto in = [](const std::string& m, std::initializer_list<const char*> set) {
            for (const char* s : set)
                if (m == s)
                    return true;
            return false;
        };
        auto zeroText = [&](int pos, const std::string& m) -> std::string {
            const bool yi = yiGroup.count(m) != 0;
            const bool wan = wanGroup.count(m) != 0;
            switch (pos) {
            case 3: return !m.empty() && m != "佰亿" ? "零" : "";
            case 4: return !m.empty() && m != "拾亿" ? "零" : "";
            case 5: return !m.empty() && m != "亿" ? "亿零" : "";
            case 6: return yi ? "亿零" : m == "亿" ? "零" : "";
            case 7: return yi ? "亿零" : in(m, { "亿", "仟万" }) ? "零" : "";
            case 8: return yi ? "亿零" : in(m, { "亿", "仟万", "佰万" }) ? "零" : "";
            case 9: return yi ? "亿零" : m == "亿" ? "零" : wan ? "万零" : "";
            case 10: return yi ? "亿零" : wan ? "万零" : in(m, { "亿", "万" }) ? "零" : "";
            case 11: return yi ? "亿零" : wan ? "万零" : in(m, { "亿", "万", "仟" }) ? "零" : "";
            case 12: return yi ? "亿零" : wan ? "万零" : in(m, { "亿", "万", "仟", "佰" }) ? "零" : "";
            case 14:
            case 15:
                if (yi)
                    return "亿元零";
                if (wan)
                    return "万元零";
                if (in(m, { "亿", "万", "仟", "佰", "拾" }))
                    return "元零";
                return pos == 15 && m == "元" ? "零" : "";
            default: return "";
            }
        };

        std::string text = std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "")
            + std::to_string(cents % 100);
        text = std::string(15 - text.size(), ' ') + text;
        std::string out;
        std::string m;
        for (int pos = 1; pos <= 15; ++pos) {
            const char c = text[static_cast<std::size_t>(pos - 1)];
            if (pos == 13 || c == ' ' || c == '0')
                continue;
            out += zeroText(pos, m);
            out += digit[static_cast<std::size_t>(c - '0')];
            out += unit[static_cast<std::size_t>(pos - 1)];
            m = marker[static_cast<std::size_t>(pos - 1)];
        }
        if (yiGroup.count(m))
            out += "亿元";
        else if (wanGroup.count(m))
            out += "万元";
        else if (in(m, { "亿", "万", "仟", "佰", "拾" }))
            out += "元";
        if (m != "角" && m != "分")
            out += "整";
        return out;
    }

    // Catches a zero text or closing unit that differs from the position table for any pattern
    // of zero places below 10^12; zeros are drawn often so that every gap between groups occurs.
    TEST(NumberToCN, FollowsThePositionTableBelowOneTrillion)
    {
        std::mt19937_64 random(20150107);
        std::uniform_int_distribution<int> pick(0, 17);
        std::uniform_int_distribution<int> length(1, 14);
        for (int i = 0; i < 30000; ++i) {
            std::uint64_t cents = 0;
            const int places = length(random);
            for (int p = 0; p < places; ++p) {
                const int d = pick(random);
                cents = cents * 10 + static_cast<std::uint64_t>(d < 9 ? 0 : d - 8);
            }
            if (cents == 0)
                continue;
            const auto units = static_cast<std::int64_t>(cents) * 100;
            const std::string expected = byPositionTable(cents);
            if (NumberToCN(Currency::fromUnits(units)) != expected) {
                ADD_FAILURE() << "cents " << cents << ": got " << NumberToCN(Currency::fromUnits(units))
                              << ", table gives " << expected;
                return;
            }
            ASSERT_EQ(NumberToCN(Currency::fromUnits(-units)), "负" + expected) << cents;
        }
    }

} // namespace
} // namespace tarnvel
