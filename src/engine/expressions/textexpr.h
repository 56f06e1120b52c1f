#pragma once

#include "engine/expressions/expression.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::engine {

// The text of an object: literal parts and [expression] parts, compiled once.
// "[[" stands for a literal "[".
struct TextTemplate {
    struct Part {
        std::string literal;
        bool isExpression = false;
        Node expression;
    };
    std::vector<Part> parts;

    bool isConstant() const { return parts.empty() || (parts.size() == 1 && !parts[0].isExpression); }
};

// The position of the "]" that closes the "[" at `open`, skipping brackets inside quotes and
// nested brackets; npos when the text ends first.
std::size_t closingBracket(std::string_view text, std::size_t open);

Result<TextTemplate> compileText(std::string_view text, Symbols& symbols);

// The printed text; `format` (a number or date pattern) applies to every expression part whose
// value is a number, a text that reads as a number, or a date.
std::string evaluateText(const TextTemplate& text, const EvalContext& context, const std::string& format);

// A value with a display format applied, as described above; without a format its plain text.
std::string formatValue(const Value& value, const std::string& format);

} // namespace tarnvel::engine
