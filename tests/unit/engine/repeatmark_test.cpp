// The line above the document of a copy that may be a second one, on a raw printer's paper and
// in a PDF file, and the moment a raw printer is said to have taken the last byte.

#include "tests/support/notonwindows.h"
#include "engine/layout/compiledreport.h"
#include "engine/layout/layout.h"
#include "engine/output/rawprint/rawprinter.h"
#include "engine/reportengine.h"
#include "engine/text/qtfonts.h"
#include "layoutfixture.h"
#include "rawdecoder.h"
#include "recordinglink.h"
#include "rendertools.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

constexpr double Dpmm = 203 / 25.4;

// A receipt roll with one line of text.
Report receipt()
{
    Report r;
    r.name = "零售单";
    r.page.paper = "Custom";
    r.page.widthMm = 72;
    r.page.heightMm = 100;
    r.page.continuous = true;
    r.page.margins = Margins { 2, 2, 2, 2 };
    r.bands.push_back(band(BandKind::ReportTitle, 8, { text("出库单 PF0001", 0, 0, 60, 8) }));
    return r;
}

struct RawPrintout {
    std::string bytes;
    int takenCalls = 0;
    std::size_t bytesWhenTaken = 0;
    bool closedWhenTaken = false;
};

RawPrintout printOnRoll(const std::string& mark, bool answering)
{
    ReportTables tables;
    const FunctionRegistry functions = reportFunctionRegistry();
    const auto compiled = compileReport(receipt(), functions);
    EXPECT_TRUE(compiled);
    QtMeasurer measurer;
    const PageSource source = [&](const PageSink& sink) -> Result<void> {
        const auto laid = layoutReport(**compiled, tables, measurer, DateTime { 2026, 12, 15, 9, 30, 0, 0 }, sink,
            MaxReportPages, Dpmm, mark);
        if (!laid)
            return laid.error();
        return {};
    };
    RecordingLink link(answering);
    RawPrintout out;
    const auto address = print::parsePrinterAddress("escpos://127.0.0.1:9100");
    EXPECT_TRUE(address);
    const auto printed = printRaw(link, *address, source, 1, 0, nullptr, [&] {
        ++out.takenCalls;
        out.bytesWhenTaken = link.taken.size();
        out.closedWhenTaken = link.closed;
    });
    EXPECT_TRUE(printed) << (printed ? "" : printed.error().text());
    out.bytes = link.taken;
    return out;
}

std::vector<std::string> pdfLines(const std::string& file)
{
    std::istringstream text(runTool("pdftotext -layout '" + file + "' -"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        line.erase(0, line.find_first_not_of(" \f"));
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

} // namespace

// Catches a copy that cannot be told from the original: on the roll the marked receipt is the
// same receipt moved down by one line of ink; in a PDF the mark is the text line above it.
TEST(RepeatMark, IsALineAboveTheDocument)
{
    TARNVEL_NOT_ON_WINDOWS("reads its output back with poppler-utils, zbarimg or other Linux programs, which a Windows program cannot start under Wine");
    const DecodedJob plain = decodeEscPos(printOnRoll({}, true).bytes);
    const DecodedJob marked = decodeEscPos(printOnRoll("重打", true).bytes);
    ASSERT_EQ(plain.pages.size(), 1u);
    ASSERT_EQ(marked.pages.size(), 1u);
    const MonoRaster& a = plain.pages[0];
    const MonoRaster& b = marked.pages[0];
    ASSERT_EQ(a.width, b.width);
    EXPECT_GE(b.height - a.height, static_cast<int>(3 * Dpmm)) << "no line was added above";
    // The mark's ink, a blank gap, then the same receipt (moved by a line that need not be whole
    // dots: the same ink, not the same bits).
    const auto rowInk = [](const MonoRaster& r, int y) {
        int n = 0;
        for (int x = 0; x < r.width; ++x)
            n += r.black(x, y);
        return n;
    };
    int y = 0;
    while (y < b.height && rowInk(b, y) == 0)
        ++y;
    int markInk = 0;
    for (; y < b.height && rowInk(b, y) > 0; ++y)
        markInk += rowInk(b, y);
    int belowInk = 0;
    for (; y < b.height; ++y)
        belowInk += rowInk(b, y);
    int plainInk = 0;
    for (int row = 0; row < a.height; ++row)
        plainInk += rowInk(a, row);
    EXPECT_GT(markInk, 40) << "the added line carries no mark";
    EXPECT_GT(plainInk, 100);
    EXPECT_NEAR(belowInk, plainInk, plainInk * 0.05) << "the document below the mark is not the same";

    QTemporaryDir dir;
    ReportTables tables;
    const FunctionRegistry functions = reportFunctionRegistry();
    ReportEngine engine(tables, functions);
    engine.setReport(receipt());
    const std::string first = dir.filePath(QStringLiteral("first.pdf")).toStdString();
    const std::string second = dir.filePath(QStringLiteral("second.pdf")).toStdString();
    ASSERT_TRUE(engine.exportPdf(first));
    engine.setRepeatMark("重打");
    ASSERT_TRUE(engine.exportPdf(second));
    EXPECT_EQ(pdfLines(first), std::vector<std::string> { "出库单 PF0001" });
    EXPECT_EQ(pdfLines(second), (std::vector<std::string> { "重打", "出库单 PF0001" }));
}

// Catches "sent" recorded before the printer has the document, or more than once: over the
// printer's own link the moment comes once every byte of the document was written (before the
// checks that follow it), over a spooler's raw queue once the job was submitted.
TEST(RepeatMark, TheLastByteIsToldOnceTheLinkTookTheWholeDocument)
{
    const RawPrintout own = printOnRoll({}, true);
    EXPECT_EQ(own.takenCalls, 1);
    const DecodedJob upToTaken = decodeEscPos(own.bytes.substr(0, own.bytesWhenTaken));
    ASSERT_FALSE(upToTaken.commands.empty());
    EXPECT_EQ(upToTaken.commands.back(), "cut full") << "told before the document's last byte";
    EXPECT_FALSE(own.closedWhenTaken);

    const RawPrintout spooled = printOnRoll({}, false);
    EXPECT_EQ(spooled.takenCalls, 1);
    EXPECT_TRUE(spooled.closedWhenTaken) << "told before the spooler had the job";
}
