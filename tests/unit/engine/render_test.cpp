#include "core/common/clock.h"
#include "tests/support/notonwindows.h"
#include "core/common/coreerror.h"
#include "core/print/reportoutput.h"
#include "engine/common/engineerror.h"
#include "engine/layout/barcode.h"
#include "engine/model/reportfile.h"
#include "engine/output/pagerenderer.h"
#include "engine/output/renderoutput.h"
#include "engine/reportengine.h"
#include "engine/text/qtfonts.h"
#include "layoutfixture.h"
#include "rendertools.h"
#include "tests/support/files.h"
#include "tests/support/imagebytes.h"
#include "tests/support/smalldisk.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QList>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

ReportObject barcode(Symbology symbology, std::string data, double w, double h, bool showText = true)
{
    ReportObject o = text(std::move(data), 0, 0, w, h);
    o.kind = ObjectKind::Barcode;
    o.symbology = symbology;
    o.showText = showText;
    return o;
}

// A wholesale note as the shops print it: Chinese captions, a field table, a total in capitals.
Report wholesaleNote()
{
    Report r;
    r.name = "批发销售单";
    r.bands.push_back(band(BandKind::PageHeader, 12, { text("批发销售单 [A.\"单据号\"]", 0, 0, 190, 12) }));
    r.bands.back().objects[0].font = FontSpec { "宋体", 16, true, false, false };
    r.bands.push_back(band(BandKind::ColumnHeader, 6, { text("款号", 0, 0, 40, 6), text("数量", 40, 0, 30, 6) }));
    r.bands.push_back(band(BandKind::MasterData, 6, { text("[B.\"款号\"]", 0, 0, 40, 6), text("[B.\"数量\"]", 40, 0, 30, 6) }, "B"));
    r.bands.push_back(band(BandKind::Footer, 6, { text("合计 [SUM(B.\"数量\")] 大写 [SUMTOSTR(SUM(B.\"数量\") * 10.29)]", 0, 0, 190, 6) }));
    r.bands.push_back(band(BandKind::PageFooter, 6, { text("第[Page#]页 共[TotalPages#]页", 0, 0, 190, 6) }));
    return r;
}

Report prepareFile(const TempFolder& folder, const Report& report)
{
    EXPECT_TRUE(saveReportFile(report, folder.file("prt_1302.fr5")).ok());
    return report;
}

} // namespace

// The PDF must carry real text (searchable, Chinese included), not pictures of glyphs, and every
// page with its own number.
TEST(Render, PdfCarriesChineseTextSumsAndPageNumbers)
{
    TARNVEL_NOT_ON_WINDOWS("reads its output back with poppler-utils, zbarimg or other Linux programs, which a Windows program cannot start under Wine");
    TempFolder folder("tarnvel-render");
    prepareFile(folder, wholesaleNote());
    ReportTables tables;
    fillTables(tables, numberedRows(60)); // two A4 pages
    ReportEngine engine(tables, reportFunctions());
    ASSERT_TRUE(engine.load(folder.file("prt_1302.fr5")).ok());
    const Result<void> written = engine.exportPdf(folder.file("note.pdf"));
    ASSERT_TRUE(written.ok()) << written.error().text();
    ASSERT_EQ(engine.prepared().pages.size(), 2u);

    const std::string text = runTool("pdftotext -layout " + shellQuoted(folder.file("note.pdf")) + " -");
    // 1830 * 10.29 = 18830.70
    for (const char* expected : { "批发销售单 PF001", "款号", "K1", "K60", "合计 1830", "壹万捌仟捌佰叁拾元零柒角", "第1页 共2页", "第2页 共2页" }) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos) << text.substr(0, 400);
    }
}

namespace {

class FixedClock final : public Clock {
public:
    explicit FixedClock(DateTime at) : m_at(at) { }
    DateTime now() const override { return m_at; }

private:
    DateTime m_at;
};

} // namespace

