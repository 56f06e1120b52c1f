/*
 * Numbers each distinct text of a report for primitives to refer to, and measures text by fixed
 * proportions of the font's em instead of real glyphs.
 */
#include "engine/layout/pages.h"

#include "engine/text/measurer.h"

namespace tarnvel::engine {

std::uint32_t PreparedReport::intern(std::string_view text)
{
    auto it = m_stringIds.find(text);
    if (it != m_stringIds.end())
        return it->second;
    const auto id = static_cast<std::uint32_t>(strings.size());
    strings.emplace_back(text);
    m_stringIds.emplace(strings.back(), id);
    return id;
}

void PreparedReport::clearStrings()
{
    // Both go together: an id left in the map would point past the emptied list.
    strings.clear();
    m_stringIds.clear();
}

double FixedMeasurer::width(std::string_view text, const FontSpec& font)
{
    double ems = 0;
    // Beyond ASCII, only a UTF-8 character's first byte counts, so "A中" is 0.5 + 1.0 = 1.5 em.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
            ems += 0.5;
        else if ((c & 0xC0) != 0x80)
            ems += 1.0;
    }
    return ems * emMm(font);
}

FontMetricsMm FixedMeasurer::metrics(const FontSpec& font)
{
    const double em = emMm(font);
    return FontMetricsMm { em, 0.25 * em, 1.25 * em };
}

} // namespace tarnvel::engine
