#include "engine/expressions/expression.h"
#include "engine/expressions/functions.h"
#include "engine/expressions/textexpr.h"
#include "layoutfixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarnvel::engine;

namespace {

// Field values by "dataset.field"; a missing field is empty, as for tables that lack it.
class MapContext : public EvalContext {
public:
    explicit MapContext(const Symbols& symbols) : m_symbols(symbols) { }
    std::map<std::string, Value> values;
    Value field(int slot) const override
    {
        const FieldSlot& f = m_symbols.fields[static_cast<std::size_t>(slot)];
        auto it = values.find(f.dataset + "." + f.field);
        return it == values.end() ? Value() : it->second;
    }
    Value aggregate(int id) const override { return static_cast<double>(100 + id); }
    Value special(Special which) const override
    {
        return which == Special::Page ? 2.0 : which == Special::TotalPages ? 5.0 : 7.0;
    }
    tarnvel::DateTime now() const override { return { 2026, 12, 14, 15, 4, 5, 0 }; }

private:
    const Symbols& m_symbols;
};

struct Fixture {
    FunctionRegistry functions;
    Symbols symbols;
    Fixture()
    {
        (void)registerReportFunctions(functions);
        symbols.functions = &functions;
    }
    std::string text(const std::string& source, const std::map<std::string, Value>& values = {},
        const std::string& format = {})
    {
        auto compiled = compileText(source, symbols);
        if (!compiled)
            return "ERROR: " + compiled.error().message;
        MapContext context(symbols);
        context.values = values;
        return evaluateText(*compiled, context, format);
    }
};

} // namespace

// Each case is an operator or function rule whose breakage prints a wrong figure or text.
TEST(Expression, EvaluatesTemplateText)
{
    const std::map<std::string, Value> row {
        { "A.单据号", std::string("PF001") }, { "B.数量", 3.0 }, { "B.单价", 12.5 },
        { "B.金额文本", std::string("7.25") }, { "A.日期", tarnvel::DateTime { 2026, 3, 5 } },
        { "B.备注", std::string("") },
    };
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        { "单号:[A.\"单据号\"]", "单号:PF001" },
        { "[<A.\"单据号\">]", "PF001" },
        { "[A.单据号]", "PF001" },
        { "[B.\"数量\" * B.\"单价\"]", "37.5" },
        { "[B.\"数量\" + B.\"金额文本\"]", "10.25" },         // numeric text adds as a number
        { "[A.\"单据号\" + '-' + B.\"数量\"]", "PF001-3" },   // text joins
        { "[1 + 2 * 3 - (4 - 1) / 3]", "6" },
        { "[7 div 2]/[7 mod 2]", "3/1" },
        { "[IIF(B.\"数量\" > 2, '多', '少')]", "多" },
        { "[IIF(B.\"备注\" = '', '无', B.\"备注\")]", "无" },
        { "[not (1 = 1) or 2 >= 2 and 'a' < 'b']", "True" },
        { "[FormatFloat('#,##0.00', 1234.5)]", "1,234.50" },
        { "[FormatDateTime('yyyy年mm月dd日', A.\"日期\")]", "2026年03月05日" },
        { "[Copy('批发销售单', 3, 2)][Length('批发')]", "销售2" },
        { "[Trim('  x ')][UpperCase('ab')][Round(2.5)][Abs(-1.5)]", "xAB31.5" },
        { "第[Page#]页 共[TotalPages#]页 行[Line#]", "第2页 共5页 行7" },
        { "[SUM(B.\"数量\")]|[count]", "100|101" },
        { "[sumtostr(1234567.89)]", "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分" },
        { "[SumToStr(B.\"数量\" * B.\"单价\")]", "叁拾柒元伍角" },
        { "[Date]", "2026-12-14" },
        { "[[不是表达式]", "[不是表达式]" },
        { "[1 / 0]", "" }, // division by zero prints empty rather than failing the job
        // Positions and decimals far beyond any text are held in range, not overflowed.
        { "[Copy('批发', -99999999999999999999, 2)]|[Copy('批发', 2, 99999999999999999999)]", "|发" },
        { "[Round(2.345, 99999999999999999999)]|[Round(2.5, -99999999999999999999)]", "2.345|3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Fixture f;
        EXPECT_EQ(f.text(c.source, row), c.expected);
    }
}

// Design sessions and printers define different fields; a missing one must print empty,
// also inside arithmetic and functions.
TEST(Expression, FieldTheTablesLackPrintsEmpty)
{
    Fixture f;
    EXPECT_EQ(f.text("[A.\"没有\"]"), "");
    EXPECT_EQ(f.text("<[A.\"没有\"]>"), "<>");
    EXPECT_EQ(f.text("[A.\"没有\" + 1]"), "1");
    EXPECT_EQ(f.text("[SUMTOSTR(A.\"没有\")]"), "");
}

