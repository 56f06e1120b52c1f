// Object texts and their [expressions] come from templates. The first line of the input is a
// display format, the rest the text: it must compile or give an error, and what compiles must
// evaluate without a crash or undefined arithmetic, whatever the field values.

#include "engine/expressions/expression.h"
#include "engine/expressions/functions.h"
#include "engine/expressions/textexpr.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace tarnvel::engine;

// Field values cycle through the kinds the tables give: empty, number, text, date, flag.
class FuzzContext : public EvalContext {
public:
    Value field(int slot) const override
    {
        switch (slot % 6) {
        case 0:
            return Value();
        case 1:
            return 12.5;
        case 2:
            return std::string("PF001");
        case 3:
            return std::string("-7.25");
        case 4:
            return tarnvel::DateTime { 2026, 12, 14, 15, 4, 5, 0 };
        default:
            return 0.0;
        }
    }
    Value aggregate(int id) const override { return id % 2 ? Value(0.0) : Value(1e308); }
    Value special(Special which) const override
    {
        return which == Special::Page ? 1.0 : which == Special::TotalPages ? 3.0 : 2.0;
    }
    tarnvel::DateTime now() const override { return { 2026, 12, 14, 15, 4, 5, 0 }; }
};

const FunctionRegistry& functions()
{
    static const FunctionRegistry registry = [] {
        FunctionRegistry r;
        (void)registerReportFunctions(r);
        return r;
    }();
    return registry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t eol = input.find('\n');
    const std::string format(
        eol == std::string_view::npos ? std::string_view() : input.substr(0, eol));
    const std::string_view text = eol == std::string_view::npos ? input : input.substr(eol + 1);

    Symbols symbols;
    symbols.functions = &functions();
    auto compiled = compileText(text, symbols);
    if (!compiled) {
        if (compiled.error().message.empty()) {
            std::fprintf(stderr, "expression error without a message\n");
            std::abort();
        }
        return 0;
    }
    FuzzContext context;
    (void)evaluateText(*compiled, context, format);
    for (const AggregateSpec& aggregate : symbols.aggregates)
        (void)evaluate(aggregate.arg, context);

    // The whole text as one expression, as conditions and aggregate arguments are read.
    Symbols single;
    single.functions = &functions();
    auto node = parseExpression(text, single);
    if (node)
        (void)formatValue(evaluate(*node, context), format);
    return 0;
}
