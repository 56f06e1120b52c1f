#include "engine/layout/templatecheck.h"

#include "core/catalogue/catalogue.h"
#include "core/memtable/memtable.h"
#include "engine/expressions/functions.h"
#include "engine/layout/barcode.h"
#include "engine/model/reportfile.h"
#include "engine/model/symbologies.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <functional>

using namespace tarnvel;
using namespace tarnvel::engine;

namespace {

ReportObject text(const std::string& name, double x, double width, const std::string& content)
{
    ReportObject o;
    o.name = name;
    o.x = x;
    o.y = 0.5;
    o.width = width;
    o.height = 5;
    o.text = content;
    return o;
}

std::vector<std::uint8_t> pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return { bytes.begin(), bytes.end() };
}

// An A4 delivery note that checks clean: a header, a detail band of two columns, a footer with
// the total, and a logo.
Report cleanReport()
{
    Report r;
    Band header;
    header.id = 1;
    header.name = "页眉";
    header.kind = BandKind::PageHeader;
    header.height = 12;
    header.objects = { text("标题", 0, 120, "单号：[A.\"单据号\"]") };
    header.objects[0].id = 2;
    ReportObject logo;
    logo.id = 3;
    logo.name = "标志";
    logo.kind = ObjectKind::Image;
    logo.x = 160;
    logo.width = 30;
    logo.height = 10;
    logo.image = "logo";
    header.objects.push_back(logo);
    Band data;
    data.id = 4;
    data.name = "明细";
    data.dataset = "B";
    data.height = 6;
    data.objects = { text("货号", 0, 30, "[B.\"货号\"]"), text("金额", 30, 25, "[FormatFloat('0.00', B.\"金额\")]") };
    data.objects[0].id = 5;
    data.objects[1].id = 6;
    Band footer;
    footer.id = 7;
    footer.name = "合计";
    footer.kind = BandKind::Footer;
    footer.height = 6;
    footer.objects = { text("合计金额", 30, 60, "[SUMTOSTR(SUM(B.\"金额\"))]") };
    footer.objects[0].id = 8;
    r.bands = { header, data, footer };
    r.images = { { "logo", pngBytes() } };
    return r;
}

const CheckFields Fields { { "A", { "单据号" } }, { "B", { "货号", "金额" } } };

ReportObject& object(Report& r, std::size_t band, std::size_t index)
{
    return r.bands[band].objects[index];
}

} // namespace

