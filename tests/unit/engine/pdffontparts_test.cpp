// The bytes of the PDF writer's number syntax, ToUnicode maps and width arrays, pinned exactly:
// a reader that copies or searches text goes by these, and reading the PDF back through a
// reader would forgive a malformed entry that another reader does not.

#include "engine/output/pdffontparts.h"
#include "engine/output/pdfsyntax.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

using namespace tarnvel::engine;

namespace {

const std::string CmapHead = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                             "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                             "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                             "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
const std::string CmapTail = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

// Catches .notdef given a text, a code or a UTF-16 unit written in lower case or short of four
// digits, a ligature's or a surrogate pair's units split or dropped, and codes out of order.
TEST(PdfToUnicode, EachCodeMapsToTheUnitsItWasShapedFrom)
{
    const std::map<std::uint16_t, std::u16string> texts {
        { 0, u"?" },          // .notdef: never mapped
        { 0x00AB, u"fi" },    // a ligature: two characters
        { 1, u"A" },
        { 0x1F00, u"\u6279" }, // 批
        { 0xFFFF, u"\U00020BB7" }, // outside the BMP: a surrogate pair
    };
    EXPECT_EQ(pdf::toUnicodeCmap(texts),
        CmapHead
            + "4 beginbfchar\n"
              "<0001> <0041>\n"
              "<00AB> <00660069>\n"
              "<1F00> <6279>\n"
              "<FFFF> <D842DFB7>\n"
              "endbfchar\n"
            + CmapTail);
    EXPECT_EQ(pdf::toUnicodeCmap({}), CmapHead + CmapTail);
}

// Catches a bfchar block of more than 100 entries (the limit a CMap sets) and a count that does
// not match the entries that follow it.
TEST(PdfToUnicode, BlocksHoldAtMostOneHundredCodes)
{
    std::map<std::uint16_t, std::u16string> texts;
    for (std::uint16_t code = 1; code <= 101; ++code)
        texts[code] = u"x";
    const std::string cmap = pdf::toUnicodeCmap(texts);
    const std::size_t first = cmap.find("100 beginbfchar\n<0001> <0078>\n");
    const std::size_t second = cmap.find("endbfchar\n1 beginbfchar\n<0065> <0078>\nendbfchar\nendcmap");
    EXPECT_NE(first, std::string::npos) << cmap;
    EXPECT_NE(second, std::string::npos) << cmap;
}

// Catches a run broken or joined at the wrong code (a reader would give the following glyphs
// the wrong advance, so copied text and highlight drift), and the last code of the range.
TEST(PdfWidths, ConsecutiveCodesShareOneArray)
{
    const struct {
        std::map<std::uint16_t, int> widths;
        const char* written;
    } cases[] = {
        { {}, "" },
        { { { 1, 500 } }, "1 [500 ] " },
        { { { 1, 500 }, { 2, 1000 }, { 3, 0 } }, "1 [500 1000 0 ] " },
        { { { 1, 500 }, { 2, 600 }, { 5, 1000 }, { 6, 250 } }, "1 [500 600 ] 5 [1000 250 ] " },
        { { { 65534, 10 }, { 65535, 20 } }, "65534 [10 20 ] " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(pdf::cidWidths(c.widths), c.written);
    }
}

// Catches numbers a reader refuses or misreads: an exponent, "-0", a comma, trailing zeros
// that bloat every page, and rounding past the thousandth a page is written in.
TEST(PdfSyntax, NumbersAreShortPlainDecimals)
{
    const struct {
        double value;
        int decimals;
        const char* written;
    } cases[] = {
        { 0, 3, "0" },
        { -0.0004, 3, "0" },
        { 12, 3, "12" },
        { 1.5, 3, "1.5" },
        { -2.25, 3, "-2.25" },
        { 0.001, 3, "0.001" },
        { 0.0006, 3, "0.001" },
        { 210.0004, 3, "210" },
        { 1e13, 3, "10000000000000" },
        { 72.0 / 25.4, 8, "2.83464567" },
        { -72.0 / 25.4, 8, "-2.83464567" },
        { 0.000000001, 8, "0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::string out;
        pdf::appendNumber(out, c.value, c.decimals);
        EXPECT_EQ(out, c.written);
    }
    std::string op;
    pdf::appendOp(op, "re", 1, 2.5, -3, 0);
    EXPECT_EQ(op, "1 2.5 -3 0 re\n");
    std::string hex;
    pdf::appendHex16(hex, 0x0A0F);
    pdf::appendHex16(hex, 0xFFFF);
    EXPECT_EQ(hex, "0A0FFFFF");
    EXPECT_EQ(pdf::textString(QStringLiteral("单A")), "<FEFF53550041>");
}

} // namespace
