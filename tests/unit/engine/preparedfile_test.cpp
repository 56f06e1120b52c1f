/*
 * Checks that a prepared report survives being encoded to bytes and decoded again, in memory and
 * through a file, and that damaged bytes give an error instead of a report. A small two-page
 * sample feeds both tests: one compares what comes back field by field, the other alters chosen
 * bytes of the encoded sample or cuts it short. The damage cases depend on byte positions worked
 * out from the sample's own contents, so a change to the encoded layout must be matched in that
 * offset calculation.
 */
#include "engine/common/engineerror.h"
#include "engine/output/preparedfile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

namespace tarnvel::engine {
namespace {

Primitive item(Primitive::Kind kind, std::uint32_t ref, std::uint16_t font, float x, float y)
{
    Primitive p;
    p.kind = kind;
    p.ref = ref;
    p.font = font;
    p.x = x;
    p.y = y;
    p.w = 12.5f;
    p.h = 4;
    p.color = 0xFF112233;
    p.fill = 0x80FFFFFF;
    p.lineWidth = 0.2f;
    // Only text is turned, so the sample carries both a zero and a non-zero rotation through the
    // round trip.
    p.rotation = kind == Primitive::Kind::Text ? 1 : 0;
    p.keepAspect = false;
    return p;
}

// Two pages: a text in each of two fonts, a line, a framed rectangle and a picture.
PreparedReport sample()
{
    PreparedReport r;
    // The empty string checks that a zero length survives between other entries; the Chinese ones
    // take more bytes than characters.
    r.strings = { "批发出库单", "第 1 页", "" };
    FontSpec bold;
    bold.family = "黑体";
    bold.sizePt = 16;
    bold.bold = true;
    r.fonts = { FontSpec {}, bold };
    // The zero byte inside the picture would cut it short if it were ever handled as a C string.
    r.images = { { 0x89, 'P', 'N', 'G', 0, 1, 2 } };
    r.printer = "EPSON LQ-630K";
    r.copies = 2;
    r.offsetXMm = -1.5;
    r.offsetYMm = 3;
    PreparedPage first;
    first.widthMm = 241;
    first.heightMm = 140;
    first.items = { item(Primitive::Kind::Text, 0, 1, 10, 20), item(Primitive::Kind::Line, 0, 0, 0, 25),
        item(Primitive::Kind::Rect, 0, 0, 5, 5), item(Primitive::Kind::Image, 0, 0, 200, 5) };
    // Copying the first page keeps its 241 by 140 mm size; only the items are replaced.
    PreparedPage second = first;
    second.items = { item(Primitive::Kind::Text, 1, 0, 100, 130) };
    r.pages = { first, second };
    return r;
}

// The size checks are ASSERTs because the loops index both sides by the length of a; a failed one
// leaves only this helper, and the calling test carries on.
void expectSame(const PreparedReport& a, const PreparedReport& b)
{
    EXPECT_EQ(a.strings, b.strings);
    EXPECT_EQ(a.fonts, b.fonts);
    EXPECT_EQ(a.images, b.images);
    EXPECT_EQ(a.printer, b.printer);
    EXPECT_EQ(a.copies, b.copies);
    EXPECT_EQ(a.offsetXMm, b.offsetXMm);
    EXPECT_EQ(a.offsetYMm, b.offsetYMm);
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (std::size_t i = 0; i < a.pages.size(); ++i) {
        EXPECT_EQ(a.pages[i].widthMm, b.pages[i].widthMm);
        EXPECT_EQ(a.pages[i].heightMm, b.pages[i].heightMm);
        ASSERT_EQ(a.pages[i].items.size(), b.pages[i].items.size());
        // Items are compared as raw bytes, so a difference in any field shows, even one between 0
        // and -0.
        for (std::size_t k = 0; k < a.pages[i].items.size(); ++k)
            EXPECT_EQ(std::memcmp(&a.pages[i].items[k], &b.pages[i].items[k], sizeof(Primitive)), 0) << i << "/" << k;
    }
}

TEST(PreparedFile, PagesComeBackAsTheyWereSavedThroughAFile)
{
    const PreparedReport r = sample();
    const Result<PreparedReport> decoded = decodePreparedPages(encodePreparedPages(r));
    ASSERT_TRUE(decoded.ok()) << decoded.error().text();
    expectSame(*decoded, r);

    QTemporaryDir dir;
    // The Chinese file name also takes a non-ASCII path through saving and loading.
    const std::string path = dir.filePath(QStringLiteral("出库单.tvpages")).toStdString();
    ASSERT_TRUE(savePreparedPages(r, path).ok());
    const Result<PreparedReport> loaded = loadPreparedPages(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error().text();
    expectSame(*loaded, r);

    const Result<PreparedReport> missing = loadPreparedPages(dir.filePath(QStringLiteral("none.tvpages")).toStdString());
    EXPECT_FALSE(missing.ok());
}

// Where the first item of the first page starts, counted along the layout the header describes.
std::size_t firstItemOffset(const PreparedReport& r)
{
    // Eight bytes of signature, four of format version, then the four-byte string count; each
    // string follows as a four-byte length and its bytes.
    std::size_t at = 8 + 4 + 4;
    for (const std::string& s : r.strings)
        at += 4 + s.size();
    at += 4;
    for (const FontSpec& f : r.fonts)
        at += 4 + f.family.size() + 8 + 3;
    at += 4;
    for (const auto& image : r.images)
        at += 4 + image.size();
    // The printer name with its length, four bytes for the copies and two eight-byte offsets.
    at += 4 + r.printer.size() + 4 + 16;
    // Skips the page count, the first page's width and height as two doubles, and its item count.
    return at + 4 + 16 + 4;
}

TEST(PreparedFile, ADamagedFileIsRefusedAndSaysWhere)
{
    const std::string good = encodePreparedPages(sample());
    const std::size_t itemAt = firstItemOffset(sample());
    // These two checks stop the test if the computed offset has drifted, before the cases below
    // damage the wrong bytes.
    ASSERT_EQ(static_cast<unsigned char>(good[itemAt]), 0u); // the kind of a text item
    ASSERT_EQ(static_cast<unsigned char>(good[itemAt + 4]), 1u); // its font
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* message;
    };
    // Each value lies just where a check must catch it: string 7 of three, font 5 of two, rotation
    // 4 where 0 to 3 are valid. The string count is stored low byte first, so three 0xFF bytes
    // turn 3 into 16777215.
    const std::vector<Case> cases {
        { "another kind of file", [](std::string& b) { b[0] = '{'; }, "not a file of prepared pages" },
        { "a newer format", [](std::string& b) { b[8] = 9; }, "newer version" },
        { "a string count beyond the file", [](std::string& b) { b[12] = '\xff'; b[13] = '\xff'; b[14] = '\xff'; },
            "ends too early" },
        { "bytes after the end", [](std::string& b) { b += "x"; }, "bytes after the last page" },
        { "a text naming a string the file lacks", [=](std::string& b) { b[itemAt + 16] = 7; }, "string or font" },
        { "a text naming a font the file lacks", [=](std::string& b) { b[itemAt + 4] = 5; }, "string or font" },
        { "an unknown item kind", [=](std::string& b) { b[itemAt] = 9; }, "unknown drawing item" },
        { "a rotation past three quarters", [=](std::string& b) { b[itemAt + 1] = 4; }, "unknown drawing item" },
        { "a coordinate that is not a number",
            [=](std::string& b) {
                const float nan = std::nanf("");
                // The x coordinate follows the four-byte string index at offset 16 of the item.
                std::memcpy(b.data() + itemAt + 20, &nan, 4);
            },
            "out of range" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh copy, so damage never adds up.
        std::string bytes = good;
        c.damage(bytes);
        const Result<PreparedReport> r = decodePreparedPages(bytes);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, EngineError::PreparedPages);
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
        // rfind with position 0 matches only at the start, so this tests for the prefix.
        EXPECT_EQ(r.error().where.rfind("byte ", 0), 0u);
    }
    // Cut anywhere, the file is refused, never read beyond its end.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_FALSE(decodePreparedPages(good.substr(0, length)).ok()) << length;
}

} // namespace
} // namespace tarnvel::engine
