#pragma once

#include "engine/model/model.h"

#include <vector>

namespace tarnvel::engine {

// One kind of report object, described once: its name in the file and caption in the
// designer, the size the designer puts it down at, what it holds and how the engine treats it,
// and the file format version a template holding it needs. The file, the property grid, the
// template check, the compiler, the designer's insert tool and table columns take it from here;
// how each kind is laid out stays with the band placer, which draws every kind.
struct ObjectKindInfo {
    ObjectKind kind;
    const char* name;
    const char* caption;
    double defaultWidth;  // mm, as the insert tool puts it down
    double defaultHeight;
    const char* defaultText; // the text or data it starts with; nullptr: none
    bool holdsText;    // its text (or barcode data) is a text with [expression] parts
    bool printsContent; // prints something that another object printed over would spoil
    bool isFrame;      // lines and fills around or under the others: part of no table column
    int formatVersion; // the template file format version that first knew it
};

const std::vector<ObjectKindInfo>& objectKindInfos();
const ObjectKindInfo& objectKindInfo(ObjectKind kind);

} // namespace tarnvel::engine
