/*
 * Turns the text of an object into literal and expression parts once, then prints it against a
 * context as often as needed. compileText finds the end of each bracketed expression with
 * closingBracket, parses the inside against the caller's symbols and stores the parts in text
 * order. evaluateText walks them in that order and passes each expression value through
 * formatValue. Syntax errors come out of compiling, so printing returns a plain string.
 */
#include "engine/expressions/textexpr.h"

#include "engine/common/engineerror.h"

namespace tarnvel::engine {

std::size_t closingBracket(std::string_view text, std::size_t open)
{
    int depth = 1;
    // The quote character that is open, or 0; a different quote character inside the quoted text
    // does not end it.
    char quote = 0;
    for (std::size_t j = open + 1; j < text.size(); ++j) {
        const char c = text[j];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']' && --depth == 0) {
            return j;
        }
    }
    return std::string_view::npos;
}

Result<TextTemplate> compileText(std::string_view text, Symbols& symbols)
{
    TextTemplate out;
    std::string literal;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '[') {
            literal += text[i++];
            continue;
        }
        // Checked before the search for a closing bracket: "[[x] [A]" gives the literal "[x] " and
        // the expression A.
        if (i + 1 < text.size() && text[i + 1] == '[') {
            literal += '[';
            i += 2;
            continue;
        }
        const std::size_t j = closingBracket(text, i);
        if (j == std::string_view::npos)
            return makeError(EngineError::Expression, "\"[\" without \"]\"", std::string(text));
        Result<Node> node = parseExpression(text.substr(i + 1, j - i - 1), symbols);
        if (!node)
            return node.error();
        // Empty literals are not stored, so "[A]" compiles to a single expression part and an
        // empty text to none.
        if (!literal.empty())
            out.parts.push_back(TextTemplate::Part { std::move(literal), false, {} });
        literal.clear();
        out.parts.push_back(TextTemplate::Part { {}, true, std::move(*node) });
        i = j + 1;
    }
    if (!literal.empty())
        out.parts.push_back(TextTemplate::Part { std::move(literal), false, {} });
    return out;
}

std::string formatValue(const Value& value, const std::string& format)
{
    if (format.empty())
        return toText(value);
    if (const auto* date = std::get_if<DateTime>(&value))
        return formatDateTime(format, *date);
    // Without a digit placeholder the pattern is no number pattern, so a number keeps its plain
    // text.
    if (format.find_first_of("0#") == std::string::npos)
        return toText(value);
    if (std::holds_alternative<double>(value))
        return formatFloat(format, std::get<double>(value));
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (const auto number = parseNumber(*text))
            return formatFloat(format, *number);
    }
    return toText(value);
}

std::string evaluateText(const TextTemplate& text, const EvalContext& context, const std::string& format)
{
    if (text.parts.size() == 1 && !text.parts[0].isExpression)
        return text.parts[0].literal;
    std::string out;
    for (const TextTemplate::Part& part : text.parts) {
        if (part.isExpression)
            out += formatValue(evaluate(part.expression, context), format);
        else
            out += part.literal;
    }
    return out;
}

} // namespace tarnvel::engine
