#include "engine/common/engineerror.h"
#include "layoutfixture.h"

#include "engine/model/reportfile.h"

#include <algorithm>
#include <cmath>

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

constexpr double Em = 10 * 25.4 / 72; // one em of a 10 pt font under the fixed metrics
constexpr double Baseline = 0.3 + Em; // top padding and ascent of a top-aligned line

// Page header 10, column header 5, rows 5, page footer 10 on 80 mm of content: 11 rows a page.
Report pagedNote()
{
    Report r = smallPageReport();
    r.bands.push_back(band(BandKind::PageHeader, 10, { text("单号[A.\"单据号\"]", 0, 0, 80, 10) }));
    r.bands.push_back(band(BandKind::ColumnHeader, 5, { text("款号", 0, 0, 20, 5) }));
    r.bands.push_back(band(BandKind::MasterData, 5, { text("[B.\"款号\"]", 0, 0, 20, 5) }, "B"));
    r.bands.push_back(band(BandKind::PageFooter, 10, { text("第[Page#]页 共[TotalPages#]页", 0, 0, 80, 10) }));
    return r;
}

} // namespace

// Catches rows lost or duplicated at page breaks, headers not repeated, footers misplaced and a
// wrong total page count.
TEST(Layout, PaginatesWithRepeatedHeadersAndPageNumbers)
{
    struct Case {
        int records;
        std::vector<int> rowsPerPage;
    };
    const Case cases[] = { { 0, { 0 } }, { 11, { 11 } }, { 12, { 11, 1 } }, { 25, { 11, 11, 3 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        ReportTables tables;
        fillTables(tables, numberedRows(c.records));
        const Laid laid = lay(pagedNote(), tables);
        ASSERT_EQ(laid.prepared.pages.size(), c.rowsPerPage.size());
        int next = 1;
        for (std::size_t p = 0; p < c.rowsPerPage.size(); ++p) {
            SCOPED_TRACE(p);
            const auto texts = laid.texts(p);
            EXPECT_EQ(laid.count(p, "K"), c.rowsPerPage[p]);
            if (c.rowsPerPage[p] > 0) {
                EXPECT_EQ(laid.texts(p)[2], "K" + std::to_string(next)); // after both headers
            }
            next += c.rowsPerPage[p];
            EXPECT_EQ(texts.front(), "单号PF001");
            EXPECT_EQ(laid.count(p, "款号"), 1);
            const std::string footer = "第" + std::to_string(p + 1) + "页 共" + std::to_string(c.rowsPerPage.size()) + "页";
            EXPECT_EQ(texts.back(), footer);
            EXPECT_NEAR(laid.yOf(p, footer), 80 + Baseline, 1e-3); // at the bottom margin
        }
    }
}

// Page sums must restart on every page; report sums cover all rows, also in the title printed
// before the rows; SUMTOSTR prints the total in capitals.
TEST(Layout, PageAndReportSums)
{
    Report r = smallPageReport();
    r.bands.push_back(band(BandKind::ReportTitle, 5, { text("总[SUM(B.\"数量\")]", 0, 0, 80, 5) }));
    r.bands.push_back(band(BandKind::MasterData, 5, { text("[B.\"款号\"]", 0, 0, 20, 5) }, "B"));
    r.bands.push_back(band(BandKind::Footer, 5, { text("合计[SUM(B.\"数量\")] [COUNT] [AVG(B.\"数量\")] [MIN(B.\"数量\")]-[MAX(B.\"数量\")]", 0, 0, 80, 5) }));
    r.bands.push_back(band(BandKind::PageFooter, 10, { text("页计[SUM(B.\"数量\")]", 0, 0, 80, 10) }));
    r.bands.push_back(band(BandKind::ReportSummary, 5, { text("[SUMTOSTR(SUM(B.\"数量\"))]", 0, 0, 80, 5) }));
    ReportTables tables;
    fillTables(tables, numberedRows(20)); // 13 rows fit under the title on page 1
    const Laid laid = lay(r, tables);
    ASSERT_EQ(laid.prepared.pages.size(), 2u);
    EXPECT_EQ(laid.texts(0).front(), "总210");
    EXPECT_EQ(laid.count(0, "K"), 13);
    EXPECT_EQ(laid.texts(0).back(), "页计91");
    const auto last = laid.texts(1);
    EXPECT_EQ(last.back(), "页计119");
    EXPECT_NE(std::find(last.begin(), last.end(), "合计210 20 10.5 1-20"), last.end());
    EXPECT_NE(std::find(last.begin(), last.end(), "贰佰壹拾元整"), last.end());
}

// Pre-printed forms: exactly N rows a page, the last page filled with empty (but framed) rows,
// so that the footer always lands at the same place.
TEST(Layout, FixedRowsPerPageFillWithEmptyRows)
{
    struct Case {
        int records;
        std::size_t pages;
        int rowsOnLastPage;
    };
    const Case cases[] = { { 0, 1, 0 }, { 3, 1, 3 }, { 4, 1, 4 }, { 6, 2, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        Report r = smallPageReport();
        ReportObject cell = text("[B.\"款号\"]", 0, 0, 20, 5);
        cell.frame = Frame { true, true, true, true, 0.2, "#000000" };
        Band rows = band(BandKind::MasterData, 5, { cell }, "B");
        rows.rowsPerPage = 4;
        r.bands.push_back(rows);
        r.bands.push_back(band(BandKind::Footer, 5, { text("合计", 0, 0, 20, 5) }));
        ReportTables tables;
        fillTables(tables, numberedRows(c.records));
        const Laid laid = lay(r, tables);
        ASSERT_EQ(laid.prepared.pages.size(), c.pages);
        const std::size_t lastPage = c.pages - 1;
        int frames = 0;
        for (const Primitive& p : laid.prepared.pages[lastPage].items)
            frames += p.kind == Primitive::Kind::Rect ? 1 : 0;
        EXPECT_EQ(frames, 4);
        EXPECT_EQ(laid.count(lastPage, "K"), c.rowsOnLastPage);
        EXPECT_NEAR(laid.yOf(lastPage, "合计"), 10 + 4 * 5 + Baseline, 1e-3);
    }
}

// Catches a fixed-row form asking for more rows than the page holds (20 where 16 fit): the empty
// rows that fill the last page started page after page of themselves and the layout never
// ended. Now each page takes the rows that fit, empty rows fill the page in hand only, and the
// footer keeps its room.
TEST(Layout, FixedRowsBeyondThePageFitWhatFits)
{
    struct Case {
        int records;
        std::vector<int> dataRows; // per page
        int framesOnLastPage;
    };
    const Case cases[] = { { 0, { 0 }, 15 }, { 5, { 5 }, 15 }, { 16, { 16, 0 }, 0 }, { 17, { 16, 1 }, 15 },
        { 40, { 16, 16, 8 }, 15 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        Report r = smallPageReport();
        ReportObject cell = text("[B.\"款号\"]", 0, 0, 20, 5);
        cell.frame = Frame { true, true, true, true, 0.2, "#000000" };
        Band rows = band(BandKind::MasterData, 5, { cell }, "B");
        rows.rowsPerPage = 20;
        r.bands.push_back(rows);
        r.bands.push_back(band(BandKind::Footer, 5, { text("合计", 0, 0, 20, 5) }));
        ReportTables tables;
        fillTables(tables, numberedRows(c.records));
        const Laid laid = lay(r, tables);
        ASSERT_EQ(laid.prepared.pages.size(), c.dataRows.size());
        for (std::size_t p = 0; p < c.dataRows.size(); ++p)
            EXPECT_EQ(laid.count(p, "K"), c.dataRows[p]) << "page " << p;
        const std::size_t last = c.dataRows.size() - 1;
        int frames = 0;
        for (const Primitive& p : laid.prepared.pages[last].items)
            frames += p.kind == Primitive::Kind::Rect ? 1 : 0;
        EXPECT_EQ(frames, c.framesOnLastPage);
        EXPECT_NEAR(laid.yOf(last, "合计"), 10 + c.framesOnLastPage * 5 + Baseline, 1e-3);
    }
}

// The shipped purchase order (241 x 140 mm) holds 19 rows a page; asked for 20, it laid out
// forever. Each page now takes the rows that fit, and every row is printed once.
TEST(Layout, ShippedPurchaseOrderAskedForMoreRowsThanFit)
{
    auto loaded = loadReportFile(std::string(TARNVEL_TEMPLATES_DIR) + "/prt_1101.fr5");
    ASSERT_TRUE(loaded.ok()) << loaded.error().text();
    Report form = std::move(*loaded);
    const auto master = std::find_if(form.bands.begin(), form.bands.end(),
        [](const Band& b) { return b.kind == BandKind::MasterData; });
    ASSERT_NE(master, form.bands.end());
    master->rowsPerPage = 20;
    master->objects.push_back(text("[B.\"款号\"]", 200, 0, 30, 5));
    for (int records : { 0, 7, 50 }) {
        SCOPED_TRACE(records);
        ReportTables tables;
        fillTables(tables, numberedRows(records));
        const Laid laid = lay(form, tables);
        ASSERT_FALSE(laid.prepared.pages.empty());
        int printed = 0;
        for (std::size_t p = 0; p < laid.prepared.pages.size(); ++p) {
            EXPECT_LE(laid.count(p, "K"), 19);
            printed += laid.count(p, "K");
        }
        if (records == 50) {
            EXPECT_EQ(laid.count(0, "K"), 19);
        }
        EXPECT_EQ(printed, records);
        EXPECT_LE(laid.prepared.pages.size(), static_cast<std::size_t>(records / 10 + 2));
    }
}

// Catches a layout without an end: past the page bound it is refused, not grown without limit.
TEST(Layout, RefusesToRunPastThePageBound)
{
    Report r = smallPageReport();
    r.bands.push_back(band(BandKind::MasterData, 50, { text("[B.\"款号\"]", 0, 0, 20, 5) }, "B"));
    ReportTables tables;
    fillTables(tables, numberedRows(7)); // one row a page
    auto compiled = compileReport(r, reportFunctions());
    ASSERT_TRUE(compiled.ok());
    FixedMeasurer measurer;
    const DateTime now { 2026, 12, 14, 10, 0, 0, 0 };
    const auto within = layoutReport(**compiled, tables, measurer, now, 7);
    ASSERT_TRUE(within.ok());
    EXPECT_EQ(within->pages.size(), 7u);
    const auto beyond = layoutReport(**compiled, tables, measurer, now, 6);
    ASSERT_FALSE(beyond.ok());
    EXPECT_EQ(beyond.error().message, "the report runs over 6 pages");
}

// Pages handed over one at a time must be the pages laid out whole: catches strings dropped
// before their page was drawn, page numbers counted after the first page left, and pages kept
// after they were handed over. An error from the receiver stops the layout.
TEST(Layout, PagesHandedOverOneAtATimeMatchTheWholeLayout)
{
    const DateTime now { 2026, 12, 14, 10, 0, 0, 0 };
    for (int records : { 0, 12, 25 }) {
        SCOPED_TRACE(records);
        ReportTables tables;
        fillTables(tables, numberedRows(records));
        const Laid whole = lay(pagedNote(), tables);
        auto compiled = compileReport(pagedNote(), reportFunctions());
        ASSERT_TRUE(compiled.ok());
        FixedMeasurer measurer;
        std::vector<std::vector<std::string>> handed;
        const auto streamed = layoutReport(**compiled, tables, measurer, now,
            [&](const PreparedReport& pages, std::size_t index) -> Result<void> {
                EXPECT_EQ(index, handed.size());
                Laid page { pages };
                handed.push_back(page.texts(index));
                return {};
            });
        ASSERT_TRUE(streamed.ok());
        ASSERT_EQ(handed.size(), whole.prepared.pages.size());
        ASSERT_EQ(streamed->pages.size(), whole.prepared.pages.size());
        for (std::size_t p = 0; p < handed.size(); ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(handed[p], whole.texts(p));
            EXPECT_TRUE(streamed->pages[p].items.empty());
            EXPECT_EQ(streamed->pages[p].heightMm, whole.prepared.pages[p].heightMm);
        }
    }

    ReportTables tables;
    fillTables(tables, numberedRows(25));
    auto compiled = compileReport(pagedNote(), reportFunctions());
    ASSERT_TRUE(compiled.ok());
    FixedMeasurer measurer;
    int calls = 0;
    const auto stopped = layoutReport(**compiled, tables, measurer, now,
        [&](const PreparedReport&, std::size_t) -> Result<void> {
            return ++calls == 2 ? Result<void>(makeError(EngineError::Output, "disk full")) : Result<void>();
        });
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().message, "disk full");
    EXPECT_EQ(calls, 2);
}

// Receipt rolls: one page whose height follows the content, never broken into pages.
TEST(Layout, ContinuousPaperHeightFollowsContent)
{
    for (int records : { 3, 100 }) {
        SCOPED_TRACE(records);
        Report r;
        r.page.paper = "Roll80";
        r.page.widthMm = 80;
        r.page.heightMm = 297;
        r.page.continuous = true;
        r.page.margins = { 2, 3, 2, 4 };
        r.bands.push_back(band(BandKind::ReportTitle, 8, { text("小票", 0, 0, 76, 8) }));
        r.bands.push_back(band(BandKind::MasterData, 5, { text("[B.\"款号\"]", 0, 0, 40, 5) }, "B"));
        r.bands.push_back(band(BandKind::PageFooter, 6, { text("谢谢惠顾", 0, 0, 76, 6) }));
        ReportTables tables;
        fillTables(tables, numberedRows(records));
        const Laid laid = lay(r, tables);
        ASSERT_EQ(laid.prepared.pages.size(), 1u);
        EXPECT_NEAR(laid.prepared.pages[0].heightMm, 3 + 8 + records * 5 + 6 + 4, 1e-6);
        EXPECT_NEAR(laid.yOf(0, "谢谢惠顾"), 3 + 8 + records * 5 + Baseline, 1e-3);
        EXPECT_EQ(laid.count(0, "K"), records);
    }
}

// Group headers and footers must open and close around exactly their records, with group sums.
TEST(Layout, GroupsPrintHeadersFootersAndGroupSums)
{
    Report r = smallPageReport();
    Band header = band(BandKind::GroupHeader, 5, { text("款[B.\"款号\"]共[SUM(B.\"数量\")]", 0, 0, 40, 5) });
    header.condition = "B.\"款号\"";
    r.bands.push_back(header);
    r.bands.push_back(band(BandKind::MasterData, 5, { text("[Line#]:[B.\"数量\"]", 0, 0, 20, 5) }, "B"));
    r.bands.push_back(band(BandKind::GroupFooter, 5, { text("小计[SUM(B.\"数量\")]", 0, 0, 40, 5) }));
    r.bands.push_back(band(BandKind::Footer, 5, { text("合计[SUM(B.\"数量\")]", 0, 0, 40, 5) }));
    ReportTables tables;
    fillTables(tables, { { "A", 2 }, { "A", 3 }, { "B", 4 } });
    const Laid laid = lay(r, tables);
    ASSERT_EQ(laid.prepared.pages.size(), 1u);
    const std::vector<std::string> expected { "款A共5", "1:2", "2:3", "小计5", "款B共4", "3:4", "小计4", "合计9" };
    EXPECT_EQ(laid.texts(0), expected);
}

// Label sheets: records fill a row across the columns first, then the next row.
TEST(Layout, MultiColumnLabelsFlowAcrossThenDown)
{
    Report r = smallPageReport();
    r.page.columns = 3;
    r.page.columnGapMm = 5; // columns of (80 - 2 * 5) / 3 mm
    r.bands.push_back(band(BandKind::MasterData, 20, { text("[B.\"款号\"]", 0, 0, 20, 20) }, "B"));
    r.bands.push_back(band(BandKind::Footer, 5, { text("end", 0, 0, 20, 5) }));
    ReportTables tables;
    fillTables(tables, numberedRows(7));
    const Laid laid = lay(r, tables);
    ASSERT_EQ(laid.prepared.pages.size(), 1u);
    const double column = 70.0 / 3 + 5;
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        const int col = (i - 1) % 3;
        const int row = (i - 1) / 3;
        EXPECT_NEAR(laid.xOf(0, "K" + std::to_string(i)), 10 + col * column + 0.5, 1e-3);
        EXPECT_NEAR(laid.yOf(0, "K" + std::to_string(i)), 10 + row * 20 + Baseline, 1e-3);
    }
    EXPECT_NEAR(laid.yOf(0, "end"), 10 + 3 * 20 + Baseline, 1e-3); // after the partial last row
}

// Long descriptions and line breaks in data must push later rows down instead of overlapping
// them; empty can-shrink bands take no room.
TEST(Layout, CanGrowAndCanShrink)
{
    struct Case {
        const char* style;
        int lines;
    };
    // 20 mm object: 19 mm for text, five Chinese characters (3.53 mm each) a line.
    const Case cases[] = { { "短", 1 }, { "一二三四五六七八九十十一", 3 }, { "ab\r\ncd\nef", 3 }, { "", 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Report r = smallPageReport();
        ReportObject cell = text("[B.\"款号\"]", 0, 0, 20, 5);
        cell.canGrow = true;
        cell.canShrink = true;
        Band rows = band(BandKind::MasterData, 5, { cell }, "B");
        rows.canGrow = true;
        r.bands.push_back(rows);
        Band note = band(BandKind::Footer, 5, { text("[B.\"款号\"]", 0, 0, 20, 5) });
        note.objects[0].canShrink = true;
        note.canShrink = true;
        r.bands.push_back(note);
        r.bands.push_back(band(BandKind::ReportSummary, 5, { text("end", 0, 0, 20, 5) }));
        ReportTables tables;
        fillTables(tables, { { c.style, 1 } });
        const Laid laid = lay(r, tables);
        const double grown = c.style[0] ? std::max(5.0, c.lines * 1.25 * Em + 0.6) : 5.0;
        const double shrunk = c.style[0] ? std::min(5.0, c.lines * 1.25 * Em + 0.6) : 0;
        EXPECT_NEAR(laid.yOf(0, "end"), 10 + grown + shrunk + Baseline, 1e-3);
    }
}

// A group header left alone at the bottom of a page, its rows on the next, misreads as an
// empty group; keep-together moves it to the next page.
TEST(Layout, KeepTogetherMovesALoneGroupHeaderToTheNextPage)
{
    for (bool keep : { false, true }) {
        SCOPED_TRACE(keep);
        Report r = smallPageReport();
        Band header = band(BandKind::GroupHeader, 5, { text("款[B.\"款号\"]", 0, 0, 40, 5) });
        header.condition = "B.\"款号\"";
        header.keepTogether = keep;
        r.bands.push_back(header);
        r.bands.push_back(band(BandKind::MasterData, 5, { text("[Line#]", 0, 0, 20, 5) }, "B"));
        ReportTables tables;
        std::vector<DetailRow> rows(14, DetailRow { "A", 1 }); // header + 14 rows: 75 of 80 mm
        rows.push_back({ "B", 1 });
        fillTables(tables, rows);
        const Laid laid = lay(r, tables);
        ASSERT_EQ(laid.prepared.pages.size(), 2u);
        EXPECT_EQ(laid.texts(0).back(), keep ? "14" : "款B");
        EXPECT_EQ(laid.texts(1).front(), keep ? "款B" : "15");
    }
}

// Rotated text must start at the corner its direction implies and stay inside its frame.
TEST(Layout, RotatedTextStartsAtTheRotatedCorner)
{
    struct Case {
        int rotation;
        double x; // baseline start, relative to the object's top-left corner
        double y;
    };
    // Object 10 x 40 mm at (0, 0) of the band; one line, top-aligned, left-aligned.
    const Case cases[] = {
        { 0, 0.5, Baseline },
        { 90, Baseline, 40 - 0.5 },
        { 180, 10 - 0.5, 40 - Baseline },
        { 270, 10 - Baseline, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        Report r = smallPageReport();
        ReportObject o = text("竖排", 0, 0, 10, 40);
        o.rotation = c.rotation;
        r.bands.push_back(band(BandKind::ReportTitle, 40, { o }));
        ReportTables tables;
        const Laid laid = lay(r, tables);
        const auto& items = laid.prepared.pages.at(0).items;
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].rotation, c.rotation / 90);
        EXPECT_NEAR(items[0].x, 10 + c.x, 1e-3);
        EXPECT_NEAR(items[0].y, 10 + c.y, 1e-3);
    }
}

// Barcodes come out as bars plus their human-readable text; data the symbology cannot carry
// prints as plain text instead of leaving a blank where the operator expects a code.
TEST(Layout, BarcodesBecomeBarsOrReadableText)
{
    struct Case {
        Symbology symbology;
        const char* data;
        bool showText;
        bool bars;
        const char* text; // the one text printed, empty for none
    };
    const Case cases[] = {
        { Symbology::Code128, "PF001", true, true, "PF001" },
        { Symbology::Ean13, "690123456789", true, true, "6901234567892" }, // check digit added
        { Symbology::QrCode, "二维码", false, true, "" },
        { Symbology::Ean13, "ABC", true, false, "ABC" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        Report r = smallPageReport();
        ReportObject code = text(c.data, 0, 0, 60, 20);
        code.kind = ObjectKind::Barcode;
        code.symbology = c.symbology;
        code.showText = c.showText;
        r.bands.push_back(band(BandKind::ReportTitle, 20, { code }));
        ReportTables tables;
        const Laid laid = lay(r, tables);
        int rects = 0;
        for (const Primitive& p : laid.prepared.pages.at(0).items) {
            if (p.kind != Primitive::Kind::Rect)
                continue;
            ++rects;
            EXPECT_GE(p.x, 10 - 1e-3);
            EXPECT_LE(p.x + p.w, 70 + 1e-3); // inside the object's frame
            EXPECT_LE(p.y + p.h, 30 + 1e-3);
        }
        EXPECT_EQ(rects > 10, c.bars);
        const auto texts = laid.texts(0);
        EXPECT_EQ(texts, c.text[0] ? std::vector<std::string> { c.text } : std::vector<std::string> {});
    }
}