// Catches a PDF whose creation date is the wall clock's instead of the engine's clock (a test, a
// replayed job or a reprint would carry today's date), and one a reader cannot parse.
TEST(Render, PdfCreationDateComesFromTheEnginesClock)
{
    TARNVEL_NOT_ON_WINDOWS("reads its output back with poppler-utils, zbarimg or other Linux programs, which a Windows program cannot start under Wine");
    TempFolder folder("tarnvel-render-date");
    prepareFile(folder, wholesaleNote());
    ReportTables tables;
    fillTables(tables, numberedRows(3));
    const FixedClock clock(DateTime { 2026, 3, 15, 9, 30, 7, 0 });
    ReportEngine engine(tables, reportFunctions(), {}, &clock);
    ASSERT_TRUE(engine.load(folder.file("prt_1302.fr5")).ok());
    const Result<void> written = engine.exportPdf(folder.file("note.pdf"));
    ASSERT_TRUE(written.ok()) << written.error().text();

    std::ifstream in(folder.file("note.pdf"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("/CreationDate (D:20260315093007"), std::string::npos);
    const std::string info = runTool("pdfinfo -isodates " + shellQuoted(folder.file("note.pdf")));
    EXPECT_NE(info.find("2026-03-15T09:30:07"), std::string::npos) << info;
}

// The engine keeps compiled templates between jobs: catches a template edited in the designer
// (same length, so only its time of writing tells) still printing the old text, and a removed
// template still printing from the cache.
TEST(Render, LoadTakesAnUnchangedTemplateFromItsCacheAndRereadsAChangedOne)
{
    TempFolder folder("tarnvel-template-cache");
    const std::string path = folder.file("prt_1302.fr5");
    auto titled = [](const char* title) {
        Report r;
        r.bands.push_back(band(BandKind::ReportTitle, 10, { text(title, 0, 0, 80, 10) }));
        return r;
    };
    ReportTables tables;
    fillTables(tables, numberedRows(1));
    ReportEngine engine(tables, reportFunctions());
    auto title = [&]() -> std::string {
        if (!engine.load(path).ok() || !engine.prepare().ok() || engine.prepared().pages.empty())
            return "(failed)";
        const Laid laid { engine.prepared() };
        const auto texts = laid.texts(0);
        return texts.empty() ? std::string() : texts.front();
    };
    struct Step {
        const char* what;
        const char* saved; // nullptr: the file is removed
        bool newTime;
        const char* printed;
    };
    const Step steps[] = {
        { "first load", "旧标题", false, "旧标题" },
        { "unchanged", nullptr, false, "旧标题" },
        { "edited, same length", "新标题", true, "新标题" },
        { "removed", nullptr, true, "" },
    };
    ASSERT_TRUE(saveReportFile(titled("旧标题"), path).ok());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.newTime) {
            const auto before = std::filesystem::last_write_time(path);
            if (step.saved) {
                ASSERT_TRUE(saveReportFile(titled(step.saved), path).ok());
                std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
            } else {
                std::filesystem::remove(path);
            }
        }
        EXPECT_EQ(title(), step.printed);
    }
}

// Every symbology must decode back to its data when scanned; a wrong scale or a bar lost in the
// vector conversion makes labels unreadable at the till.
TEST(Render, BarcodesDecodeBackToTheirData)
{
    TARNVEL_NOT_ON_WINDOWS("reads its output back with poppler-utils, zbarimg or other Linux programs, which a Windows program cannot start under Wine");
    struct Case {
        Symbology symbology;
        const char* data;
        const char* decoded;
        const char* zbarType;
    };
    const Case cases[] = {
        { Symbology::Code128, "PF20240501000050", "PF20240501000050", "CODE-128" },
        { Symbology::Ean13, "690123456789", "6901234567892", "EAN-13" },
        { Symbology::Code39, "TARNVEL-39", "TARNVEL-39", "CODE-39" },
        { Symbology::QrCode, "https://example.com/单据/42", "https://example.com/单据/42", "QR-Code" },
        { Symbology::Ean8, "6901234", "69012341", "EAN-8" },
        { Symbology::Ean8, "69012341", "69012341", "EAN-8" }, // with its check digit
        { Symbology::UpcA, "03600029145", "036000291452", "UPC-A" },
        { Symbology::Itf14, "1690123456789", "16901234567899", "I2/5" },
        { Symbology::Code93, "TARNVEL-93", "TARNVEL-93", "CODE-93" },
        { Symbology::Codabar, "40156", "A40156A", "Codabar" },
        { Symbology::Codabar, "B40156D", "B40156D", "Codabar" },
    };
    TempFolder folder("tarnvel-barcode");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zbarType);
        Report r;
        r.page.paper = "Custom";
        r.page.widthMm = 100;
        r.page.heightMm = 60;
        const bool square = c.symbology == Symbology::QrCode;
        r.bands.push_back(band(BandKind::ReportTitle, 40, { barcode(c.symbology, std::string("[A.\"单据号\"]"), square ? 40 : 80, square ? 40 : 25) }));
        ReportTables tables;
        fillTables(tables, {});
        (void)tables.Tableh.close();
        tables.Tableh.clearFieldDefs();
        tables.Tableh.addFieldDef({ "单据号", FieldKind::Text, 100 });
        tables.Tableh.createTable();
        tables.Tableh.open();
        (void)tables.Tableh.append();
        (void)tables.Tableh.setText("单据号", c.data);
        (void)tables.Tableh.post();
        ReportEngine engine(tables, reportFunctions());
        engine.setReport(r);
        const std::string png = folder.file(std::to_string(&c - cases) + ".png");
        ASSERT_TRUE(engine.exportPng(png, 300).ok());
        const std::string decoded = runTool("zbarimg -q " + shellQuoted(png));
        // zbarimg reads UPC-A as the EAN-13 it is a part of, with a leading 0.
        if (c.symbology == Symbology::UpcA)
            EXPECT_EQ(decoded, std::string("EAN-13:0") + c.decoded + "\n");
        else
            EXPECT_EQ(decoded, std::string(c.zbarType) + ":" + c.decoded + "\n");
    }
}

