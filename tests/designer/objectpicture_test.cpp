/*
 * Compares two lists of drawing primitives: those ObjectPicture builds for a single object and
 * those the engine prepares for a page holding all the objects. The first test walks the page list
 * with one running index, so order and number of primitives must agree as well as their values.
 * The second covers text the engine would evaluate, where the picture shows the expression itself,
 * or sample bars for a barcode.
 */
#include "designer/objectpicture.h"
#include "engine/expressions/functions.h"
#include "engine/reportengine.h"

#include <gtest/gtest.h>

namespace tarnvel::designer {
namespace {

using engine::ObjectKind;
using engine::Primitive;

// Position and size are in millimetres, with x and y counted from the band's corner.
engine::ReportObject object(ObjectKind kind, double x, double y, double w, double h)
{
    engine::ReportObject o;
    o.kind = kind;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    return o;
}

// The canvas draws an object from the same primitives the engine prints: for objects without
// expressions, the picture equals the object's share of the printed page, moved to the origin.
TEST(ObjectPicture, MatchesWhatTheEnginePrintsForEachKind)
{
    std::vector<engine::ReportObject> objects;
    engine::ReportObject title = object(ObjectKind::Text, 5, 2, 40, 14);
    title.text = "批发出库单 wholesale delivery note, wrapped over lines";
    title.hAlign = engine::HAlign::Center;
    title.vAlign = engine::VAlign::Middle;
    title.font.sizePt = 12;
    title.font.bold = true;
    title.frame.left = title.frame.bottom = true;
    title.fill = "#eeeeee";
    objects.push_back(title);
    engine::ReportObject turned = object(ObjectKind::Text, 50, 0, 8, 30);
    turned.text = "竖排 90";
    // A turned text checks that rotation reaches the primitives in both paths, together with an
    // alignment other than the default.
    turned.rotation = 90;
    turned.hAlign = engine::HAlign::Right;
    objects.push_back(turned);
    engine::ReportObject box = object(ObjectKind::Rect, 60, 1, 30, 10);
    box.fill = "#ffeecc";
    box.frame.widthMm = 0.5;
    objects.push_back(box);
    engine::ReportObject rule = object(ObjectKind::Line, 0, 20, 120, 0);
    rule.frame.color = "#336699";
    objects.push_back(rule);
    engine::ReportObject ean = object(ObjectKind::Barcode, 95, 2, 40, 15);
    // Twelve digits are given; the thirteenth of an EAN-13 is a check digit that follows from
    // them.
    ean.symbology = engine::Symbology::Ean13;
    ean.text = "690123456789";
    objects.push_back(ean);
    engine::ReportObject qr = object(ObjectKind::Barcode, 140, 0, 20, 20);
    qr.symbology = engine::Symbology::QrCode;
    qr.text = "TARNVEL";
    qr.showText = false;
    objects.push_back(qr);

    // One title band 40 mm high holds everything. The lowest object ends at 30 mm, so the objects
    // fit the band and one page is expected.
    engine::Report report;
    engine::Band band;
    band.kind = engine::BandKind::ReportTitle;
    band.height = 40;
    band.objects = objects;
    report.bands.push_back(band);
    engine::FunctionRegistry functions;
    ReportTables tables;
    Result<engine::PreparedReport> printed = engine::prepareReport(report, tables, functions);
    ASSERT_TRUE(printed.ok());
    ASSERT_EQ(printed->pages.size(), 1u);
    const std::vector<Primitive>& page = printed->pages.front().items;

    PictureContext context;
    // Position in the page's list, carried across objects: each picture must match the run of
    // primitives that starts where the previous one ended.
    std::size_t next = 0;
    for (const engine::ReportObject& o : objects) {
        // Puts kind and rotation into one number, so a failure tells the turned text from the
        // upright one.
        SCOPED_TRACE(static_cast<int>(o.kind) * 100 + o.rotation);
        ObjectPicture picture;
        picture.build(o, report, context);
        const engine::PreparedReport& drawn = picture.primitives();
        const std::vector<Primitive>& items = drawn.pages.front().items;
        ASSERT_GT(items.size(), 0u);
        // Stops before page[next++] could read past the end when a picture has more primitives
        // than the page has left.
        ASSERT_LE(next + items.size(), page.size());
        // The band starts at the margins (10, 10).
        const float dx = static_cast<float>(10 + o.x);
        // For the title at (5, 2) the shift is 15 and 12 mm: the margin plus its place in the
        // band.
        const float dy = static_cast<float>(10 + o.y);
        for (const Primitive& p : items) {
            const Primitive& e = page[next++];
            EXPECT_EQ(p.kind, e.kind);
            EXPECT_EQ(p.rotation, e.rotation);
            EXPECT_EQ(p.color, e.color);
            EXPECT_EQ(p.fill, e.fill);
            EXPECT_NEAR(p.x + dx, e.x, 1e-3);
            EXPECT_NEAR(p.y + dy, e.y, 1e-3);
            EXPECT_NEAR(p.lineWidth, e.lineWidth, 1e-6);
            // A line keeps its end point in w and h, so these shift with the origin too: an end x
            // of 120 in the picture must be 130 on the page. For other kinds they are sizes and
            // stay as they are.
            if (p.kind == Primitive::Kind::Line) {
                EXPECT_NEAR(p.w + dx, e.w, 1e-3);
                EXPECT_NEAR(p.h + dy, e.h, 1e-3);
            } else {
                EXPECT_NEAR(p.w, e.w, 1e-3);
                EXPECT_NEAR(p.h, e.h, 1e-3);
            }
            if (p.kind == Primitive::Kind::Text) {
                // ref and font are indexes into each report's own tables and may differ between
                // the two, so the entries they point to are compared.
                EXPECT_EQ(drawn.strings[p.ref], printed->strings[e.ref]);
                EXPECT_EQ(drawn.fonts[p.font], printed->fonts[e.font]);
            }
        }
    }
    // Primitives left over here would be something the engine prints and the canvas does not show.
    EXPECT_EQ(next, page.size());
}

TEST(ObjectPicture, ExpressionsShowLiterallyAndBarcodesOfExpressionsShowASample)
{
    PictureContext context;
    engine::Report report;
    engine::ReportObject t = object(ObjectKind::Text, 0, 0, 60, 6);
    t.text = "[B.\"货号\"]";
    ObjectPicture picture;
    picture.build(t, report, context);
    ASSERT_EQ(picture.primitives().strings.size(), 1u);
    EXPECT_EQ(picture.primitives().strings.front(), "[B.\"货号\"]");

    // An expression in brackets is no valid content for some of these codes, EAN-13 for one, which
    // takes digits alone; the picture must still look like a barcode for each of them.
    for (auto symbology : { engine::Symbology::Code128, engine::Symbology::Ean13, engine::Symbology::Code39,
             engine::Symbology::QrCode }) {
        SCOPED_TRACE(static_cast<int>(symbology));
        engine::ReportObject b = object(ObjectKind::Barcode, 0, 0, 40, 15);
        b.symbology = symbology;
        b.text = "[B.\"条码\"]";
        ObjectPicture bars;
        bars.build(b, report, context);
        const auto& items = bars.primitives().pages.front().items;
        // Bars, not the error text.
        EXPECT_GT(std::count_if(items.begin(), items.end(), [](const Primitive& p) { return p.kind == Primitive::Kind::Rect; }), 5);
    }
}

} // namespace
} // namespace tarnvel::designer
