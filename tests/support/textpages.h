#pragma once

#include "engine/layout/pages.h"

#include <string>
#include <vector>

namespace tarnvel::testing {

// Prepared A5 pages, one per text, each holding just that text in the default font near its
// top-left corner: what a preview's outline and its files need.
inline engine::PreparedReport textPages(const std::vector<std::string>& texts)
{
    engine::PreparedReport report;
    report.fonts.push_back({});
    for (const std::string& text : texts) {
        engine::PreparedPage page { 148, 210, {} };
        engine::Primitive item;
        item.kind = engine::Primitive::Kind::Text;
        item.color = 0xff000000;
        item.ref = report.intern(text);
        item.x = 15;
        item.y = 20;
        item.w = 40;
        page.items.push_back(item);
        report.pages.push_back(page);
    }
    return report;
}

} // namespace tarnvel::testing
