// The drawing operations a prepared page becomes: what the backends' comparison cannot see (what
// is left out, widths below what a picture shows, which pictures are one, which faces are
// thickened or slanted, glyph places that do not depend on a device).

#include "engine/output/drawops.h"
#include "engine/output/drawrules.h"
#include "tests/support/imagebytes.h"

#include <gtest/gtest.h>
#include "tests/support/notonwindows.h"

#include <QImage>

#include <optional>
#include <string>
#include <vector>

using namespace tarnvel;
using namespace tarnvel::engine;

namespace {

Primitive line(float width, std::uint32_t color)
{
    Primitive p;
    p.kind = Primitive::Kind::Line;
    p.x = 10;
    p.y = 20;
    p.w = 60;
    p.h = 20;
    p.lineWidth = width;
    p.color = color;
    return p;
}

Primitive rect(std::uint32_t fill, std::uint32_t stroke, float width, std::uint32_t ref = 0)
{
    Primitive p;
    p.kind = Primitive::Kind::Rect;
    p.x = 10;
    p.y = 20;
    p.w = 30;
    p.h = 8;
    p.fill = fill;
    p.color = stroke;
    p.lineWidth = width;
    p.ref = ref;
    return p;
}

Primitive picture(std::uint32_t id, bool keepAspect)
{
    Primitive p;
    p.kind = Primitive::Kind::Image;
    p.ref = id;
    p.keepAspect = keepAspect;
    p.x = 10;
    p.y = 20;
    p.w = 40;
    p.h = 10;
    return p;
}

PreparedReport reportOf(std::vector<Primitive> items)
{
    PreparedReport report;
    report.fonts.push_back(FontSpec { "DejaVu Sans", 10, false, false, false });
    QImage square(20, 20, QImage::Format_RGB32);
    square.fill(Qt::darkCyan);
    report.images.push_back(tarnvel::testing::imageBytes(square));        // 0
    report.images.push_back({ 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' }); // 1
    report.images.push_back(tarnvel::testing::imageBytes(square));        // 2: the same bytes as 0
    report.barcodes.resize(1);
    report.pages.push_back(PreparedPage { 100, 50, std::move(items) });
    return report;
}

// One primitive on the page, or several.
struct Primitives {
    Primitives(const Primitive& one) : all { one } { }
    Primitives(std::initializer_list<Primitive> many) : all(many) { }
    std::vector<Primitive> all;
};

struct Expected {
    DrawKind kind;
    std::uint32_t color = 0;
    double x = 0, y = 0, w = 0, h = 0, width = 0;
    std::uint32_t ref = 0;
};

} // namespace

TEST(DrawOps, PrimitivesBecomeOperationsWithTheirRulesApplied)
{
    const std::uint32_t black = 0xFF000000;
    const std::uint32_t none = 0x00FF0000; // a colour of alpha 0
    const struct {
        const char* what;
        Primitives primitives;
        std::vector<Expected> ops;
    } cases[] = {
        { "a hairline is widened to the thinnest line printed", line(0.01f, black),
            { { DrawKind::StrokeLine, black, 10, 20, 60, 20, 0.05 } } },
        { "a line keeps a width above it", line(0.4f, black), { { DrawKind::StrokeLine, black, 10, 20, 60, 20, 0.4 } } },
        { "a line of no colour is not drawn", line(0.4f, none), {} },
        { "a fill alone", rect(0xFFFFE0A0, black, 0), { { DrawKind::FillRect, 0xFFFFE0A0, 10, 20, 30, 8 } } },
        { "a frame alone", rect(none, black, 0.3f), { { DrawKind::StrokeFrame, black, 10, 20, 30, 8, 0.3 } } },
        { "a fill under its frame", rect(0x80102030, black, 0.3f),
            { { DrawKind::FillRect, 0x80102030, 10, 20, 30, 8 }, { DrawKind::StrokeFrame, black, 10, 20, 30, 8, 0.3 } } },
        { "a frame of no colour is none", rect(none, none, 0.3f), {} },
        { "a barcode's bar keeps its mark", rect(black, none, 0, 1), { { DrawKind::FillRect, black, 10, 20, 30, 8, 0, 1 } } },
        { "a picture that keeps its aspect is fitted and centred", picture(0, true),
            { { DrawKind::Image, 0, 25, 20, 10, 10, 0, 0 } } },
        { "a picture that does not fills its box", picture(0, false), { { DrawKind::Image, 0, 10, 20, 40, 10, 0, 0 } } },
        { "a picture of the same bytes as one drawn before is that one", { picture(0, false), picture(2, false) },
            { { DrawKind::Image, 0, 10, 20, 40, 10, 0, 0 }, { DrawKind::Image, 0, 10, 20, 40, 10, 0, 0 } } },
        { "a picture that cannot be read is not drawn", picture(1, true), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PreparedReport report = reportOf(c.primitives.all);
        DrawListBuilder builder(report);
        DrawList list;
        for (const double offset : { 0.0, 2.5 }) {
            SCOPED_TRACE(offset);
            builder.build(0, offset, -offset, list);
            EXPECT_EQ(list.widthMm, 100);
            ASSERT_EQ(list.ops.size(), c.ops.size());
            for (std::size_t i = 0; i < c.ops.size(); ++i) {
                const DrawOp& op = list.ops[i];
                const Expected& e = c.ops[i];
                EXPECT_EQ(op.kind, e.kind);
                EXPECT_EQ(op.color, e.color);
                EXPECT_EQ(op.ref, e.ref);
                EXPECT_NEAR(op.x, e.x + offset, 1e-5);
                EXPECT_NEAR(op.y, e.y - offset, 1e-5);
                // A line's end moves with the page; a box's size does not.
                const double endX = e.kind == DrawKind::StrokeLine ? offset : 0;
                EXPECT_NEAR(op.w, e.w + endX, 1e-5);
                EXPECT_NEAR(op.h, e.h - endX, 1e-5);
                EXPECT_NEAR(op.width, e.width, 1e-6);
                if (op.kind == DrawKind::StrokeFrame)
                    EXPECT_EQ(op.join, LineJoin::Miter);
            }
        }
    }
}

// A bold or italic the face has is drawn from it; one it lacks is made up here, the same for
// every backend. Glyphs stand where the text's size puts them, whatever device draws them.
TEST(DrawOps, TextsAreThickenedAndSlantedOnlyWhereTheFaceLacksIt)
{
    TARNVEL_NOT_ON_WINDOWS("reads the face's file, which Qt's Windows font engine does not name");
    const struct {
        FontSpec font;
        bool stroked;
        bool slanted;
        bool underlined;
    } cases[] = {
        { { "DejaVu Sans", 10, false, false, false }, false, false, false },
        { { "DejaVu Sans", 10, true, false, false }, false, false, false },  // DejaVu Sans Bold
        { { "DejaVu Sans", 10, false, true, false }, false, false, false },  // DejaVu Sans Oblique
        { { "WenQuanYi Zen Hei", 10, true, false, false }, true, false, false },
        { { "WenQuanYi Zen Hei", 10, false, true, true }, false, true, true },
        { { "WenQuanYi Zen Hei", 20, true, true, false }, true, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font.family + " " + std::to_string(c.font.sizePt) + (c.font.bold ? " bold" : "") + (c.font.italic ? " italic" : ""));
        PreparedReport report;
        report.fonts = { c.font, FontSpec { c.font.family, c.font.sizePt * 2, c.font.bold, c.font.italic, c.font.underline } };
        Primitive text;
        text.kind = Primitive::Kind::Text;
        text.color = 0xFF202020;
        text.ref = report.intern("合计 Total 1,320.00");
        text.x = 5;
        text.y = 10;
        Primitive twice = text;
        twice.font = 1;
        twice.rotation = 1;
        Primitive invisible = text;
        invisible.color = 0;
        Primitive empty = text;
        empty.ref = report.intern("");
        report.pages.push_back(PreparedPage { 100, 50, { text, twice, invisible, empty } });
        DrawListBuilder builder(report);
        DrawList list;
        builder.build(0, 0, 0, list);
        ASSERT_EQ(list.ops.size(), 2u) << "a text of no colour or no characters is not drawn";
        const DrawOp& one = list.ops[0];
        const DrawOp& two = list.ops[1];
        EXPECT_EQ(one.kind, DrawKind::Glyphs);
        EXPECT_NEAR(one.sizeMm, c.font.sizePt * 25.4 / 72, 1e-9);
        EXPECT_EQ(one.width > 0, c.stroked);
        EXPECT_EQ(one.slant, c.slanted ? SyntheticSlant : 0);
        EXPECT_EQ(one.underlineThickness > 0, c.underlined);
        EXPECT_EQ(two.quarterTurns, 1);
        EXPECT_NEAR(two.width, 2 * one.width, 1e-9);
        // The face drawn from is the face itself, without what Qt would make up.
        for (const GlyphRun& run : one.text->runs) {
            const QRawFont& plain = builder.faces().at(run.face).plain;
            EXPECT_FALSE(plain.weight() >= QFont::DemiBold && c.stroked);
            EXPECT_FALSE(plain.style() != QFont::StyleNormal && c.slanted);
        }
        // Twice the size, every glyph twice as far along: places come from the shaping at one
        // reference size, not from a device.
        ASSERT_EQ(one.text->runs.size(), two.text->runs.size());
        for (std::size_t r = 0; r < one.text->runs.size(); ++r)
            for (std::size_t i = 0; i < one.text->runs[r].at.size(); ++i)
                EXPECT_NEAR(two.text->runs[r].at[i].x(), 2 * one.text->runs[r].at[i].x(), 1e-9);
        EXPECT_NEAR(two.text->endMm, 2 * one.text->endMm, 1e-9);
    }
}
