#pragma once

#include "engine/model/model.h"

#include <string_view>

namespace tarnvel::engine {

struct FontMetricsMm {
    double ascent = 0;
    double descent = 0;
    double lineHeight = 0;
};

// Text measurement for layout, in millimetres. The Qt implementation measures with the real
// fonts; tests use fixed metrics so that pagination does not depend on the machine.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double width(std::string_view text, const FontSpec& font) = 0;
    virtual FontMetricsMm metrics(const FontSpec& font) = 0;
};

// Every ASCII character half an em wide, every other character one em; ascent one em, descent a
// quarter em, line height 1.25 em. One em is the font size in points.
class FixedMeasurer : public TextMeasurer {
public:
    double width(std::string_view text, const FontSpec& font) override;
    FontMetricsMm metrics(const FontSpec& font) override;
    static double emMm(const FontSpec& font) { return font.sizePt * 25.4 / 72.0; }
};

} // namespace tarnvel::engine
