/*
 * Repairs the element ids of a report and looks up paper sizes by name. Ids are changed in place
 * in the caller's report, while papers come from one table that lives until the program ends.
 */
#include "engine/model/model.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace tarnvel::engine {

ElementId assignElementIds(Report& report)
{
    // The highest id must be known before the first is given, so that a fresh id cannot match one
    // further down: ids 5, 5, 0 become 5, 6, 7.
    ElementId highest = 0;
    for (const Band& band : report.bands) {
        highest = std::max(highest, band.id);
        for (const ReportObject& object : band.objects)
            highest = std::max(highest, object.id);
    }
    std::set<ElementId> taken;
    auto give = [&](ElementId& id) {
        // The first element in band order keeps a shared id; later ones get a fresh one.
        if (id == 0 || !taken.insert(id).second) {
            id = ++highest;
            taken.insert(id);
        }
    };
    for (Band& band : report.bands) {
        give(band.id);
        for (ReportObject& object : band.objects)
            give(object.id);
    }
    return highest;
}

const std::vector<PaperSize>& knownPapers()
{
    static const std::vector<PaperSize> papers {
        { "A4", 210, 297, "A4" },
        { "A5", 148, 210, "A5" },
        { "B5", 176, 250, "B5" },
        { "Letter", 215.9, 279.4, "美式信纸" },
        { "241x140", 241, 140, "241×140毫米连续纸" }, // continuous forms on dot-matrix printers
        { "241x93", 241, 93, "241×93毫米连续纸" },
        { "Roll80", 80, 297, "80毫米卷纸" }, // receipt rolls: the height is the longest piece; usually continuous
        { "Roll58", 58, 297, "58毫米卷纸" },
    };
    return papers;
}

const PaperSize* findPaper(const std::string& name)
{
    for (const PaperSize& paper : knownPapers()) {
        const std::string known = paper.name;
        if (known.size() != name.size())
            continue;
        bool same = true;
        // The casts matter: tolower is undefined for negative char values, which UTF-8 bytes can
        // be.
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(known[i]))
                == std::tolower(static_cast<unsigned char>(name[i]));
        if (same)
            return &paper;
    }
    return nullptr;
}

} // namespace tarnvel::engine
