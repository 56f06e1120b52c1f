#include "engine/common/errorwords.h"

#include "core/common/coreerror.h"
#include "engine/common/engineerror.h"
#include "engine/expressions/expression.h"
#include "engine/expressions/functions.h"
#include "engine/model/reportfile.h"

#include <gtest/gtest.h>

using namespace tarnvel;
using namespace tarnvel::engine;

// Catches an engine message shown to an operator in English, a name or number inside it lost
// in the translation, and an unknown message garbled instead of passed on.
TEST(ErrorWords, EngineMessagesReadInChinese)
{
    struct Case {
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        { "value expected at position 31", "此处缺少值（位置 31）" },
        { "unknown function \"SUMTOSTRING\" at position 12", "未知的函数 \"SUMTOSTRING\"（位置 12）" },
        { "IIF: wrong number of arguments at position 9", "IIF：参数个数不对（位置 9）" },
        { "cannot write the template file", "无法写入模板文件" },
        { "the disk is full: cannot write the template file", "磁盘空间不足，无法写入模板文件" },
        { "the template file is larger than 64 MB", "模板文件大于 64 MB" },
        { "rows per page must be 0 to 1000", "每页行数应为 0 到 1000" },
        { "unknown paper \"A3\"", "未知的纸张 \"A3\"" },
        { "something new", "something new" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(errorWords(std::string(c.english)), c.chinese);
    }
    EXPECT_EQ(errorWords(makeError(EngineError::Template, "a second page header", "bands[3] \"页眉2\"")),
        "有第二个页眉（bands[3] \"页眉2\"）");
}

// Catches an engine failure that reaches the operator in English: a code of core's catalogue
// reads as core says it (the same words as the job's log line), and every message the engine's
// outputs, barcodes and tables files give reads in Chinese.
TEST(ErrorWords, OutputsBarcodesAndTablesFilesReadInChinese)
{
    EXPECT_EQ(errorWords(makeError(CoreError::TooManyPages, "the report runs over 10000 pages")), "报表页数超出上限");
    EXPECT_EQ(errorWords(makeError(CoreError::PrinterMissing, "printer not found", "Kitchen")), "打印机不存在 Kitchen");
    const char* messages[] = { "CUPS is not installed (libcups2)", "this kind of printer link is not available here",
        "no preview window is available here", "the page is too large for an image", "no data to encode",
        "EAN-13 needs 12 or 13 digits", "cannot encode: Error 800: Invalid character in data", "bad data: EAN-8 需要 7 位数字", "out of memory",
        "cannot open the tables file", "not valid JSON (at byte 17)", "not a JSON object", "expected a list of fields",
        "expected a list of records", "expected an object or a list", "a field needs a name",
        "the field kind must be a text", "unknown field kind \"blob2\"", "unknown dataset (one of A, B, C, D)",
        "more values than fields", "no field \"货号\"", "field \"货号\" is named twice", "width must be a whole number from 1",
        "more than 200 fields", "more than 100000 records in the tables",
        "more than 1000000 values (records times fields) in the tables", "a function needs a name and a body",
        "function already registered", "the report runs over 10000 pages" };
    for (const char* english : messages) {
        SCOPED_TRACE(english);
        // No English word is left outside the quoted names.
        const std::string words = errorWords(std::string(english));
        int run = 0;
        bool quoted = false;
        for (char c : words) {
            quoted = c == '"' ? !quoted : quoted;
            run = !quoted && c >= 'a' && c <= 'z' ? run + 1 : 0;
            EXPECT_LT(run, 3) << words;
        }
    }
}

// Catches parser messages that the table does not know: each fault the parser reports reads in
// Chinese, whatever its position.
TEST(ErrorWords, EveryParserFaultIsTranslated)
{
    const FunctionRegistry functions = reportFunctionRegistry();
    const char* broken[] = { "1 +", "(1", "'abc", "A.", "<A.\"x\"", "<1>", "1 ? 2", "Foo#", "IIF(1)", "SUM(1, 2)",
        "NOSUCH(1)", "1.2.3" };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        Symbols symbols;
        symbols.functions = &functions;
        const Result<Node> parsed = parseExpression(text, symbols);
        ASSERT_FALSE(parsed.ok());
        const std::string words = errorWords(parsed.error().message);
        EXPECT_NE(words, parsed.error().message);
        for (const char* english : { "expected", "unknown", "unexpected", "wrong", "position", "invalid", "unclosed" })
            EXPECT_EQ(words.find(english), std::string::npos) << words;
    }
}