// The two-dimensional kinds zbarimg does not read: drawn as square modules kept square in their
// box (Data Matrix) or a symbol of rows scaled alike both ways (PDF417), never stretched to the
// box, and data they cannot carry printed as text instead of a wrong symbol.
TEST(Render, DataMatrixAndPdf417KeepTheirModulesSquare)
{
    for (const Symbology kind : { Symbology::DataMatrix, Symbology::Pdf417 }) {
        SCOPED_TRACE(static_cast<int>(kind));
        const Result<BarcodeShape> shape = encodeBarcode(kind, "XS24121400001 上衣 白色 M");
        ASSERT_TRUE(shape.ok()) << shape.error().message;
        ASSERT_TRUE(shape->square);
        const BarcodeFit fit = fitBarcode(*shape, 10, 20, 60, 20);
        EXPECT_DOUBLE_EQ(fit.sx, fit.sy);
        EXPECT_LE(shape->width * fit.sx, 60 + 1e-9);
        EXPECT_LE(shape->height * fit.sy, 20 + 1e-9);
        EXPECT_NEAR(fit.left - 10, (60 - shape->width * fit.sx) / 2, 1e-9);
        // On a 203 dpi printer a module is a whole number of dots.
        const double dpmm = 8;
        const BarcodeFit dots = fitBarcode(*shape, 10, 20, 60, 20, dpmm);
        float module = 0;
        for (const BarcodeShape::Bar& bar : shape->bars)
            if (bar.width > 0 && (module == 0 || bar.width < module))
                module = bar.width;
        const double moduleDots = module * dots.sx * dpmm;
        EXPECT_NEAR(moduleDots, std::round(moduleDots), 1e-6);
    }
    EXPECT_FALSE(encodeBarcode(Symbology::DataMatrix, std::string(2000, 'x')).ok());
}

// Templates designed on Windows name "宋体"; here it must land on an installed CJK font.
TEST(Render, MissingChineseFamiliesFallBackToAnInstalledCjkFont)
{
    for (const char* family : { "宋体", "SimSun", "黑体", "" }) {
        SCOPED_TRACE(family);
        const QString resolved = resolvedFamily(family);
        EXPECT_FALSE(resolved.isEmpty());
        EXPECT_TRUE(QFontDatabase::hasFamily(resolved));
        EXPECT_TRUE(QFontDatabase::writingSystems(resolved).contains(QFontDatabase::SimplifiedChinese));
    }
}

