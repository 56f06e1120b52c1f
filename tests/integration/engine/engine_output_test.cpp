#include "engine/model/reportfile.h"
#include "engine/reportengine.h"
#include "support/notonwindows.h"
#include "support/smalldisk.h"
#include "unit/engine/layoutfixture.h"
#include "unit/engine/rendertools.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#ifdef _WIN32
#define WEXITSTATUS(status) (status) // std::system gives the exit code itself
#endif

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

Report deliveryNote(const std::string& name, const std::string& printer)
{
    Report r;
    r.name = name;
    r.page.printer = printer;
    r.bands.push_back(band(BandKind::PageHeader, 12, { text("批发销售单 [A.\"单据号\"]", 0, 0, 190, 12) }));
    r.bands.push_back(band(BandKind::MasterData, 6, { text("[B.\"款号\"] × [B.\"数量\"]", 0, 0, 80, 6) }, "B"));
    r.bands.push_back(band(BandKind::Footer, 6, { text("合计 [SUM(B.\"数量\")] [SUMTOSTR(SUM(B.\"数量\"))]", 0, 0, 190, 6) }));
    return r;
}

// cups-pdf writes each job into the submitting user's ~/PDF (or its spool folder for anonymous
// jobs), naming the file after the job title.
std::optional<std::filesystem::path> findSpooledPdf(const std::string& token)
{
    std::vector<std::filesystem::path> folders;
    if (const char* home = std::getenv("HOME"))
        folders.emplace_back(std::filesystem::path(home) / "PDF");
    folders.emplace_back("/var/spool/cups-pdf/ANONYMOUS");
    if (const char* user = std::getenv("USER"))
        folders.emplace_back(std::filesystem::path("/var/spool/cups-pdf") / user);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& folder : folders) {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
                const std::string name = entry.path().filename().string();
                if (name.find(token) != std::string::npos && name.ends_with(".pdf")) {
                    // cups-pdf writes in place: wait until the file stops growing.
                    const auto size = std::filesystem::file_size(entry.path(), ec);
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    if (!ec && size > 0 && size == std::filesystem::file_size(entry.path(), ec))
                        return entry.path();
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

std::string uniqueToken(const std::string& what)
{
    return "tarnvel-" + what + "-" + std::to_string(::getpid()) + "-"
        + std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
}

} // namespace

// Printing must reach the real spooler without a dialog, on the template's printer or the system
// default, and the printed document must carry the text (Chinese and capitals included).
// Needs the CUPS PDF queue that scripts/start-cups.sh sets up. The queue turns the job into
// PostScript and back, which can drop the Unicode mapping of Latin glyphs (they still print),
// so the document read back here is all Chinese; Latin text is checked on the direct PDF.
TEST(EngineOutput, PrintsThroughTheCupsQueue)
{
    TARNVEL_NOT_ON_WINDOWS("prints through a CUPS queue");
    ASSERT_NE(runTool("lpstat -p TarnvelPDF 2>/dev/null").find("TarnvelPDF"), std::string::npos)
        << "the CUPS queue TarnvelPDF is missing: run scripts/start-cups.sh";
    for (const char* printer : { "TarnvelPDF", "Default" }) {
        SCOPED_TRACE(printer);
        const std::string token = uniqueToken(printer[0] == 'D' ? "default" : "named");
        TempFolder folder("tarnvel-cups");
        ASSERT_TRUE(saveReportFile(deliveryNote(token, printer), folder.file("prt_1302.fr5")).ok());
        ReportTables tables;
        fillTables(tables, { { "甲款", 1 }, { "乙款", 2 }, { "丙款", 3 }, { "丁款", 4 } });
        ReportEngine engine(tables, reportFunctions());
        ASSERT_TRUE(engine.load(folder.file("prt_1302.fr5")).ok());
        const Result<void> printed = engine.print();
        ASSERT_TRUE(printed.ok()) << printed.error().text();

        const auto pdf = findSpooledPdf(token);
        ASSERT_TRUE(pdf.has_value()) << "no spooled PDF named after " << token;
        const std::string text = runTool("pdftotext -layout " + shellQuoted(pdf->string()) + " -");
        for (const char* expected : { "批发销售单", "甲款", "乙款", "丙款", "丁款", "壹拾元整" })
            EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
        std::filesystem::remove(*pdf);
    }
}

// The command-line renderer: PDF and PNG files from a template and JSON tables, and clear
// failures (with a non-zero exit) for a missing template, bad tables or an unknown printer.
TEST(EngineOutput, CommandLineRender)
{
    TARNVEL_NOT_ON_WINDOWS("reads the printed PDF with poppler-utils and other Linux programs");
    TempFolder folder("tarnvel-cli-render");
    Report note = deliveryNote("批发销售单", "Default");
    ReportObject code = text("[A.\"单据号\"]", 100, 0, 80, 12);
    code.kind = ObjectKind::Barcode;
    note.bands[0].objects.push_back(code);
    ASSERT_TRUE(saveReportFile(note, folder.file("prt_1302.fr5")).ok());
    std::ofstream(folder.file("tables.json")) << R"({
        "A": {"fields": [{"name": "单据号", "kind": "text", "width": 20}], "records": [{"单据号": "PF001"}]},
        "B": {"fields": [{"name": "款号", "kind": "text", "width": 20}, {"name": "数量", "kind": "number"}],
              "records": [{"款号": "K1", "数量": 2}, ["K2", "3.5"]]}})";
    std::ofstream(folder.file("bad.json")) << R"({"B": {"fields": [{"name": "数量", "kind": "number"}], "records": [{"数量": "many"}]}})";

    const std::string cli = std::string(TARNVEL_BIN_DIR) + "/telvarix-cli render ";
    const std::string tpl = shellQuoted(folder.file("prt_1302.fr5"));
    const std::string data = " --data " + shellQuoted(folder.file("tables.json"));
    auto exitCode = [](const std::string& command) { return WEXITSTATUS(std::system((command + " >/dev/null 2>&1").c_str())); };

    ASSERT_EQ(exitCode(cli + tpl + data + " -o " + shellQuoted(folder.file("out.pdf"))), 0);
    const std::string text = runTool("pdftotext -layout " + shellQuoted(folder.file("out.pdf")) + " -");
    EXPECT_NE(text.find("K2 × 3.5"), std::string::npos) << text;
    EXPECT_NE(text.find("合计 5.5 伍元伍角"), std::string::npos) << text;

    ASSERT_EQ(exitCode(cli + tpl + data + " -o " + shellQuoted(folder.file("out.png")) + " --dpi 300"), 0);
    EXPECT_EQ(runTool("zbarimg -q " + shellQuoted(folder.file("out.png")) + " 2>/dev/null"), "CODE-128:PF001\n");

    struct Failure {
        const char* why;
        std::string arguments;
        int exit;
        const char* message;
    };
    const Failure failures[] = {
        { "missing template", shellQuoted(folder.file("none.fr5")) + data + " -o x.pdf", 1, "报表格式文件不存在" },
        { "bad tables", tpl + " --data " + shellQuoted(folder.file("bad.json")) + " -o x.pdf", 1, "B.records[0]" },
        { "unknown printer", tpl + data + " --print NoSuchPrinter-42", 1, "printer not found" },
        { "no output", tpl + data, 2, "请给出 -o" },
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.why);
        const std::string command = cli + f.arguments;
        EXPECT_EQ(exitCode(command), f.exit);
        EXPECT_NE(runTool(command + " 2>&1").find(f.message), std::string::npos);
    }

    // A full disk: render exited 0 and left an empty PDF there.
    tarnvel::testing::SmallDisk disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    ASSERT_TRUE(disk.fill());
    for (const char* name : { "out.pdf", "out.png" }) {
        SCOPED_TRACE(name);
        const std::string out = disk.filePath(QString::fromUtf8(name)).toStdString();
        const std::string command = cli + tpl + data + " -o " + shellQuoted(out);
        EXPECT_EQ(exitCode(command), 1);
        EXPECT_NE(runTool(command + " 2>&1").find("render: the disk is full: cannot write"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}
