#pragma once

#include "core/common/result.h"
#include "engine/expressions/expression.h"
#include "engine/expressions/textexpr.h"
#include "engine/model/model.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarnvel::engine {

class FunctionRegistry;

enum class AggregateScope { Report, Page, Group };

struct CompiledObject {
    const ReportObject* model = nullptr;
    TextTemplate text;          // text objects and barcode data
    int font = 0;               // index into CompiledReport::fonts
    int imageSlot = -1;         // field slot of an image field
    int embeddedImage = -1;     // index into the model's images
    std::uint32_t textColor = 0xFF000000;
    std::uint32_t fill = 0;
    std::uint32_t frameColor = 0xFF000000;
    std::uint32_t startColor = 0; // gradients
    std::uint32_t endColor = 0;
    std::optional<Node> printWhen;  // printed only where true
    std::optional<Node> styleWhen;  // texts: styled where true
    std::uint32_t styleTextColor = 0; // 0: the text's own colour
    std::uint32_t styleFill = 0;      // 0: the text's own fill
    int styleFont = 0;                // the font when styled (bold when asked)
};

struct CompiledBand {
    const Band* model = nullptr;
    std::vector<CompiledObject> objects;
    std::optional<Node> condition; // group headers
    std::optional<Node> printWhen; // printed, and taking height, only where true
    bool needsMeasuring = false;   // can grow or shrink: its height depends on the texts
};

// A data band with the bands that belong to it, in the order of the file: a column header and
// group headers (outermost first) before it, group footers (innermost first) and a footer after.
struct Section {
    int columnHeader = -1;
    std::vector<int> groupHeaders;
    int master = -1;
    std::vector<int> groupFooters;
    int footer = -1;
};

struct AggregateUse {
    int section = 0;
    AggregateScope scope = AggregateScope::Report;
    int groupLevel = 0;
};

// A template ready to run: every expression parsed once and every band placed in its section.
// Keeps a copy of the model, so it stays valid however the caller's report changes; its parts
// point into that copy, hence it is shared, never copied.
struct CompiledReport {
    CompiledReport() = default;
    CompiledReport(const CompiledReport&) = delete;
    CompiledReport& operator=(const CompiledReport&) = delete;

    Report model;
    Symbols symbols;
    std::vector<CompiledBand> bands;
    std::vector<int> titles;
    int pageHeader = -1;
    int pageFooter = -1;
    std::vector<int> summaries;
    std::vector<Section> sections;
    std::vector<FontSpec> fonts;
    std::vector<AggregateUse> aggregates; // parallel to symbols.aggregates
};

// Errors name the band and object whose text does not parse.
Result<std::shared_ptr<const CompiledReport>> compileReport(const Report& report, const FunctionRegistry& functions);

// "#rrggbb" or "#aarrggbb" to 0xAARRGGBB; empty or invalid text is 0 (nothing drawn).
std::uint32_t parseColor(const std::string& text);

} // namespace tarnvel::engine
