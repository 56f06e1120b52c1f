/*
 * Holds one table row per object kind and finds a row by its enum value, so callers can read a
 * kind's traits instead of switching on it.
 */
#include "engine/model/objectkinds.h"

#include <algorithm>

namespace tarnvel::engine {

const std::vector<ObjectKindInfo>& objectKindInfos()
{
    static const std::vector<ObjectKindInfo> table {
        { ObjectKind::Text, "text", "文本", 30, 6, "文本", true, true, false, 1 },
        { ObjectKind::Line, "line", "线条", 40, 0, nullptr, false, false, true, 1 },
        { ObjectKind::Rect, "rect", "矩形", 30, 15, nullptr, false, false, true, 1 },
        { ObjectKind::Barcode, "barcode", "条码", 40, 15, "123456789012", true, true, false, 1 },
        { ObjectKind::Image, "image", "图片", 20, 20, nullptr, false, true, false, 1 },
        { ObjectKind::Gradient, "gradient", "渐变", 30, 15, nullptr, false, false, true, 3 },
    };
    return table;
}

// Searches by value, so row order does not matter for a match; a kind without a row gets the first
// one, text.
const ObjectKindInfo& objectKindInfo(ObjectKind kind)
{
    const auto& table = objectKindInfos();
    const auto it = std::find_if(table.begin(), table.end(), [&](const ObjectKindInfo& k) { return k.kind == kind; });
    return it != table.end() ? *it : table.front();
}

} // namespace tarnvel::engine
