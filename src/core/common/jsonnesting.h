#pragma once

#include <string_view>

namespace tarnvel {

// How deep a JSON text the programs read may nest: the cloud's answers, templates, tables files.
// No real one comes near it. Copying a document tree, writing it out and walking it all recurse
// once per level, so a text nested some 100 000 deep would overflow the stack later; it is
// refused while it is read instead.
constexpr int MaxJsonNesting = 256;

// Whether the JSON text opens more than MaxJsonNesting arrays and objects inside each other,
// found by one pass over its characters (brackets inside strings do not count), without parsing it.
bool nestsTooDeep(std::string_view text);

} // namespace tarnvel
