/*
 * Runs the engine's syntax checks on text from the designer and turns a reported fault into a
 * position and a message the editor can show.
 */
#include "designer/expressioncheck.h"

#include "engine/common/errorwords.h"
#include "engine/expressions/syntaxcheck.h"

#include <algorithm>
#include <string>

namespace tarnvel::designer {

namespace {

// A byte offset into the UTF-8 text, as an index into the QString made from it.
int qtIndex(const std::string& utf8, std::size_t byteOffset)
{
    // QString counts UTF-16 units: byte offset 3, after one three-byte Chinese character, becomes
    // index 1. An offset past the end is cut to the text's length.
    byteOffset = std::min(byteOffset, utf8.size());
    return static_cast<int>(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(byteOffset)).size());
}

ExpressionCheck shown(const std::string& utf8, const std::optional<engine::SyntaxFault>& fault)
{
    if (!fault)
        return {};
    return { false, qtIndex(utf8, fault->offset), QString::fromStdString(engine::errorWords(fault->message)) };
}

} // namespace

ExpressionCheck checkExpression(const QString& expression, const engine::FunctionRegistry& functions)
{
    const std::string text = expression.toStdString();
    // Blank input is refused here, before the parser, with the fault at index 0.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return { false, 0, QStringLiteral("表达式为空") };
    return shown(text, engine::expressionSyntax(text, functions));
}

ExpressionCheck checkReportText(const QString& text, const engine::FunctionRegistry& functions)
{
    const std::string utf8 = text.toStdString();
    return shown(utf8, engine::textSyntax(utf8, functions));
}

} // namespace tarnvel::designer