// One broken template per row, each a small change to a clean one. Catches a fault that goes
// unreported, reported on the wrong element or under another name, or as a warning where it
// prints wrong (and so must stop a save and fail --check).
TEST(TemplateCheck, FindsWhatWouldPrintWrongElementByElement)
{
    struct Case {
        const char* fault;
        std::function<void(Report&)> breakIt;
        CheckIssue issue;
        CheckSeverity severity;
        ElementId element;
        const char* where;
    };
    const Case cases[] = {
        { "A5 instead of A4 cuts off the logo", [](Report& r) { r.page.paper = "A5"; r.page.widthMm = 148; r.page.heightMm = 210; },
            CheckIssue::OutsidePaper, CheckSeverity::Error, 3, "页眉 · 标志" },
        { "a column reaching into the right margin", [](Report& r) { object(r, 1, 1).width = 165; },
            CheckIssue::InMargin, CheckSeverity::Warning, 6, "明细 · 金额" },
        { "an object left of the paper", [](Report& r) { object(r, 1, 0).x = -15; },
            CheckIssue::OutsidePaper, CheckSeverity::Error, 5, "明细 · 货号" },
        { "a print offset that pushes the logo off the paper", [](Report& r) { r.page.offsetXMm = 25; },
            CheckIssue::OutsidePaper, CheckSeverity::Error, 3, "页眉 · 标志" },
        { "a pasted object below its band prints over the next row", [](Report& r) { object(r, 1, 0).y = 30; },
            CheckIssue::OutsideBand, CheckSeverity::Error, 5, "明细 · 货号" },
        { "an object a little taller than its band", [](Report& r) { object(r, 1, 1).height = 7; },
            CheckIssue::CrossesBand, CheckSeverity::Warning, 6, "明细 · 金额" },
        { "a data band of height 0", [](Report& r) { r.bands[1].height = 0; },
            CheckIssue::ZeroHeightDataBand, CheckSeverity::Error, 4, "明细" },
        { "a band higher than the page", [](Report& r) { r.bands[2].height = 300; },
            CheckIssue::BandTooTall, CheckSeverity::Error, 7, "合计" },
        { "two data bands over the same records", [](Report& r) { Band copy = r.bands[1]; copy.id = 20; copy.name = "明细2";
              copy.objects.clear(); r.bands.insert(r.bands.begin() + 2, copy); },
            CheckIssue::DataBandsOverlap, CheckSeverity::Warning, 20, "明细2" },
        { "two texts printed over each other", [](Report& r) { object(r, 1, 1).x = 5; },
            CheckIssue::ObjectsOverlap, CheckSeverity::Warning, 6, "明细 · 金额" },
        { "an expression that does not parse", [](Report& r) { object(r, 1, 1).text = "[B.\"金额\" * ]"; },
            CheckIssue::BadExpression, CheckSeverity::Error, 6, "明细 · 金额" },
        { "a bracket left open", [](Report& r) { object(r, 0, 0).text = "单号：[A.\"单据号\""; },
            CheckIssue::BadExpression, CheckSeverity::Error, 2, "页眉 · 标题" },
        { "an unknown function", [](Report& r) { object(r, 2, 0).text = "[SUMTOSTRING(SUM(B.\"金额\"))]"; },
            CheckIssue::UnknownFunction, CheckSeverity::Error, 8, "合计 · 合计金额" },
        { "a misspelt field", [](Report& r) { object(r, 1, 0).text = "[B.\"款号\"]"; },
            CheckIssue::UnknownField, CheckSeverity::Warning, 5, "明细 · 货号" },
        { "a dataset the tables lack", [](Report& r) { object(r, 1, 0).text = "[C.\"货号\"]"; },
            CheckIssue::UnknownField, CheckSeverity::Warning, 5, "明细 · 货号" },
        { "a group condition that does not parse", [](Report& r) { Band g; g.id = 21; g.name = "款号组";
              g.kind = BandKind::GroupHeader; g.height = 5; g.condition = "B.\"货号\" +";
              r.bands.insert(r.bands.begin() + 1, g); },
            CheckIssue::BadExpression, CheckSeverity::Error, 21, "款号组（分组条件）" },
        { "a text file named .png", [](Report& r) { const std::string t = "not a picture\n"; r.images[0].data.assign(t.begin(), t.end()); },
            CheckIssue::NotAPicture, CheckSeverity::Error, 3, "页眉 · 标志" },
        { "an image object naming no embedded picture", [](Report& r) { r.images.clear(); },
            CheckIssue::MissingPicture, CheckSeverity::Error, 3, "页眉 · 标志" },
        { "a footer before any data band", [](Report& r) { std::swap(r.bands[1], r.bands[2]); },
            CheckIssue::BadStructure, CheckSeverity::Error, 7, "合计" },
        { "an EAN-8 with a wrong check digit", [](Report& r) { ReportObject code = text("货号码", 125, 30, "69012342");
              code.id = 31; code.kind = ObjectKind::Barcode; code.symbology = Symbology::Ean8; code.height = 10;
              r.bands[0].objects.push_back(code); },
            CheckIssue::BadBarcodeData, CheckSeverity::Error, 31, "页眉 · 货号码" },
        { "an unnamed object is named by kind and id", [](Report& r) { object(r, 1, 0).name.clear(); object(r, 1, 0).y = -7; },
            CheckIssue::OutsideBand, CheckSeverity::Error, 5, "明细 · 文本#5" },
    };
    FunctionRegistry functions = reportFunctionRegistry();
    ASSERT_TRUE(checkTemplate(cleanReport(), functions, Fields).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Report report = cleanReport();
        c.breakIt(report);
        const std::vector<CheckFinding> findings = checkTemplate(report, functions, Fields);
        ASSERT_EQ(findings.size(), 1u) << (findings.empty() ? std::string() : findingLine(findings.back()));
        const CheckFinding& f = findings.front();
        EXPECT_EQ(f.issue, c.issue) << findingLine(f);
        EXPECT_EQ(f.severity, c.severity) << findingLine(f);
        EXPECT_EQ(f.element, c.element) << findingLine(f);
        EXPECT_EQ(f.where, c.where);
        EXPECT_EQ(hasErrors(findings), c.severity == CheckSeverity::Error);
        EXPECT_FALSE(f.message.empty());
        // Said in the operator's words: no English left of the parser's message.
        EXPECT_EQ(f.message.find("expected"), std::string::npos) << f.message;
        EXPECT_EQ(f.message.find("unknown"), std::string::npos) << f.message;
    }
}

