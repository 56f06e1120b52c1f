#include "engine/common/errorwords.h"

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
