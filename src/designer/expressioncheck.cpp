#include "designer/expressioncheck.h"

#include "engine/errorwords.h"
#include "engine/expression.h"
#include "engine/functions.h"
#include "engine/textexpr.h"

#include <string>

namespace tarnvel::designer {

namespace {

// The parser ends its messages with " at position N" (1-based, in bytes of the expression).
// Takes that off the message and gives the 0-based byte offset, or -1 when there is none.
std::ptrdiff_t takePosition(std::string& message)
{
    static const std::string Marker = " at position ";
    const std::size_t at = message.rfind(Marker);
    if (at == std::string::npos)
        return -1;
    const std::string digits = message.substr(at + Marker.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    message.erase(at);
    return std::stol(digits) - 1;
}

// A byte offset into the UTF-8 text, as an index into the QString made from it.
int qtIndex(const std::string& utf8, std::size_t byteOffset)
{
    byteOffset = std::min(byteOffset, utf8.size());
    return static_cast<int>(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(byteOffset)).size());
}

// Parses one expression that starts at `offset` bytes into `whole`; the failure's position is
// given in the whole text.
bool parseAt(const std::string& whole, std::size_t offset, std::size_t length, const engine::FunctionRegistry& functions,
    ExpressionCheck& out)
{
    engine::Symbols symbols;
    symbols.functions = &functions;
    const std::string_view expression = std::string_view(whole).substr(offset, length);
    const Result<engine::Node> parsed = engine::parseExpression(expression, symbols);
    if (parsed)
        return true;
    std::string message = parsed.error().message;
    const std::ptrdiff_t at = takePosition(message);
    out.ok = false;
    out.message = QString::fromStdString(engine::errorWords(message));
    out.position = qtIndex(whole, offset + static_cast<std::size_t>(at < 0 ? 0 : at));
    return false;
}

} // namespace

ExpressionCheck checkExpression(const QString& expression, const engine::FunctionRegistry& functions)
{
    ExpressionCheck out;
    const std::string text = expression.toStdString();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        return { false, 0, QStringLiteral("表达式为空") };
    }
    parseAt(text, 0, text.size(), functions, out);
    return out;
}

ExpressionCheck checkReportText(const QString& text, const engine::FunctionRegistry& functions)
{
    // The same bracket rules as the engine's text compiler: "[[" is literal, brackets inside
    // quotes do not count, and brackets nest.
    ExpressionCheck out;
    const std::string utf8 = text.toStdString();
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (utf8[i] != '[') {
            ++i;
            continue;
        }
        if (i + 1 < utf8.size() && utf8[i + 1] == '[') {
            i += 2;
            continue;
        }
        const std::size_t j = engine::closingBracket(utf8, i);
        if (j == std::string_view::npos)
            return { false, qtIndex(utf8, i), QStringLiteral("\"[\" 没有对应的 \"]\"") };
        if (!parseAt(utf8, i + 1, j - i - 1, functions, out))
            return out;
        i = j + 1;
    }
    return out;
}

} // namespace tarnvel::designer
