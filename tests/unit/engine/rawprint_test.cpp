#include "core/common/coreerror.h"
#include "engine/output/pagerenderer.h"
#include "engine/output/rawprint/monoraster.h"
#include "engine/output/rawprint/rawcommands.h"
#include "engine/output/rawprint/rawprinter.h"
#include "rawdecoder.h"
#include "recordinglink.h"
#include "tools/printersim/escposdecoder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

constexpr double Dpmm = 203 / 25.4;

Primitive blackRect(float x, float y, float w, float h)
{
    Primitive p;
    p.kind = Primitive::Kind::Rect;
    p.fill = 0xff000000;
    p.x = x;
    p.y = y;
    p.w = w;
    p.h = h;
    return p;
}

// Pages with a 1 mm square at (`squareX`, 1 mm).
PreparedReport pages(int count, double widthMm, double heightMm, int copies = 1, float squareX = 4)
{
    PreparedReport report;
    report.copies = copies;
    for (int i = 0; i < count; ++i) {
        PreparedPage page;
        page.widthMm = widthMm;
        page.heightMm = heightMm;
        page.items.push_back(blackRect(squareX, 1, 1, 1));
        report.pages.push_back(page);
    }
    return report;
}

// One page black from top to bottom at its left edge: no row is white.
PreparedReport tall(double widthMm, int rows)
{
    PreparedReport report = pages(1, widthMm, rows / Dpmm);
    report.pages[0].items[0] = blackRect(static_cast<float>((widthMm - 72) / 2), 0, 1, static_cast<float>(rows / Dpmm));
    return report;
}

PageSource sourceOf(const PreparedReport& report)
{
    return [&report](const PageSink& sink) -> Result<void> {
        for (std::size_t i = 0; i < report.pages.size(); ++i)
            if (Result<void> r = sink(report, i); !r)
                return r;
        return {};
    };
}

print::PrinterAddress address(const std::string& text)
{
    Result<print::PrinterAddress> a = print::parsePrinterAddress(text);
    EXPECT_TRUE(a) << text;
    return a ? *a : print::PrinterAddress {};
}

int blackDots(const MonoRaster& r, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += r.black(x, y);
    return n;
}

} // namespace

