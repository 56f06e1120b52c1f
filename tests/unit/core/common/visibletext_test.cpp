#include "core/common/visibletext.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tarnvel;

// Catches a control character that reaches a log line or a terminal as it is (a line feed
// starting a forged line, ESC sending a terminal command, NUL cutting the text), and text that
// needs no escape (Chinese, a Windows path) changed on its way.
TEST(VisibleText, EscapesControlsAndLeavesTheRestAlone)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string in;
        std::string shown;
    };
    const Case cases[] = {
        { "plain Chinese and ASCII", "正在打印 SK2611290001 ... ok", "正在打印 SK2611290001 ... ok" },
        { "backslashes stay", "C:\\打印\\prt_1302.fr5", "C:\\打印\\prt_1302.fr5" },
        { "a line feed forging a line", "SK1\n正在打印 FAKE-LINE ... ok", "SK1\\n正在打印 FAKE-LINE ... ok" },
        { "carriage return and tab", "a\r\nb\tc", "a\\r\\nb\\tc" },
        { "ESC, BEL and NUL", "x\x1b[2J\x07"s + '\0' + "y", "x\\x1b[2J\\x07\\x00y" },
        { "DEL", "a\x7f", "a\\x7f" },
        { "C1 control CSI as UTF-8", "a\xc2\x9b" "31m", "a\\u009b31m" },
        { "line and paragraph separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\u2028b\\u2029" },
        { "a byte that is no UTF-8", "a\x9b" "b\xff", "a\\x9bb\\xff" },
        { "a sequence cut short at the end", "单\xe5\x8f", "单\\xe5\\x8f" },
        { "an overlong slash", "\xc0\xaf", "\\xc0\\xaf" },
        { "four-byte characters stay", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(visibleText(c.in), c.shown);
    }
    EXPECT_EQ(visibleLines("{\n\t\"a\": \"\x1b\"\r\n}"), "{\n\t\"a\": \"\\x1b\"\\r\n}");
}

// Catches JSON output that keeps DEL, C1 controls or line separators raw (a terminal takes
// U+009B for a command), or that changes the values a JSON reader gets.
TEST(VisibleText, JsonKeepsItsValuesWithControlsEscaped)
{
    const std::string value = "A\x7f\xc2\x9b\xe2\x80\xa8\x1b 单";
    const std::string dumped = nlohmann::json { { "number", value } }.dump();
    const std::string shown = jsonWithVisibleControls(dumped);
    EXPECT_EQ(shown, "{\"number\":\"A\\u007f\\u009b\\u2028\\u001b 单\"}");
    EXPECT_EQ(nlohmann::json::parse(shown).at("number").get<std::string>(), value);
}
