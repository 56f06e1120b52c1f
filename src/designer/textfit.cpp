#include "designer/textfit.h"

#include "engine/bandplacer.h"

namespace tarnvel::designer {

bool textOverflows(const engine::ReportObject& o, engine::TextBreaker& breaker, int fontId)
{
    if (o.kind != engine::ObjectKind::Text || o.text.empty() || o.text.find('[') != std::string::npos)
        return false;
    // The same measures as the engine's text placing: padding, the line length in the text's
    // direction, a first line always shown and every further one only when it fits.
    const bool across = (o.rotation / 90) % 2 == 1;
    const double lineLength = across ? o.height : o.width;
    const double stackHeight = across ? o.width : o.height;
    const double room = lineLength - 2 * engine::TextPaddingX;
    const auto& lines = breaker.lines(o.text, o.font, fontId, room, o.wordWrap);
    for (const engine::BrokenLine& line : lines)
        if (line.width > room + 0.01)
            return true;
    if (o.canGrow || lines.size() < 2)
        return false;
    const double lineHeight = breaker.metrics(o.font, fontId).lineHeight;
    const double block = static_cast<double>(lines.size()) * lineHeight;
    double top = engine::TextPaddingY;
    if (o.vAlign == engine::VAlign::Middle)
        top = (stackHeight - block) / 2;
    else if (o.vAlign == engine::VAlign::Bottom)
        top = stackHeight - engine::TextPaddingY - block;
    return top + block > stackHeight + 0.01;
}

} // namespace tarnvel::designer
