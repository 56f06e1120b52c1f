#include "engine/layout/templatecheck.h"

#include "core/design/designsession.h"
#include "core/memtable/memtable.h"
#include "engine/expressions/functions.h"
#include "engine/model/reportfile.h"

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
        { "an object taller than its band", [](Report& r) { object(r, 1, 1).height = 8; },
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
        { "an unnamed object is named by kind and id", [](Report& r) { object(r, 1, 0).name.clear(); object(r, 1, 0).y = -9; },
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

// Catches a check that calls the shipped templates broken: each checks without an error
// against the fields its design session offers.
TEST(TemplateCheck, ShippedTemplatesHaveNoErrors)
{
    FunctionRegistry functions = reportFunctionRegistry();
    const QDir dir(QStringLiteral(TARNVEL_TEMPLATES_DIR));
    const QStringList files = dir.entryList({ QStringLiteral("*.fr5") }, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const Result<Report> report = loadReportFile(dir.filePath(name).toStdString());
        ASSERT_TRUE(report.ok()) << report.error().text();
        std::optional<CheckFields> fields;
        if (const auto session = design::designSessionForTemplate(name.toStdString())) {
            ReportTables tables;
            ASSERT_TRUE(design::fillDesignTables(*session, tables, DateTime {}).ok());
            fields.emplace();
            for (const char* dataset : { "A", "B", "C", "D" })
                for (const FieldDef& def : tables.byDataset(dataset)->fields())
                    (*fields)[dataset].push_back(def.name);
        }
        for (const CheckFinding& f : checkTemplate(*report, functions, fields))
            EXPECT_NE(f.severity, CheckSeverity::Error) << findingLine(f);
    }
}
