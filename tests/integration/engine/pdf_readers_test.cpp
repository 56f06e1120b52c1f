// Our PDF files read back by the readers people use: poppler (pdftotext, and what most Linux
// viewers show), MuPDF (mutool) and pdf.js (browsers), and checked by qpdf and Ghostscript as a
// printer's driver would take them. Each text comes out as written: bold text once, a
// character of a fallback font in its place, Han characters as themselves (never the
// look-alike radicals).

#include "engine/output/renderoutput.h"
#include "engine/reportengine.h"
#include "unit/engine/layoutfixture.h"
#include "unit/engine/rendertools.h"

#include <cstdlib>
#include <filesystem>

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

std::string withoutSpaces(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f')
            out += c;
    return out;
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct Reader {
    const char* name;
    std::string command; // the file's path goes between command and after
    std::string after;
};

std::vector<Reader> readers()
{
    std::vector<Reader> out { { "poppler", "pdftotext -layout", "-" }, { "mutool", "mutool draw -q -F txt -o -", "" } };
    // pdf.js where scripts/install-pdfjs.sh put it (CI sets TARNVEL_PDFJS_DIR); without it the
    // reader is left out here.
    if (const char* folder = std::getenv("TARNVEL_PDFJS_DIR"); folder && *folder)
        out.push_back({ "pdf.js", std::string("NODE_PATH=") + shellQuoted(folder) + " node " + shellQuoted(TARNVEL_PDFJS_SCRIPT), "" });
    return out;
}

} // namespace

TEST(PdfReaders, TextComesOutAsWritten)
{
    struct Case {
        const char* text;
        FontSpec font;
    };
    const Case cases[] = {
        { "批发出库单 A26115 合计 1,320.00", FontSpec { "宋体", 10, false, false, false } },
        { "临时盘点单 序号", FontSpec { "黑体", 12, true, false, false } }, // a bold the face does not have
        { "斜体 Italic 0571-8802", FontSpec { "宋体", 10, false, true, false } },
        { "联系人 金额 Noto", FontSpec { "Noto Sans CJK SC", 10, false, false, false } },
        { "联系人电话 加粗", FontSpec { "Noto Sans CJK SC", 10, true, false, false } }, // a face of its own
        { "合计\u3300元", FontSpec { "宋体", 12, false, false, false } }, // ㌀ only in a fallback font
        { "Tarnvel打印服务 ①②", FontSpec { "DejaVu Sans", 10, false, false, false } },
    };
    Report r = smallPageReport();
    std::vector<ReportObject> objects;
    double y = 0;
    for (const Case& c : cases) {
        objects.push_back(text(c.text, 0, y, 100, 8));
        objects.back().font = c.font;
        y += 9;
    }
    r.bands.push_back(band(BandKind::ReportTitle, y, objects));
    TempFolder folder("tarnvel-pdf-readers");
    ReportTables tables;
    ReportEngine engine(tables, reportFunctions());
    engine.setReport(r);
    ASSERT_TRUE(engine.prepare().ok());
    const std::string pdf = folder.file("readers.pdf");
    ASSERT_TRUE(writePdf(engine.prepared(), pdf, "样张").ok());

    // Valid as the strict tools see it.
    const std::string qpdf = runTool("qpdf --check " + shellQuoted(pdf) + " 2>&1; echo rc=$?");
    EXPECT_NE(qpdf.find("No syntax or stream encoding errors"), std::string::npos) << qpdf;
    EXPECT_EQ(qpdf.find("WARNING"), std::string::npos) << qpdf;
    EXPECT_NE(qpdf.find("rc=0"), std::string::npos) << qpdf;
    const std::string gs = runTool("gs -q -dNOPAUSE -dBATCH -dSAFER -dPDFSTOPONERROR -sDEVICE=nullpage " + shellQuoted(pdf)
        + " 2>&1; echo rc=$?");
    EXPECT_EQ(withoutSpaces(gs), "rc=0") << gs;
    const std::string fonts = runTool("pdffonts " + shellQuoted(pdf));
    EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("CID Type 0C       Identity-H       yes yes yes"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << fonts;

    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        const std::string out = runTool(reader.command + " " + shellQuoted(pdf) + " " + reader.after + " 2>&1; echo rc=$?");
        EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
        EXPECT_EQ(out.find("error"), std::string::npos) << out;
        const std::string extracted = withoutSpaces(out);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(occurrences(extracted, withoutSpaces(c.text)), 1u) << out;
        }
        // The Kangxi radicals that look like 人 and 金.
        EXPECT_EQ(extracted.find("\u2F08"), std::string::npos);
        EXPECT_EQ(extracted.find("\u2FA6"), std::string::npos);
    }
}