// The shape of a job in each command set: what a printer is told, in order, for small documents.
TEST(RawPrint, JobsAreTheCommandSequencesThePrintersExpect)
{
    const double receipt300Rows = 300 / Dpmm;
    struct Case {
        const char* name;
        const char* address;
        PreparedReport report;
        std::vector<std::string> commands;
        int pageWidth;
        int pageHeight;
    };
    const Case cases[] = {
        { "receipt: white rows fed past, the square's rows as dots, feed and full cut", "escpos://h",
            pages(1, 80, receipt300Rows), { "init", "white 8", "band 72x8", "white 255", "white 29", "feed 4", "cut full" },
            576, 300 },
        { "dots in bands of at most 256 rows", "escpos://h", tall(80, 300),
            { "init", "band 72x256", "band 72x44", "feed 4", "cut full" }, 576, 300 },
        { "58 mm roll, two copies cut apart, drawer once", "escpos://h?drawer=1&cut=partial", pages(1, 58, 10, 2, 10),
            { "init", "white 8", "band 48x8", "white 64", "feed 4", "cut partial", "init", "white 8", "band 48x8", "white 64",
                "feed 4", "cut partial", "drawer" },
            384, 80 },
        { "no cut", "escpos://h?cut=none&dots=512", pages(2, 80, 5, 1, 10),
            { "init", "white 8", "band 64x8", "white 24", "white 8", "band 64x8", "white 24", "feed 4" }, 512, 80 },
        { "TSPL labels with the settings given", "tspl://h?bline=1&density=8&speed=4", pages(2, 40, 30, 2),
            { "SIZE 40 mm,30 mm", "BLINE 2 mm,0 mm", "DIRECTION 0", "DENSITY 8", "SPEED 4", "CLS", "BITMAP 0,0,40,240,0",
                "PRINT 1,2", "CLS", "BITMAP 0,0,40,240,0", "PRINT 1,2" },
            320, 240 },
        { "TSPL gap paper, odd size", "tspl://h", pages(1, 50.5, 25),
            { "SIZE 50.5 mm,25 mm", "GAP 2 mm,0 mm", "DIRECTION 0", "CLS", "BITMAP 0,0,51,200,0", "PRINT 1,1" }, 408, 200 },
        { "ZPL label", "zpl://h", pages(1, 40, 30, 3),
            { "^XA", "^PW320", "^LL240", "^FO0,0", "^GFA,9600,9600,40", "^FS", "^PQ3", "^XZ" }, 320, 240 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLink link;
        const print::PrinterAddress a = address(c.address);
        const Result<PrintReceipt> printed = printRaw(link, a, sourceOf(c.report), 1);
        ASSERT_TRUE(printed) << printed.error().text();
        EXPECT_EQ(printed->printer, c.address);
        EXPECT_TRUE(link.closed);
        const DecodedJob job = a.language == print::RawLanguage::EscPos ? decodeEscPos(link.taken)
            : a.language == print::RawLanguage::Tspl                    ? decodeTspl(link.taken)
                                                                        : decodeZpl(link.taken);
        EXPECT_EQ(job.commands, c.commands);
        ASSERT_FALSE(job.pages.empty());
        EXPECT_EQ(job.pages[0].width, c.pageWidth);
        EXPECT_EQ(job.pages[0].height, c.pageHeight);
    }
}

// The page lands on the printer's dots: centred on the head to whole dots, a 1 mm square is
// 8 x 8 dots, a one-dot rule is one row (not two grey ones), and the same dots come back from
// every command set.
TEST(RawPrint, PagesAreSharpAtThePrintersDots)
{
    PreparedReport report = pages(1, 80, 20);
    Primitive rule;
    rule.kind = Primitive::Kind::Line;
    rule.color = 0xff000000;
    rule.lineWidth = static_cast<float>(1 / Dpmm);
    rule.x = 10;
    rule.w = 70;
    rule.y = rule.h = 10.3f;
    report.pages[0].items.push_back(rule);
    PageRenderer renderer(report);
    const MonoRaster raster = rasterPage(renderer, report, 0, Dpmm, 576);
    ASSERT_EQ(raster.width, 576);
    // 80 mm centred on 72 mm: page x 4 mm is the head's first dot.
    EXPECT_EQ(blackDots(raster, 0, 8, 8, 16), 64);
    EXPECT_EQ(blackDots(raster, 0, 0, 576, 8) + blackDots(raster, 8, 8, 576, 16) + blackDots(raster, 0, 16, 576, 70), 0);
    int ruleRows = 0;
    for (int y = 70; y < raster.height; ++y)
        ruleRows += blackDots(raster, 100, y, 101, y + 1);
    EXPECT_EQ(ruleRows, 1);

    for (const char* text : { "tspl://h?dots=576", "zpl://h?dots=576" }) {
        SCOPED_TRACE(text);
        RecordingLink link;
        const print::PrinterAddress a = address(text);
        PreparedReport same = report;
        same.pages[0].widthMm = 72; // a label page as wide as the head: nothing to centre
        same.pages[0].items[0].x = 0;
        ASSERT_TRUE(printRaw(link, a, sourceOf(same), 1));
        const DecodedJob job = a.language == print::RawLanguage::Tspl ? decodeTspl(link.taken) : decodeZpl(link.taken);
        ASSERT_EQ(job.pages.size(), 1u);
        EXPECT_EQ(blackDots(job.pages[0], 0, 8, 8, 16), 64);
        EXPECT_EQ(blackDots(job.pages[0], 8, 0, 576, 16), 0);
    }
}

// Every image command prints the same dots: the simulated printer decodes each back to the
// raster that was sent (ESC * in whole 24-row bands, so its page ends in white rows up to the
// band's end), white rows in the middle and at the end included, on both roll widths.
TEST(RawPrint, EveryImageCommandPrintsTheSameDots)
{
    for (const int width : { 384, 576 }) {
        MonoRaster raster { width, 203, {} };
        raster.bits.assign(static_cast<std::size_t>(raster.bytesPerRow() * raster.height), 0);
        const auto dot = [&](int x, int y) {
            raster.bits[static_cast<std::size_t>(y * raster.bytesPerRow() + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        };
        for (int y = 0; y < 60; ++y) // a pattern no two rows or columns of which agree, up to the right edge
            for (int x = 0; x < width; ++x)
                if ((x * 7 + y * 13) % 11 < 4 || x == width - 1)
                    dot(x, y);
        for (int y = 120; y < 150; ++y) // after 60 white rows; then white to the end
            dot((y * 5) % width, y);
        for (const auto& [name, command] : { std::pair { "gsv0", print::ImageCommand::GsV0 },
                 std::pair { "escstar", print::ImageCommand::EscStar }, std::pair { "gsl", print::ImageCommand::GsL } }) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(width));
            printersim::EscPosDecoder decoder({ width, 203, 40000 });
            std::vector<printersim::Event> events
                = decoder.feed(escpos::initialise() + escpos::raster(raster, command) + escpos::feedAndCut(print::CutMode::Full));
            const std::vector<printersim::Event> rest = decoder.finish();
            events.insert(events.end(), rest.begin(), rest.end());
            const printersim::PageEvent* page = nullptr;
            for (const printersim::Event& e : events) {
                EXPECT_FALSE(std::holds_alternative<printersim::UnknownEvent>(e))
                    << std::get<printersim::UnknownEvent>(e).what;
                if (const auto* p = std::get_if<printersim::PageEvent>(&e); p && !page)
                    page = p;
            }
            ASSERT_TRUE(page);
            const QImage& image = page->image;
            ASSERT_EQ(image.width(), width);
            // The page runs on to the feed before the cut: the raster's rows, then white.
            ASSERT_GE(image.height(), raster.height);
            int wrong = 0, inkAfter = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < width; ++x) {
                    const bool black = image.pixelIndex(x, y) == 1;
                    if (y < raster.height)
                        wrong += black != raster.black(x, y);
                    else
                        inkAfter += black;
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(inkAfter, 0);
        }
    }
}

// Pictures are dithered, so a grey photo prints as a pattern of about its darkness instead of
// all black or all white; nothing else on the page is.
TEST(RawPrint, PicturesAloneAreDithered)
{
    QImage grey(40, 40, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(grey.save(&buffer, "PNG"));
    PreparedReport report = pages(1, 72, 20);
    report.images.emplace_back(png.begin(), png.end());
    Primitive picture;
    picture.kind = Primitive::Kind::Image;
    picture.keepAspect = false;
    picture.x = 20;
    picture.y = 5;
    picture.w = 10;
    picture.h = 10;
    report.pages[0].items.push_back(picture);
    PageRenderer renderer(report);
    const MonoRaster raster = rasterPage(renderer, report, 0, Dpmm, 576);
    const int x0 = static_cast<int>(std::ceil(20 * Dpmm)), y0 = static_cast<int>(std::ceil(5 * Dpmm));
    const int area = 70 * 70;
    const int black = blackDots(raster, x0 + 2, y0 + 2, x0 + 72, y0 + 72);
    EXPECT_GT(black, area * 4 / 10);
    EXPECT_LT(black, area * 6 / 10);
}

// Data with the command sets' own characters cannot end or change the command it is in.
TEST(RawPrint, NativeBarcodeDataIsEscaped)
{
    EXPECT_EQ(tspl::barcode128(8, 16, 96, 2, "A\"B"), "BARCODE 8,16,\"128\",96,0,0,2,2,\"A\\[\"]B\"\r\n");
    EXPECT_EQ(tspl::qrCode(8, 16, 4, "say \"hi\""), "QRCODE 8,16,Q,4,A,0,\"say \\[\"]hi\\[\"]\"\r\n");
    EXPECT_EQ(zpl::barcode128(8, 16, 96, 2, "PF001"), "^FO8,16^BY2^BCN,96,N,N,N^FDPF001^FS");
    EXPECT_EQ(zpl::barcode128(8, 16, 96, 2, "A^XZ~J_1"), "^FO8,16^BY2^BCN,96,N,N,N^FH_^FDA_5EXZ_7EJ_5F1^FS");
    EXPECT_EQ(zpl::qrCode(8, 16, 3, "x^y"), "^FO8,16^BQN,2,3^FH_^FDQA,x_5Ey^FS");
}
