#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnvel::engine {

class FunctionRegistry;
struct Symbols;

// Where a template's text or expression would fail to compile, found while it is being edited
// or checked.
struct SyntaxFault {
    std::size_t offset = 0; // in bytes of the checked text, where the fault was found
    std::string message;    // the parser's message without its position (see errorWords)
};

// A lone expression without brackets, as a group condition holds it.
std::optional<SyntaxFault> expressionSyntax(std::string_view expression, const FunctionRegistry& functions);
// A text with [expression] parts, as text objects and barcodes hold it, by the rules the
// engine's text compiler has: "[[" is a literal "[", brackets inside quotes do not count, and
// brackets nest.
std::optional<SyntaxFault> textSyntax(std::string_view text, const FunctionRegistry& functions);

// The same, collecting into `symbols` (with its functions set) the fields the text names.
std::optional<SyntaxFault> expressionSyntax(std::string_view expression, Symbols& symbols);
std::optional<SyntaxFault> textSyntax(std::string_view text, Symbols& symbols);

} // namespace tarnvel::engine
