/*
 * Builds three text fragments for an embedded PDF font: its code-to-text map, its width list and
 * its name tag. The functions keep no state and do not call each other. Codes come out in
 * ascending order because the maps are sorted, while the tag depends on the order of its list.
 */
#include "engine/output/pdffontparts.h"

#include "engine/output/pdfsyntax.h"

#include <algorithm>
#include <utility>

namespace tarnvel::engine::pdf {

std::string toUnicodeCmap(const std::map<std::uint16_t, std::u16string>& texts)
{
    // Each code's text is the text its glyph was shaped from, never a guess from the font's
    // character map (which gives a CJK ideograph's radical as often as the ideograph).
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, const std::u16string*>> mapped;
    for (const auto& [code, text] : texts)
        if (code != 0)
            mapped.emplace_back(code, &text);
    // The number in front of a block must match its entries, so code 0 is dropped before counting:
    // 250 remaining codes give blocks of 100, 100 and 50.
    for (std::size_t from = 0; from < mapped.size(); from += 100) {
        const std::size_t to = std::min(mapped.size(), from + 100);
        cmap += std::to_string(to - from) + " beginbfchar\n";
        for (std::size_t k = from; k < to; ++k) {
            cmap += '<';
            appendHex16(cmap, mapped[k].first);
            cmap += "> <";
            for (char16_t c : *mapped[k].second)
                appendHex16(cmap, c);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

std::string cidWidths(const std::map<std::uint16_t, int>& widths)
{
    std::string out;
    for (auto it = widths.begin(); it != widths.end();) {
        out += std::to_string(it->first) + " [";
        std::uint32_t next = it->first;
        // A gap in the codes ends the run: widths 500, 600 and 250 for codes 3, 4 and 7 give "3
        // [500 600 ] 7 [250 ] ".
        for (; it != widths.end() && it->first == next; ++it, ++next)
            out += std::to_string(it->second) + ' ';
        out += "] ";
    }
    return out;
}

std::string subsetTag(const std::vector<std::uint32_t>& glyphs)
{
    // Each id is folded into a running hash, so the order of the ids matters as well as their
    // values.
    std::uint32_t hash = 2166136261u;
    for (std::uint32_t g : glyphs)
        hash = (hash ^ g) * 16777619u;
    std::string tag;
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag += static_cast<char>('A' + hash % 26);
    return tag;
}

} // namespace tarnvel::engine::pdf
