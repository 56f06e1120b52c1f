#include "layoutfixture.h"

#include "engine/layout/primitives.h"
#include "engine/model/reportfile.h"
#include "engine/output/pagerenderer.h"

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

ReportObject gradient(double x, double y, double w, double h)
{
    ReportObject o;
    o.kind = ObjectKind::Gradient;
    o.id = 2;
    o.name = "渐变1";
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    return o;
}

Report withObject(const ReportObject& o)
{
    Report r = smallPageReport();
    Band title = band(BandKind::ReportTitle, 40, { o });
    title.id = 1;
    r.bands.push_back(title);
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The filled strips of the first page, in the order they were placed.
std::vector<Primitive> fills(const Laid& laid)
{
    std::vector<Primitive> out;
    for (const Primitive& p : laid.prepared.pages.at(0).items)
        if (p.kind == Primitive::Kind::Rect && p.fill)
            out.push_back(p);
    return out;
}

} // namespace

// A gradient's keys must survive save and load, a default one must write none of them, and a
// template without a gradient must stay a version 2 file, byte for byte as before.
TEST(GradientFile, KeysRoundTripAndOnlyGradientsRaiseTheVersion)
{
    struct Case {
        const char* what;
        void (*change)(ReportObject&);
        std::vector<std::string> written;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        { "defaults", [](ReportObject&) {}, { R"("kind": "gradient")", R"("version": 3)" },
            { "startColor", "endColor", "direction" } },
        { "colours",
            [](ReportObject& o) {
                o.startColor = "#ff0000";
                o.endColor = "#800000ff";
            },
            { R"("startColor": "#ff0000")", R"("endColor": "#800000ff")" }, { "direction" } },
        { "vertical, no end colour",
            [](ReportObject& o) {
                o.direction = GradientDirection::Vertical;
                o.endColor.clear();
            },
            { R"("direction": "vertical")", R"("endColor": "")" }, { "startColor" } },
        { "framed", [](ReportObject& o) { o.frame.widthMm = 0.5; }, { R"("frame": {)", R"("width": 0.5)" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportObject o = gradient(5, 5, 30, 15);
        c.change(o);
        const Report report = withObject(o);
        const std::string text = serializeReport(report);
        for (const std::string& key : c.written)
            EXPECT_TRUE(contains(text, key)) << key << " missing in\n" << text;
        for (const std::string& key : c.absent)
            EXPECT_FALSE(contains(text, key)) << key << " written in\n" << text;
        const Result<Report> loaded = parseReport(text);
        ASSERT_TRUE(loaded.ok()) << loaded.error().text();
        EXPECT_EQ(*loaded, report);
        EXPECT_EQ(serializeReport(*loaded), text);
    }

    // A template from before gradients: same text back, still version 2, no gradient key in it.
    ReportObject rect = gradient(0, 0, 10, 10);
    rect.kind = ObjectKind::Rect;
    const std::string old = serializeReport(withObject(rect));
    EXPECT_TRUE(contains(old, R"("version": 2)")) << old;
    for (const char* key : { "startColor", "endColor", "direction" })
        EXPECT_FALSE(contains(old, key)) << key;
    const Result<Report> oldLoaded = parseReport(old);
    ASSERT_TRUE(oldLoaded.ok()) << oldLoaded.error().text();
    EXPECT_EQ(serializeReport(*oldLoaded), old);

    // A direction the program does not know is refused, naming the object and key.
    const Result<Report> bad = parseReport(R"({"format":"tarnvel-report","version":3,"bands":[{"kind":"reportTitle","height":5,)"
                                           R"("objects":[{"name":"G","kind":"gradient","x":0,"y":0,"width":1,"height":1,"direction":"diagonal"}]}]})");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().where, "bands[0] objects[0] \"G\".direction");
    EXPECT_TRUE(contains(bad.error().message, "unknown value \"diagonal\"")) << bad.error().message;
}

// The strips must run from the start colour to the end colour and cover exactly the box: a gap
// prints as a white line, a strip past the box paints over its neighbours.
TEST(GradientLayout, StripsGoFromStartToEndColourAndCoverTheBox)
{
    struct Case {
        const char* what;
        double w, h;
        GradientDirection direction;
        std::string start, end;
        std::size_t steps;
        std::uint32_t first, last;
    };
    const Case cases[] = {
        { "horizontal: one strip per half millimetre", 30, 15, GradientDirection::Horizontal, "#000000", "#ff0000", 60,
            0xFF000000, 0xFFFF0000 },
        { "vertical: along the height", 30, 15, GradientDirection::Vertical, "#ffffff", "#808080", 30, 0xFFFFFFFF,
            0xFF808080 },
        { "a part step counts as a step", 10.2, 4, GradientDirection::Horizontal, "#102030", "#405060", 21, 0xFF102030,
            0xFF405060 },
        { "at most 256 strips", 200, 20, GradientDirection::Horizontal, "#000000", "#ffffff", 256, 0xFF000000,
            0xFFFFFFFF },
        { "narrower than a step: one strip in the start colour", 0.3, 5, GradientDirection::Horizontal, "#00ff00",
            "#0000ff", 1, 0xFF00FF00, 0xFF00FF00 },
        { "no start colour fades in", 5, 5, GradientDirection::Horizontal, "", "#ff0000", 10, 0x00FF0000, 0xFFFF0000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportObject o = gradient(5, 6, c.w, c.h);
        o.direction = c.direction;
        o.startColor = c.start;
        o.endColor = c.end;
        o.frame.widthMm = 0;
        ReportTables tables;
        const Laid laid = lay(withObject(o), tables);
        const std::vector<Primitive> strips = fills(laid);
        ASSERT_EQ(strips.size(), c.steps);
        EXPECT_EQ(strips.front().fill, c.first);
        EXPECT_EQ(strips.back().fill, c.last);

        // On the page: margins 10 mm, the object at (5, 6) in the title band.
        const bool across = c.direction == GradientDirection::Horizontal;
        const double boxStart = across ? 15 : 16;
        const double boxLength = across ? c.w : c.h;
        const auto start = [&](const Primitive& p) -> double { return across ? p.x : p.y; };
        const auto length = [&](const Primitive& p) -> double { return across ? p.w : p.h; };
        EXPECT_NEAR(start(strips.front()), boxStart, 1e-4);
        EXPECT_NEAR(start(strips.back()) + length(strips.back()), boxStart + boxLength, 1e-4);
        for (std::size_t i = 0; i < strips.size(); ++i) {
            const Primitive& p = strips[i];
            EXPECT_NEAR(across ? p.y : p.x, across ? 16 : 15, 1e-4);
            EXPECT_NEAR(across ? p.h : p.w, across ? c.h : c.w, 1e-4);
            EXPECT_NEAR(start(p), boxStart + boxLength * double(i) / double(c.steps), 1e-4) << "strip " << i;
            EXPECT_LE(start(p) + length(p), boxStart + boxLength + 1e-4) << "strip " << i << " past the box";
            if (i + 1 < strips.size())
                EXPECT_GE(start(p) + length(p), start(strips[i + 1]) - 1e-4) << "gap after strip " << i;
        }
    }

    // Half way between black and red on three strips, rounded: the middle one is 0x80.
    ReportObject three = gradient(0, 0, 1.5, 2);
    three.startColor = "#000000";
    three.endColor = "#ff0000";
    ReportTables tables;
    const Laid laid = lay(withObject(three), tables);
    const std::vector<Primitive> strips = fills(laid);
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(strips[1].fill, 0xFF800000u);
    // The outline is a rectangle's: the frame's colour and width around the box, drawn last.
    const Primitive& outline = laid.prepared.pages.at(0).items.back();
    EXPECT_EQ(outline.kind, Primitive::Kind::Rect);
    EXPECT_EQ(outline.fill, 0u);
    EXPECT_EQ(outline.color, 0xFF000000u);
    EXPECT_FLOAT_EQ(outline.lineWidth, 0.2f);
    EXPECT_FLOAT_EQ(outline.w, 1.5f);
}

// Drawn antialiased (the preview, PDF viewers) with strip edges off the pixel grid, strips that
// only met would leave light seams; printed without antialiasing they must leave no white dot.
TEST(GradientLayout, RendersWithoutSeams)
{
    ReportObject o = gradient(3.3, 2, 10.2, 6);
    o.startColor = "#000000";
    o.endColor = "#101010";
    o.frame.widthMm = 0;
    ReportTables tables;
    const Laid laid = lay(withObject(o), tables);
    for (const bool antialiased : { false, true }) {
        SCOPED_TRACE(antialiased ? "antialiased" : "plain");
        constexpr double DotsPerMm = 11.81; // 300 dpi
        QImage image(int(100 * DotsPerMm), int(40 * DotsPerMm), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            PageRenderer renderer(laid.prepared);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, antialiased);
            renderer.render(painter, 0, DotsPerMm);
        }
        // Inside the box, one dot clear of its edges.
        const int y = int((10 + 2 + 3) * DotsPerMm);
        int lightest = 0;
        for (int x = int((10 + 3.3) * DotsPerMm) + 1; x < int((10 + 3.3 + 10.2) * DotsPerMm) - 1; ++x)
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
        EXPECT_LE(lightest, 0x10 + 1);
    }
}
