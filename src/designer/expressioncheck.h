#pragma once

#include <QString>

namespace tarnvel::engine {
class FunctionRegistry;
}

namespace tarnvel::designer {

// What the engine's parser says about a text or an expression, and where the fault is.
struct ExpressionCheck {
    bool ok = true;
    int position = -1; // index into the checked QString where the error was found; -1 when ok
    QString message;   // the parser's message, for the operator
};

// A text with [expression] parts, as text objects and barcodes hold it ("[[" is a literal "[").
ExpressionCheck checkReportText(const QString& text, const engine::FunctionRegistry& functions);
// A lone expression without brackets, as a group condition holds it.
ExpressionCheck checkExpression(const QString& expression, const engine::FunctionRegistry& functions);

} // namespace tarnvel::designer