// Catches a check that grows with the square of overlapping objects (1 000 pasted copies of one
// text gave half a million findings) or lists thousands of one kind: each copy prints over an
// earlier one, and 50 of them are listed with one line that counts the rest.
TEST(TemplateCheck, ManyOverlappingCopiesAreCountedNotListed)
{
    FunctionRegistry functions = reportFunctionRegistry();
    Report report = cleanReport();
    ReportObject copy = object(report, 1, 1);
    for (int i = 0; i < 1000; ++i) {
        copy.id = static_cast<ElementId>(100 + i);
        report.bands[1].objects.push_back(copy);
    }
    const std::vector<CheckFinding> findings = checkTemplate(report, functions, Fields);
    ASSERT_EQ(findings.size(), MaxFindingsPerKind + 1);
    for (std::size_t i = 0; i < MaxFindingsPerKind; ++i) {
        EXPECT_EQ(findings[i].issue, CheckIssue::ObjectsOverlap);
        EXPECT_EQ(findings[i].element, static_cast<ElementId>(100 + i)) << "each copy once, in order";
    }
    const CheckFinding& rest = findings.back();
    EXPECT_EQ(rest.issue, CheckIssue::ObjectsOverlap);
    EXPECT_EQ(rest.element, 0u);
    EXPECT_EQ(findingLine(rest), "警告  另有 " + std::to_string(1000 - MaxFindingsPerKind) + " 处对象重叠未列出");
}

// Catches the check across bands growing with the square of objects reaching out of their
// band (1 000 pasted copies taller than their row: a million pairs, compared against every pair
// found before): each copy is told once for the next row, 50 of them listed.
TEST(TemplateCheck, ManyCopiesReachingIntoTheNextRowAreToldOnceEach)
{
    FunctionRegistry functions = reportFunctionRegistry();
    Report report = cleanReport();
    ReportObject copy = object(report, 1, 1);
    copy.height = 15;
    for (int i = 0; i < 1000; ++i) {
        copy.id = static_cast<ElementId>(100 + i);
        report.bands[1].objects.push_back(copy);
    }
    std::size_t listed = 0;
    std::string rest;
    for (const CheckFinding& f : checkTemplate(report, functions, Fields)) {
        if (f.issue != CheckIssue::ObjectsOverlap)
            continue;
        if (f.element == 0)
            rest = f.message;
        else
            ++listed;
    }
    EXPECT_EQ(listed, MaxFindingsPerKind);
    EXPECT_FALSE(rest.empty());
}

// Catches an object that prints over another band's object unreported: on the page as it prints,
// whether it reaches up into the band above, down into the next row of its own band or into the
// footer, and not for what only looks near in the designer.
TEST(TemplateCheck, FindsWhatAnObjectReachingOutOfItsBandPrintsOver)
{
    struct Case {
        const char* what;
        std::function<void(Report&)> change;
        const char* over; // words the finding names; nullptr: no overlap
    };
    const auto qr = [](Report& r, std::size_t band, double x, double y) {
        ReportObject code;
        code.id = 30;
        code.name = "二维码";
        code.kind = ObjectKind::Barcode;
        code.symbology = Symbology::QrCode;
        code.text = "[A.\"单据号\"]";
        code.x = x;
        code.y = y;
        code.width = code.height = 16;
        r.bands[band].objects.push_back(code);
    };
    const Case cases[] = {
        { "a QR code in the detail band reaching up over the header's number", [&](Report& r) { qr(r, 1, 10, -10); },
            "“页眉 · 标题”" },
        { "a QR code taller than its row prints over the next row", [&](Report& r) { qr(r, 1, 60, 0); r.bands[1].objects[1].width = 25; },
            "下一行的“二维码”" },
        { "a QR code in the header reaching down over the first row", [&](Report& r) { qr(r, 0, 40, 6); },
            "“明细 · 金额”" },
        { "out of its band but over nothing", [&](Report& r) { qr(r, 0, 125, 8); }, nullptr },
    };
    FunctionRegistry functions = reportFunctionRegistry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Report report = cleanReport();
        c.change(report);
        std::vector<std::string> over;
        for (const CheckFinding& f : checkTemplate(report, functions, Fields))
            if (f.issue == CheckIssue::ObjectsOverlap) {
                EXPECT_EQ(f.element, 30u) << findingLine(f);
                EXPECT_EQ(f.severity, CheckSeverity::Warning);
                over.push_back(f.message);
            }
        if (!c.over) {
            EXPECT_TRUE(over.empty()) << over.front();
            continue;
        }
        EXPECT_TRUE(std::any_of(over.begin(), over.end(), [&](const std::string& m) { return m.find(c.over) != std::string::npos; }))
            << (over.empty() ? std::string("no overlap found") : over.front());
    }
}

