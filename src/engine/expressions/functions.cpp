/*
 * Keeps the functions that expressions may call beside the built-in ones, and supplies SUMTOSTR.
 * The parser finds a function by name and stores a pointer to its entry, so registration belongs
 * before the first parse.
 */
#include "engine/expressions/functions.h"

#include "core/common/currency.h"
#include "core/report/numbertocn.h"
#include "engine/common/engineerror.h"

#include <cmath>

namespace tarnvel::engine {

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    // Compares against fixed letters instead of using the locale, so the bytes of UTF-8 names are
    // never altered.
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

Result<void> FunctionRegistry::add(UserFunction function)
{
    if (function.name.empty() || !function.call)
        return makeError(EngineError::Function, "a function needs a name and a body");
    if (find(function.name))
        return makeError(EngineError::Function, "function already registered", function.name);
    // Growing the vector may move its entries, which invalidates pointers that find returned
    // earlier.
    m_functions.push_back(std::move(function));
    return {};
}

const UserFunction* FunctionRegistry::find(std::string_view name) const
{
    const std::string wanted = upperAscii(name);
    for (const UserFunction& f : m_functions)
        if (upperAscii(f.name) == wanted)
            return &f;
    return nullptr;
}

Result<void> registerReportFunctions(FunctionRegistry& registry)
{
    UserFunction sumToStr;
    sumToStr.name = "SUMTOSTR";
    sumToStr.declaration = "function SumToStr(curr:Currency):String";
    sumToStr.category = "自定义函数";
    sumToStr.description = "将小写金额转换为大写金额";
    sumToStr.minArgs = 1;
    sumToStr.maxArgs = 1;
    // The parser holds calls to minArgs and maxArgs, so a parsed call brings exactly one argument.
    sumToStr.call = [](const std::vector<Value>& args) -> Value {
        // The argument becomes a currency amount rounded to four decimals; a text that is not
        // a number converts as nothing and prints empty.
        const std::optional<double> amount = toNumber(args.at(0));
        if (!amount || !std::isfinite(*amount))
            return {};
        return Sumtostr(Currency::fromDouble(*amount));
    };
    return registry.add(std::move(sumToStr));
}

FunctionRegistry reportFunctionRegistry()
{
    // The registry starts empty, so the name cannot be a duplicate and the result can be ignored.
    FunctionRegistry functions;
    (void)registerReportFunctions(functions);
    return functions;
}

} // namespace tarnvel::engine