TEST(Expression, DisplayFormatAppliesToNumbersAndDates)
{
    Fixture f;
    const std::map<std::string, Value> row { { "B.金额", 1234.5 }, { "B.文本金额", std::string("8") },
        { "A.日期", tarnvel::DateTime { 2026, 1, 2, 3, 4, 5 } }, { "A.名称", std::string("上衣") } };
    EXPECT_EQ(f.text("¥[B.\"金额\"]", row, "#,##0.00"), "¥1,234.50");
    EXPECT_EQ(f.text("[B.\"文本金额\"]", row, "0.00"), "8.00");
    EXPECT_EQ(f.text("[A.\"日期\"]", row, "yyyy/mm/dd"), "2026/01/02");
    EXPECT_EQ(f.text("[A.\"名称\"]", row, "0.00"), "上衣");
    EXPECT_EQ(f.text("[B.\"金额\"]", row, "yyyy"), "1234.5"); // a date pattern leaves numbers alone
}

// A typo must be reported at load with its position, not print something odd.
TEST(Expression, ParseErrorsAreReported)
{
    // A damaged file must not exhaust the stack with nesting.
    const std::string deep = "[" + std::string(5000, '(') + "1" + std::string(5000, ')') + "]";
    const std::string negations = "[" + std::string(5000, '-') + "1]";
    const std::string broken[] = { "[1 +]", "[IIF(1, 2)]", "[Shell('rm')]", "[A.\"x]", "[(1 + 2]", "[Foo#]", "[1 2]", "abc [1", deep, negations };
    for (const std::string& source : broken) {
        SCOPED_TRACE(source.substr(0, 40));
        Fixture f;
        EXPECT_EQ(f.text(source).rfind("ERROR: ", 0), 0u) << f.text(source);
    }
}

// Trees are walked by recursion (evaluated, copied, destroyed), so their height is bounded when
// they are parsed: a text of 50 000 additions overflowed the stack on every job of its type.
// Chains up to the bound, nesting included, evaluate; beyond it every kind of chain is an error,
// and a template holding one fails to compile naming its object.
TEST(Expression, ChainsEvaluateUpToTheBoundAndAreRefusedBeyondIt)
{
    const auto chain = [](int terms, const std::string& op) {
        std::string s = "1";
        for (int i = 1; i < terms; ++i)
            s += op + "1";
        return s;
    };
    struct Case {
        std::string what;
        std::string source;
        const char* expected; // nullptr: refused as too deep
    };
    const Case cases[] = {
        { "200 additions", "[" + chain(200, "+") + "]", "200" },
        { "additions up to the bound", "[" + chain(MaxExpressionHeight, "+") + "]", "1000" },
        { "products up to the bound", "[" + chain(MaxExpressionHeight, "*") + "]", "1" },
        { "a chain at the bound inside a call", "[IIF(1 = 1, " + chain(MaxExpressionHeight - 1, "-") + ", 0)]", "-997" },
        { "a chain past the bound inside a call", "[IIF(1 = 1, " + chain(MaxExpressionHeight, "-") + ", 0)]", nullptr },
        { "50 000 additions", "[" + chain(50'000, "+") + "]", nullptr },
        { "50 000 divisions", "[" + chain(50'000, " div ") + "]", nullptr },
        { "50 000 ands", "[" + chain(50'000, " and ") + "]", nullptr },
        { "50 000 ors", "[" + chain(50'000, " or ") + "]", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const std::string printed = f.text(c.source);
        if (c.expected)
            EXPECT_EQ(printed, c.expected);
        else
            EXPECT_EQ(printed.rfind("ERROR: expression too deep", 0), 0u) << printed.substr(0, 80);
    }

    using namespace tarnvel::engine::testing;
    Report report;
    report.bands.push_back(band(BandKind::ReportTitle, 10, { text("ok", 0, 0, 50, 5), text("[" + chain(50'000, "+") + "]", 0, 5, 50, 5) }));
    report.bands[0].name = "标题";
    report.bands[0].objects[1].name = "Memo2";
    const auto compiled = compileReport(report, reportFunctions());
    ASSERT_FALSE(compiled.ok());
    EXPECT_EQ(compiled.error().where, "bands[0] \"标题\" objects[1] \"Memo2\".text");
    EXPECT_NE(compiled.error().message.find("too deep"), std::string::npos) << compiled.error().message;
}

// SUMTOSTR is registered once under its declaration; the name is case-insensitive and a
// second registration is refused rather than shadowing the first.
TEST(Expression, ReportFunctionRegistry)
{
    FunctionRegistry registry;
    ASSERT_TRUE(registerReportFunctions(registry).ok());
    const UserFunction* f = registry.find("SumToStr");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f, registry.find("SUMTOSTR"));
    EXPECT_EQ(f->declaration, "function SumToStr(curr:Currency):String");
    EXPECT_EQ(f->category, "自定义函数");
    EXPECT_EQ(f->description, "将小写金额转换为大写金额");
    EXPECT_FALSE(registerReportFunctions(registry).ok());
    EXPECT_EQ(registry.functions().size(), 1u);
}
