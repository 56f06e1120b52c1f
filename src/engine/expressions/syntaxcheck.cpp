#include "engine/expressions/syntaxcheck.h"

#include "engine/expressions/expression.h"
#include "engine/expressions/functions.h"
#include "engine/expressions/textexpr.h"

namespace tarnvel::engine {

namespace {

// The parser ends its messages with " at position N" (1-based, in bytes of the expression).
// Takes that off the message and gives the 0-based byte offset, or 0 when there is none.
std::size_t takePosition(std::string& message)
{
    static const std::string Marker = " at position ";
    const std::size_t at = message.rfind(Marker);
    if (at == std::string::npos)
        return 0;
    const std::string digits = message.substr(at + Marker.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    message.erase(at);
    const std::size_t position = std::stoul(digits);
    return position > 0 ? position - 1 : 0;
}

// Parses the expression `length` bytes long at `offset` into `whole`; a fault's offset is
// given in the whole text.
std::optional<SyntaxFault> parseAt(std::string_view whole, std::size_t offset, std::size_t length, Symbols& symbols)
{
    const Result<Node> parsed = parseExpression(whole.substr(offset, length), symbols);
    if (parsed)
        return std::nullopt;
    SyntaxFault fault;
    fault.message = parsed.error().message;
    fault.offset = std::min(whole.size(), offset + takePosition(fault.message));
    return fault;
}

} // namespace

std::optional<SyntaxFault> expressionSyntax(std::string_view expression, const FunctionRegistry& functions)
{
    Symbols symbols;
    symbols.functions = &functions;
    return expressionSyntax(expression, symbols);
}

std::optional<SyntaxFault> textSyntax(std::string_view text, const FunctionRegistry& functions)
{
    Symbols symbols;
    symbols.functions = &functions;
    return textSyntax(text, symbols);
}

std::optional<SyntaxFault> expressionSyntax(std::string_view expression, Symbols& symbols)
{
    return parseAt(expression, 0, expression.size(), symbols);
}

std::optional<SyntaxFault> textSyntax(std::string_view text, Symbols& symbols)
{
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '[') {
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '[') {
            i += 2;
            continue;
        }
        const std::size_t j = closingBracket(text, i);
        if (j == std::string_view::npos)
            return SyntaxFault { i, "\"[\" without \"]\"" };
        if (std::optional<SyntaxFault> fault = parseAt(text, i + 1, j - i - 1, symbols))
            return fault;
        i = j + 1;
    }
    return std::nullopt;
}

} // namespace tarnvel::engine
