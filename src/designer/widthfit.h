#pragma once

#include "engine/model/model.h"
#include "engine/model/templatedocument.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace tarnvel::designer {

// A layout fitted to another printable width: every object's horizontal position and width
// scaled by the same factor (heights and rows stay), fonts made smaller with the layout but
// never below a least size. A heading (a text without fields) that its narrowed box would cut
// wraps onto a second line where its row has the height, else gets smaller, below the least
// size if need be but not below HeadingFloorPt. What it could not fit, or fitted only below
// the least size, is listed for the author, one line per object; the field texts held at the
// least size are one line together.
struct WidthFit {
    static constexpr double HeadingFloorPt = 5;
    double scale = 1;
    std::vector<std::pair<engine::ElementId, engine::RectMm>> geometry;
    std::vector<std::pair<engine::ElementId, engine::FontSpec>> fonts;
    std::vector<engine::ElementId> wrapped; // headings that now wrap
    std::vector<QString> unfitted;
    bool empty() const { return geometry.empty() && fonts.empty() && wrapped.empty(); }
};

// The width objects can use on this page: the paper as it lies less the side margins, and on a
// raw printer no more than lies under its head (a 58 mm roll prints 48 mm); `left` is where it
// begins in band millimetres (beyond 0 where the head starts inside the left margin's edge).
struct PrintableSpan {
    double left = 0;
    double width = 0;
};
PrintableSpan printableSpan(const engine::PageSettings& page);
double printableWidth(const engine::PageSettings& page);
// The right edge of the rightmost object, in band millimetres; 0 without objects.
double contentWidth(const engine::Report& report);

// Whether a text as fitted (its new width and font) is cut by its box when printed; judges only
// what it can tell without data (see textOverflows).
using TextCutOff = std::function<bool(const engine::ReportObject& fitted)>;

// With `cutOff` a literal text (a heading, a caption) is listed when it would really be cut at
// its fitted size, and not merely because its font is held at the least size. The layout from 0
// to `fromWidth` goes to `toLeft` .. `toLeft + toWidth`.
WidthFit planWidthFit(const engine::Report& report, double fromWidth, double toWidth, double minFontPt,
    const TextCutOff& cutOff = {}, double toLeft = 0);

// The fit as one undo step named `text`.
void applyWidthFit(engine::TemplateDocument& document, const WidthFit& fit, const QString& text);

} // namespace tarnvel::designer
