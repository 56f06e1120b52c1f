// Print conditions and conditional style through the layout, the PDF writer and a label
// printer's raster: what a false condition leaves out is not printed anywhere, takes no height,
// and a styled text carries its style into every output.
#include "engine/layout/templatecheck.h"
#include "engine/model/reportfile.h"
#include "engine/output/pagerenderer.h"
#include "engine/output/rawprint/monoraster.h"
#include "engine/reportengine.h"
#include "layoutfixture.h"
#include "rendertools.h"

#include <gtest/gtest.h>
#include "tests/support/notonwindows.h"

#include <algorithm>

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

constexpr std::uint32_t Red = 0xffff0000;
constexpr std::uint32_t Yellow = 0xffffff00;

// Three lines, the second with a negative quantity: its style number prints only where the
// quantity is positive, the quantity in red, bold, on yellow where it is negative; a summary
// band that prints only for another document, then the closing line.
Report conditionalReport(bool withHiddenBand = true)
{
    Report r = smallPageReport();
    ReportObject style = text("[B.\"款号\"]", 0, 0, 30, 5);
    style.printWhen = "B.\"数量\" > 0";
    ReportObject quantity = text("[B.\"数量\"]", 40, 0, 30, 5);
    quantity.styleWhen = "B.\"数量\" < 0";
    quantity.styleTextColor = "#ff0000";
    quantity.styleBold = true;
    quantity.styleFill = "#ffff00";
    r.bands.push_back(band(BandKind::MasterData, 6, { style, quantity }, "B"));
    if (withHiddenBand) {
        Band other = band(BandKind::ReportSummary, 15, { text("另一张单据", 0, 0, 60, 5) });
        other.printWhen = "A.\"单据号\" = 'XS999'";
        r.bands.push_back(other);
    }
    r.bands.push_back(band(BandKind::ReportSummary, 6, { text("谢谢惠顾", 0, 0, 60, 5) }));
    (void)assignElementIds(r);
    return r;
}

ReportTables conditionalTables()
{
    ReportTables tables;
    fillTables(tables, { { "K1", 1 }, { "K2", -2 }, { "K3", 3 } });
    return tables;
}

const Primitive* textPrimitive(const Laid& laid, const std::string& s)
{
    for (const Primitive& p : laid.prepared.pages.at(0).items)
        if (p.kind == Primitive::Kind::Text && laid.prepared.strings[p.ref] == s)
            return &p;
    return nullptr;
}

} // namespace

TEST(PrintConditions, FalseConditionsLeaveOutObjectsAndBandsAndStylesFollowTheirCondition)
{
    const ReportTables tables = conditionalTables();
    const Laid laid = lay(conditionalReport(), tables);
    ASSERT_EQ(laid.prepared.pages.size(), 1u);
    const std::vector<std::string> texts = laid.texts(0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "K1"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "K2"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "K3"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "另一张单据"), 0);
    // The band left out takes no height: the page is the page without it.
    const Laid without = lay(conditionalReport(false), tables);
    EXPECT_EQ(laid.yOf(0, "谢谢惠顾"), without.yOf(0, "谢谢惠顾"));
    EXPECT_EQ(laid.prepared.pages[0].items.size(), without.prepared.pages[0].items.size());

    const Primitive* negative = textPrimitive(laid, "-2");
    const Primitive* positive = textPrimitive(laid, "3");
    ASSERT_TRUE(negative && positive);
    EXPECT_EQ(negative->color, Red);
    EXPECT_NE(positive->color, Red);
    EXPECT_TRUE(laid.prepared.fonts.at(negative->font).bold);
    EXPECT_FALSE(laid.prepared.fonts.at(positive->font).bold);
    const auto fills = std::count_if(laid.prepared.pages[0].items.begin(), laid.prepared.pages[0].items.end(),
        [](const Primitive& p) { return p.kind == Primitive::Kind::Rect && p.fill == Yellow; });
    EXPECT_EQ(fills, 1);
}

TEST(PrintConditions, ThePdfAndALabelPrintersRasterShowWhatTheLayoutShows)
{
    TARNVEL_NOT_ON_WINDOWS("reads its output back with poppler-utils, zbarimg or other Linux programs, which a Windows program cannot start under Wine");
    TempFolder folder("tarnvel-conditions");
    const ReportTables tables = conditionalTables();
    ReportEngine engine(tables, reportFunctions());
    engine.setReport(conditionalReport());
    const std::string pdf = folder.file("conditions.pdf");
    ASSERT_TRUE(engine.exportPdf(pdf).ok());
    const std::string words = runTool("pdftotext -layout " + shellQuoted(pdf) + " -");
    EXPECT_NE(words.find("K1"), std::string::npos) << words;
    EXPECT_NE(words.find("K3"), std::string::npos);
    EXPECT_EQ(words.find("K2"), std::string::npos);
    EXPECT_EQ(words.find("另一张单据"), std::string::npos);
    EXPECT_NE(words.find("谢谢惠顾"), std::string::npos);

    // On a 203 dpi head: the band left out leaves the raster as if it were not there, and the
    // bold negative quantity is darker than the same text unstyled.
    const double dpmm = 203 / 25.4;
    const auto raster = [&](const Report& report) {
        const Laid laid = lay(report, tables);
        PageRenderer renderer(laid.prepared);
        return rasterPage(renderer, laid.prepared, 0, dpmm, 800);
    };
    // The first text a fresh process rasters may differ from later ones by a dot (the font's
    // first use); the comparison is of pages rastered alike.
    (void)raster(conditionalReport());
    const MonoRaster with = raster(conditionalReport());
    const MonoRaster without = raster(conditionalReport(false));
    EXPECT_EQ(with.bits, without.bits);
    Report plain = conditionalReport();
    plain.bands[0].objects[1].styleWhen.clear();
    const MonoRaster unstyled = raster(plain);
    const auto dots = [](const MonoRaster& r) {
        int n = 0;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                n += r.black(x, y) ? 1 : 0;
        return n;
    };
    EXPECT_GT(dots(with), dots(unstyled));
}

// Catches a condition that does not parse, or names a field the tables lack, going unreported,
// and a template using conditions saved as a version older programs would misprint.
TEST(PrintConditions, TheCheckAndTheFileKnowThem)
{
    Report r = conditionalReport();
    r.bands[0].objects[0].printWhen = "B.\"数量\" >";
    r.bands[0].objects[1].styleWhen = "B.\"金额\" < 0";
    const FunctionRegistry& functions = reportFunctions();
    const CheckFields fields { { "A", { "单据号" } }, { "B", { "款号", "数量" } } };
    const std::vector<CheckFinding> findings = checkTemplate(r, functions, fields);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].issue, CheckIssue::BadExpression);
    EXPECT_NE(findings[0].where.find("打印条件"), std::string::npos) << findings[0].where;
    EXPECT_EQ(findings[1].issue, CheckIssue::UnknownField);

    EXPECT_EQ(formatVersionOf(conditionalReport()), 4);
    EXPECT_EQ(formatVersionOf(conditionalReport(false)), 4); // the object conditions alone
    Report none = conditionalReport(false);
    none.bands[0].objects[0].printWhen.clear();
    none.bands[0].objects[1].styleWhen.clear();
    EXPECT_EQ(formatVersionOf(none), 2);
    const Result<Report> back = parseReport(serializeReport(conditionalReport()));
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, conditionalReport());
}
