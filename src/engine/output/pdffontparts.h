#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The parts of an embedded composite font that are plain text built from its codes, apart from
// the objects that hold them, so that their bytes can be pinned by tests.
namespace tarnvel::engine::pdf {

// The ToUnicode CMap of a font whose codes are two bytes: each code's text (UTF-16, as many
// units as the glyph was shaped from), 100 codes to a bfchar block, in code order. Code 0
// (.notdef) has no text.
std::string toUnicodeCmap(const std::map<std::uint16_t, std::u16string>& texts);

// The inside of a CIDFont's /W array: each run of consecutive codes as "first [w w ... ] ",
// widths in thousandths of the em.
std::string cidWidths(const std::map<std::uint16_t, int>& widths);

// The tag before a subset font's name: six capitals from the glyph ids it holds, in the order
// they were first drawn.
std::string subsetTag(const std::vector<std::uint32_t>& glyphs);

} // namespace tarnvel::engine::pdf