// The pipelines rely on these outcomes: an absent template is an empty report; a bad printer
// is an error (never a silent success); the preview gets the prepared pages.
TEST(Render, EngineOutcomesForThePrintRoutines)
{
    TempFolder folder("tarnvel-engine");
    ReportTables tables;
    fillTables(tables, numberedRows(3));
    ReportEngine engine(tables, reportFunctions());

    ASSERT_TRUE(engine.load(folder.file("absent.fr5")).ok());
    EXPECT_EQ(engine.report(), Report {});

    std::ofstream(folder.file("broken.fr5")) << R"({"format":"tarnvel-report","version":1,"bands":[{"kind":"masterData","height":5,"objects":[{"text":"[SUM(]"}]}]})";
    EXPECT_FALSE(engine.load(folder.file("broken.fr5")).ok());

    prepareFile(folder, wholesaleNote());
    ASSERT_TRUE(engine.load(folder.file("prt_1302.fr5")).ok());
    const Result<void> printed = engine.printTo("NoSuchPrinter-42");
    ASSERT_FALSE(printed.ok());
    EXPECT_EQ(printed.error().where, "NoSuchPrinter-42");

    EXPECT_FALSE(engine.preview().ok()); // no window to show it in
    std::size_t shown = 0;
    engine.setPreviewHandler([&](const PreparedReport& pages, const std::string& title) -> Result<void> {
        shown = pages.pages.size();
        EXPECT_EQ(title, "批发销售单");
        return {};
    });
    EXPECT_TRUE(engine.preview().ok());
    EXPECT_EQ(shown, 1u);
}

namespace {

// Width in pixels of everything drawn that is not white.
int inkWidth(const QImage& image)
{
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right >= left ? right - left + 1 : 0;
}

} // namespace

// A zoomed preview draws at a scale that differs from the screen's resolution; text must scale
// with the page, or it overflows its cells when zoomed in and shrinks when zoomed out.
TEST(Render, TextScalesWithThePageOnAZoomedDevice)
{
    Report r;
    r.page.paper = "Custom";
    r.page.widthMm = 120;
    r.page.heightMm = 20;
    r.bands.push_back(band(BandKind::ReportTitle, 10, { text("批发销售单 WHOLESALE 1234", 0, 0, 100, 10) }));
    ReportTables tables;
    ReportEngine engine(tables, reportFunctions());
    engine.setReport(r);
    ASSERT_TRUE(engine.prepare().ok());
    PageRenderer renderer(engine.prepared());
    int widths[2] = {};
    const double zooms[2] = { 1.0, 2.5 };
    for (int i = 0; i < 2; ++i) {
        QImage image(1200, 200, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780); // 96 dpi, as a screen
        image.setDotsPerMeterY(3780);
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.render(painter, 0, 96 / 25.4 * zooms[i]);
        painter.end();
        widths[i] = inkWidth(image);
    }
    ASSERT_GT(widths[0], 50);
    EXPECT_NEAR(static_cast<double>(widths[1]) / widths[0], 2.5, 0.1);
}

// Images from the template and from a blob field must both print, at their frames.
TEST(Render, EmbeddedAndFieldImagesPrint)
{
    Report r;
    r.page.paper = "Custom";
    r.page.widthMm = 60;
    r.page.heightMm = 40;
    r.page.margins = { 0, 0, 0, 0 };
    r.images.push_back(EmbeddedImage { "logo", tarnvel::testing::solidPng(Qt::red) });
    ReportObject logo = text("", 0, 0, 20, 20);
    logo.kind = ObjectKind::Image;
    logo.image = "logo";
    ReportObject photo = text("", 30, 0, 20, 20);
    photo.kind = ObjectKind::Image;
    photo.imageField = "A.\"图片\"";
    r.bands.push_back(band(BandKind::ReportTitle, 20, { logo, photo }));

    ReportTables tables;
    tables.Tableh.addFieldDef({ "图片", FieldKind::Blob, 0 });
    tables.Tableh.createTable();
    tables.Tableh.open();
    (void)tables.Tableh.append();
    (void)tables.Tableh.setBlob("图片", tarnvel::testing::solidPng(Qt::blue));
    (void)tables.Tableh.post();
    TempFolder folder("tarnvel-image");
    ReportEngine engine(tables, reportFunctions());
    engine.setReport(r);
    ASSERT_TRUE(engine.exportPng(folder.file("images.png"), 100).ok());
    QImage out(QString::fromStdString(folder.file("images.png")));
    const double dpm = 100 / 25.4;
    EXPECT_EQ(out.pixelColor(static_cast<int>(10 * dpm), static_cast<int>(10 * dpm)), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(static_cast<int>(40 * dpm), static_cast<int>(10 * dpm)), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(static_cast<int>(25 * dpm), static_cast<int>(10 * dpm)), QColor(Qt::white));
}

namespace {

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A full disk fails the write as such and leaves what was there. Catches the PDF published as an
// empty file after its last flush failed (QSaveFile renamed it all the same), a PNG or template
// cut short, a failure told as some other fault, and temporary files left beside the file.
// Each write succeeds once the disk has room again: the failure was the disk's.
TEST(Render, AFullDiskLeavesTheOldFileAndNoTemporaryOne)
{
    tarnvel::testing::SmallDisk disk(1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    TempFolder folder("tarnvel-full-disk");
    prepareFile(folder, wholesaleNote());
    ReportTables tables;
    fillTables(tables, numberedRows(60));
    ReportEngine engine(tables, reportFunctions());
    ASSERT_TRUE(engine.load(folder.file("prt_1302.fr5")).ok());
    ASSERT_TRUE(engine.prepare().ok());

    struct Case {
        const char* what;
        const char* name;
        qint64 spare; // bytes left free: none, or less than the file needs (a short write first)
        std::function<Result<void>(const std::string& path)> write;
    };
    const Case cases[] = {
        { "pdf", "note.pdf", 8192, [&](const std::string& path) { return engine.exportPdf(path); } },
        { "pdf, no room at all", "note.pdf", 0, [&](const std::string& path) { return engine.exportPdf(path); } },
        { "png", "note.png", 8192, [&](const std::string& path) { return engine.exportPng(path, 100); } },
        { "template", "prt_1302.fr5", 0, [&](const std::string& path) { return saveReportFile(wholesaleNote(), path); } },
    };
    for (const Case& c : cases) {
        for (const bool oldFile : { true, false }) {
            SCOPED_TRACE(std::string(c.what) + (oldFile ? ", over an old file" : ", a new file"));
            const std::string path = disk.filePath(QString::fromUtf8(c.name)).toStdString();
            if (oldFile) {
                ASSERT_TRUE(tarnvel::testing::writeFile(QString::fromStdString(path), "old"));
            }
            ASSERT_TRUE(disk.fill(c.spare));

            const Result<void> written = c.write(path);
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error().code, CoreError::DiskFull) << written.error().text();
            EXPECT_EQ(written.error().where, path);
            EXPECT_EQ(tarnvel::testing::readFile(QString::fromStdString(path)), oldFile ? "old" : "<missing>");
            std::vector<std::string> expected { ".filler" };
            if (oldFile)
                expected.push_back(c.name);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(namesIn(disk.path().toStdString()), expected);

            ASSERT_TRUE(disk.release());
            const Result<void> again = c.write(path);
            EXPECT_TRUE(again.ok()) << again.error().text();
            EXPECT_GT(std::filesystem::file_size(path), 3u);
            for (const std::string& name : namesIn(disk.path().toStdString()))
                std::filesystem::remove(disk.filePath(QString::fromStdString(name)).toStdString());
        }
    }
}

// Failures that are not for want of space keep their own code, name the file and leave the old
// one: a folder that is not there, and a writer that gives up half way.
TEST(Render, OtherWriteFailuresKeepTheirCodeAndTheOldFile)
{
    TempFolder folder("tarnvel-write-failures");
    ReportTables tables;
    fillTables(tables, numberedRows(3));
    ReportEngine engine(tables, reportFunctions());
    prepareFile(folder, wholesaleNote());
    ASSERT_TRUE(engine.load(folder.file("prt_1302.fr5")).ok());

    const std::string missing = folder.file("absent") + "/note";
    struct Case {
        const char* what;
        Result<void> written;
        EngineError code;
        std::string where;
    };
    const Case cases[] = {
        { "pdf", engine.exportPdf(missing + ".pdf"), EngineError::Output, missing + ".pdf" },
        { "png", engine.exportPng(missing + ".png", 72), EngineError::Output, missing + ".png" },
        { "template", saveReportFile(wholesaleNote(), missing + ".fr5"), EngineError::Template, missing + ".fr5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.written.ok());
        EXPECT_EQ(c.written.error().code, c.code);
        EXPECT_EQ(c.written.error().where, c.where);
    }

    ASSERT_TRUE(engine.prepare().ok());
    const std::string pdf = folder.file("note.pdf");
    ASSERT_TRUE(tarnvel::testing::writeFile(QString::fromStdString(pdf), "old"));
    const Result<void> stopped = writePdfFile(pdf, "t", [&](PdfPageWriter& writer) -> Result<void> {
        EXPECT_TRUE(writer.add(engine.prepared(), 0).ok());
        return makeError(EngineError::Output, "laid out no further");
    });
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().message, "laid out no further");
    EXPECT_EQ(tarnvel::testing::readFile(QString::fromStdString(pdf)), "old");
    EXPECT_EQ(namesIn(folder.path.string()), (std::vector<std::string> { "note.pdf", "prt_1302.fr5" }));
}
