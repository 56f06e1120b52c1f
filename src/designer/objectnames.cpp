/*
 * Names new objects: defaultObjectName proposes the field an object shows or else the caption of
 * its kind, and uniqueObjectName adds a number when a proposal is already taken in the report.
 */
#include "designer/objectnames.h"

#include "engine/model/properties.h"

#include <set>

namespace tarnvel::designer {

namespace {

// The field of a lone reference: `B."货号"` or `"货号"` gives 货号; anything else nothing.
std::string fieldOf(const std::string& reference)
{
    const std::size_t open = reference.find('"');
    // The size test rejects a lone quote, which would be both the opening and the closing one.
    if (open == std::string::npos || reference.size() < open + 2 || reference.back() != '"')
        return {};
    const std::string prefix = reference.substr(0, open);
    if (!prefix.empty() && (prefix.back() != '.' || prefix.find_first_of(" []()+-*/,") != std::string::npos))
        return {};
    // For B."货号" the quote is at 2 and the length is 10 bytes, so 6 bytes are taken from position
    // 3.
    const std::string field = reference.substr(open + 1, reference.size() - open - 2);
    // A quote left inside means several references: B."a" + B."c" passes the tests above but is
    // rejected here.
    return field.find('"') == std::string::npos ? field : std::string();
}

} // namespace

std::string uniqueObjectName(const engine::Report& report, const std::string& base)
{
    std::set<std::string> taken;
    for (const engine::Band& band : report.bands)
        for (const engine::ReportObject& o : band.objects)
            taken.insert(o.name);
    if (!taken.count(base))
        return base;
    // Numbering starts at 2 and takes the first gap: with 货号 and 货号3 taken, the result is 货号2.
    for (int n = 2;; ++n)
        if (const std::string name = base + std::to_string(n); !taken.count(name))
            return name;
}

std::string defaultObjectName(const engine::ReportObject& object)
{
    std::string field;
    if (!object.imageField.empty())
        field = fieldOf(object.imageField);
    else if (object.text.size() > 2 && object.text.front() == '[' && object.text.back() == ']')
        field = fieldOf(object.text.substr(1, object.text.size() - 2));
    if (!field.empty())
        return field;
    const std::string kind = engine::objectKindName(object.kind);
    for (const engine::EnumChoice& choice : engine::objectKindChoices())
        if (choice.name == kind)
            return choice.caption.toStdString();
    return kind;
}

} // namespace tarnvel::designer