// Catches the place of an expression fault lost (the designer marks the character) and a
// template's fields checked when no tables were given.
TEST(TemplateCheck, GivesThePlaceOfAnExpressionFaultAndChecksFieldsOnlyWhenGiven)
{
    FunctionRegistry functions = reportFunctionRegistry();
    Report report = cleanReport();
    object(report, 1, 1).text = "金额：[B.\"金额\" * ] 元";
    const std::vector<CheckFinding> findings = checkTemplate(report, functions, Fields);
    ASSERT_EQ(findings.size(), 1u);
    // "金额：" is 9 bytes, "[" one more: the fault is where the value after "*" is missing.
    EXPECT_EQ(findings.front().position, static_cast<int>(std::string("金额：[B.\"金额\" * ").size()));
    EXPECT_NE(findings.front().message.find("此处缺少值"), std::string::npos) << findings.front().message;

    Report unknownField = cleanReport();
    object(unknownField, 1, 0).text = "[B.\"款号\"]";
    EXPECT_TRUE(checkTemplate(unknownField, functions).empty());
}

// Catches a shipped template the check calls wrong, or the check's field lists drifting from
// the tables printing fills: every shipped template checks without a single finding against the
// fields its print routine defines.
TEST(TemplateCheck, ShippedTemplatesGiveNoFindingAtAll)
{
    FunctionRegistry functions = reportFunctionRegistry();
    const QDir dir(QStringLiteral(TARNVEL_TEMPLATES_DIR));
    const QStringList files = dir.entryList({ QStringLiteral("*.fr5") }, QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 28);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const Result<Report> report = loadReportFile(dir.filePath(name).toStdString());
        ASSERT_TRUE(report.ok()) << report.error().text();
        const std::optional<CheckFields> fields = print::printFieldNames(name.toStdString());
        ASSERT_TRUE(fields);
        for (const CheckFinding& f : checkTemplate(*report, functions, fields))
            ADD_FAILURE() << findingLine(f);
    }
}

// Catches a barcode kind that lets through data it cannot carry (the label then prints the
// data as text) or refuses data it can: each kind's rule, the GS1 check digit included.
TEST(TemplateCheck, BarcodeDataIsCheckedByItsKind)
{
    struct Case {
        Symbology kind;
        const char* data;
        const char* problem; // a word of the reason; nullptr: carried
    };
    const std::string tooLong(1200, '9');
    const Case cases[] = {
        { Symbology::Ean8, "6901234", nullptr },
        { Symbology::Ean8, "69012341", nullptr },
        { Symbology::Ean8, "69012342", "应为 1" },
        { Symbology::Ean8, "690123", "7 位数字" },
        { Symbology::Ean13, "690123456789", nullptr },
        { Symbology::Ean13, "69012345678A", "12 位数字" },
        { Symbology::UpcA, "036000291452", nullptr },
        { Symbology::UpcA, "036000291453", "应为 2" },
        { Symbology::Itf14, "1690123456789", nullptr },
        { Symbology::Itf14, "16901234567890", "应为 9" },
        { Symbology::Code39, "TARNVEL-39", nullptr },
        { Symbology::Code39, "tarnvel", "大写字母" },
        { Symbology::Code93, "Tarnvel 93", nullptr },
        { Symbology::Code128, "货号A3001", "英文字母" },
        { Symbology::Codabar, "A40156B", nullptr },
        { Symbology::Codabar, "40156", nullptr },
        { Symbology::Codabar, "A40X56B", "起止符" },
        { Symbology::QrCode, "上衣 白色 M", nullptr },
        { Symbology::DataMatrix, "上衣 白色 M", nullptr },
        { Symbology::Pdf417, tooLong.c_str(), "最多" },
        { Symbology::QrCode, "", "没有数据" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(symbologyInfo(c.kind).caption) + " " + c.data);
        const std::string problem = barcodeDataProblem(c.kind, c.data);
        if (!c.problem) {
            EXPECT_EQ(problem, "");
            EXPECT_TRUE(encodeBarcode(c.kind, c.data).ok());
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            EXPECT_FALSE(encodeBarcode(c.kind, c.data).ok());
        }
    }
}

// Catches a template with a new barcode kind saved as a version an older program reads (it
// would refuse the kind with a puzzling message, not as a newer file), and a template without
// one raised for nothing.
TEST(TemplateCheck, OnlyTemplatesWithTheNewBarcodeKindsAreSavedAsVersion4)
{
    for (const SymbologyInfo& kind : symbologies()) {
        SCOPED_TRACE(kind.name);
        Report r = cleanReport();
        ReportObject code = text("码", 125, 30, kind.sample);
        code.kind = ObjectKind::Barcode;
        code.symbology = kind.id;
        r.bands[0].objects.push_back(code);
        (void)assignElementIds(r);
        EXPECT_EQ(formatVersionOf(r), std::max(2, kind.formatVersion));
        const Result<Report> back = parseReport(serializeReport(r));
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_EQ(back->bands[0].objects.back().symbology, kind.id);
    }
    EXPECT_EQ(formatVersionOf(cleanReport()), 2);
}
