/*
 * Checks how a dragged field travels from the data tree's payload to objects on a band. A
 * FieldDrag is encoded and decoded again, with malformed payloads refused, and the result then
 * feeds fieldObject, which builds a bound object sized from the field's kind and width.
 * captionObject takes that finished object and derives a matching label from it.
 */
#include "designer/fielddrag.h"

#include <gtest/gtest.h>

namespace tarnvel::designer {
namespace {

TEST(FieldDrag, RoundTripsAndRefusesWhatCannotBecomeAReference)
{
    FieldDrag f { QStringLiteral("B"), QStringLiteral("货号"), QStringLiteral("text"), 20, QStringLiteral("货号") };
    const std::optional<FieldDrag> back = decodeFieldDrag(encodeFieldDrag(f));
    // Stops the test here on an empty optional, since the lines below dereference it.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dataset, f.dataset);
    EXPECT_EQ(back->field, f.field);
    EXPECT_EQ(back->width, 20);
    EXPECT_EQ(fieldReference(*back), "B.\"货号\"");

    // In order: no JSON at all, an array instead of an object, a missing field name, and a double
    // quote inside the field or dataset name. Field names are wrapped in double quotes in a
    // reference, so a quote within one would end it early.
    const char* refused[] = {
        "not json",
        "[1,2]",
        R"({"dataset":"B","kind":"text"})",
        R"({"dataset":"B","field":"a\"b"})",
        R"({"dataset":"B\"","field":"ab"})",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decodeFieldDrag(QByteArray(text)));
    }
    // A missing caption is the field's name.
    EXPECT_EQ(decodeFieldDrag(R"({"dataset":"A","field":"单据号"})")->caption, QStringLiteral("单据号"));
}

TEST(FieldDrag, ObjectIsBoundAndSizedByKindAndWidth)
{
    FieldMetrics m;
    m.charWidthMm = 2;
    m.lineHeightMm = 4.8;
    struct Case {
        const char* kind;
        int width;
        engine::ObjectKind objectKind;
        double objectWidth;
        engine::HAlign align;
    };
    // Text width is the character count times 2 mm plus 1, so 20 characters give 41. With width 0
    // the kind decides: text and date come out as ten characters (21), number as twelve (25),
    // integer as eight (17).
    const Case cases[] = {
        { "text", 20, engine::ObjectKind::Text, 41, engine::HAlign::Left },
        { "text", 0, engine::ObjectKind::Text, 21, engine::HAlign::Left },
        { "number", 0, engine::ObjectKind::Text, 25, engine::HAlign::Right },
        { "integer", 0, engine::ObjectKind::Text, 17, engine::HAlign::Right },
        { "date", 0, engine::ObjectKind::Text, 21, engine::HAlign::Left },
        { "text", 500, engine::ObjectKind::Text, 100, engine::HAlign::Left }, // cut to the band
        { "blob", 0, engine::ObjectKind::Image, 20, engine::HAlign::Left },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.width));
        FieldDrag f { QStringLiteral("B"), QStringLiteral("数量"), QString::fromLatin1(c.kind), c.width, {} };
        const engine::ReportObject o = fieldObject(f, 10, 1, 100, m);
        EXPECT_EQ(o.kind, c.objectKind);
        EXPECT_NEAR(o.width, c.objectWidth, 1e-9);
        EXPECT_EQ(o.hAlign, c.align);
        // The 500-character field fills all 100 mm although it is dropped at 10, so it has to move
        // left to stay inside the band.
        EXPECT_LE(o.x + o.width, 100 + 1e-9);
        if (o.kind == engine::ObjectKind::Text) {
            EXPECT_EQ(o.text, "[B.\"数量\"]");
            EXPECT_NEAR(o.height, 5, 1e-9);
        } else {
            EXPECT_EQ(o.imageField, "B.\"数量\"");
        }
    }
    FieldDrag f { QStringLiteral("B"), QStringLiteral("数量"), QStringLiteral("number"), 0, QStringLiteral("数量") };
    const engine::ReportObject o = fieldObject(f, 30, 0, 100, m);
    const engine::ReportObject c = captionObject(f, o, 2);
    EXPECT_EQ(c.text, "数量");
    EXPECT_EQ(c.x, o.x);
    EXPECT_EQ(c.width, o.width);
    EXPECT_EQ(c.y, 2);
}

} // namespace
} // namespace tarnvel::designer
