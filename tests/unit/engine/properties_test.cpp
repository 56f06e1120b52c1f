#include "engine/model/objectkinds.h"
#include "engine/model/properties.h"
#include "engine/model/reportfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace tarnvel;
using namespace tarnvel::engine;

namespace {

// A value of the property's kind that differs from its default and passes its checks, so that
// it must travel through the file.
template<typename T>
std::optional<PropertyValue> otherValue(const PropertyDescription<T>& d)
{
    std::vector<PropertyValue> candidates;
    switch (d.kind) {
    case PropertyKind::Length:
    case PropertyKind::Number: candidates = { 12.5, 7.0 }; break;
    case PropertyKind::Integer: candidates = { 2, 90, 10 }; break;
    case PropertyKind::Bool: candidates = { true, false }; break;
    case PropertyKind::Text:
    case PropertyKind::Expression: candidates = { std::string("单号 [A.\"单据号\"]") }; break;
    case PropertyKind::Color: candidates = { std::string("#123456") }; break;
    case PropertyKind::Enum:
        for (const EnumChoice& c : d.choices)
            candidates.push_back(c.name);
        break;
    case PropertyKind::Font: candidates = { FontSpec { "黑体", 12, true, true, true } }; break;
    case PropertyKind::Frame: candidates = { Frame { true, false, true, false, 0.5, "#ff0000" } }; break;
    case PropertyKind::Margins: candidates = { Margins { 1, 2, 3, 4 } }; break;
    }
    for (const PropertyValue& v : candidates)
        if (!(v == d.defaultValue) && checkValue(d, v).empty())
            return v;
    return std::nullopt;
}

Report withOneOfEach()
{
    Report r;
    Band b;
    b.id = 1;
    b.kind = BandKind::MasterData;
    ReportObject o;
    o.id = 2;
    b.objects.push_back(o);
    r.bands.push_back(b);
    return r;
}

template<typename T, typename Place>
void expectEveryPropertyTravels(const std::vector<PropertyDescription<T>>& list, Place place)
{
    for (const PropertyDescription<T>& d : list) {
        SCOPED_TRACE(d.key);
        EXPECT_FALSE(d.caption.isEmpty());
        const std::optional<PropertyValue> value = otherValue(d);
        ASSERT_TRUE(value) << "no value besides the default passes the property's checks";
        Report report = withOneOfEach();
        T& element = place(report);
        d.set(element, *value);
        EXPECT_EQ(d.get(element), *value);
        const std::string text = serializeReport(report);
        EXPECT_NE(text.find("\"" + d.key + "\""), std::string::npos);
        Result<Report> back = parseReport(text);
        ASSERT_TRUE(back.ok()) << back.error().text() << "\n" << text;
        EXPECT_EQ(*back, report);
    }
}

} // namespace

// A property the writer writes but the reader refuses, reads into another member, or leaves out
// would lose an operator's design on the next save; this covers every described property, so a
// new one is checked by adding it.
TEST(Properties, EveryPropertyOfEveryElementTravelsThroughTheFile)
{
    expectEveryPropertyTravels(pageProperties(), [](Report& r) -> PageSettings& { return r.page; });
    expectEveryPropertyTravels(bandProperties(), [](Report& r) -> Band& { return r.bands[0]; });
    expectEveryPropertyTravels(allObjectProperties(), [](Report& r) -> ReportObject& { return r.bands[0].objects[0]; });
    expectEveryPropertyTravels(fontProperties(), [](Report& r) -> FontSpec& { return r.bands[0].objects[0].font; });
    expectEveryPropertyTravels(frameProperties(), [](Report& r) -> Frame& { return r.bands[0].objects[0].frame; });
}

// The grid lists per kind what applies: a text's font, a barcode's symbology, a data band's
// dataset, never one kind's property on another.
TEST(Properties, GridListsWhatAppliesToTheKind)
{
    auto keys = [](const auto& list) {
        std::vector<std::string> out;
        for (const auto* d : list)
            out.push_back(d->key);
        return out;
    };
    const auto has = [](const std::vector<std::string>& keys, const char* key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    const auto text = keys(objectProperties(ObjectKind::Text));
    const auto barcode = keys(objectProperties(ObjectKind::Barcode));
    const auto line = keys(objectProperties(ObjectKind::Line));
    const auto data = keys(bandProperties(BandKind::MasterData));
    const auto header = keys(bandProperties(BandKind::PageHeader));
    EXPECT_TRUE(has(text, "font") && has(text, "x") && !has(text, "symbology"));
    EXPECT_TRUE(has(barcode, "symbology") && has(barcode, "text") && !has(barcode, "wordWrap"));
    EXPECT_TRUE(has(line, "frame") && !has(line, "text") && !has(line, "fill"));
    EXPECT_TRUE(has(data, "dataset") && has(data, "rowsPerPage") && !has(data, "printOnFirstPage"));
    EXPECT_TRUE(has(header, "printOnFirstPage") && !has(header, "dataset"));
    EXPECT_TRUE(findObjectProperty("kind")->readOnly);
}

// Catches an object kind missing from its description table, or a part of the engine that no
// longer takes its name, caption or file version from there.
TEST(ObjectKinds, EveryKindIsDescribedOnceAndTheFileAndGridTakeItFromThere)
{
    const auto& infos = tarnvel::engine::objectKindInfos();
    ASSERT_EQ(infos.size(), static_cast<std::size_t>(tarnvel::engine::ObjectKind::Gradient) + 1);
    for (const tarnvel::engine::ObjectKindInfo& info : infos) {
        SCOPED_TRACE(info.name);
        EXPECT_EQ(&tarnvel::engine::objectKindInfo(info.kind), &info);
        EXPECT_EQ(tarnvel::engine::objectKindFromName(info.name), info.kind);
        EXPECT_EQ(tarnvel::engine::objectKindName(info.kind), info.name);
        tarnvel::engine::Report r;
        tarnvel::engine::Band b;
        b.kind = tarnvel::engine::BandKind::ReportTitle;
        tarnvel::engine::ReportObject o;
        o.kind = info.kind;
        o.width = info.defaultWidth;
        o.height = info.defaultHeight;
        b.objects.push_back(o);
        r.bands.push_back(b);
        (void)tarnvel::engine::assignElementIds(r);
        EXPECT_EQ(tarnvel::engine::formatVersionOf(r), std::max(2, info.formatVersion));
        const auto back = tarnvel::engine::parseReport(tarnvel::engine::serializeReport(r));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->bands[0].objects[0].kind, info.kind);
    }
    bool captioned = false;
    for (const tarnvel::engine::EnumChoice& c : tarnvel::engine::objectKindChoices())
        captioned = captioned || c.caption == QStringLiteral("渐变");
    EXPECT_TRUE(captioned);
}
