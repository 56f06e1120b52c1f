// End to end through the simulated raw printers: the headless runner prints the receipt (1201)
// to the ESC/POS printer and the labels (1015) to the TSPL and ZPL printers, as a template's
// page setup names them; the decoded pages are checked against the same jobs' PDF output, and a
// printer out of paper must leave the job unacknowledged until it prints once.

#include "tests/integration/service/cli_station.h"
#include "tests/support/rastermatch.h"
#include "tests/unit/engine/rendertools.h"
#include "tools/sandbox/simulatedprinter.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

namespace {

using namespace tarnvel;
using namespace tarnvel::clitest;
using printersim::Protocol;
namespace fs = std::filesystem;

using tarnvel::engine::testing::runTool;

// The codes zbarimg reads in an image or PDF page rendering, as "TYPE:content" lines.
std::multiset<std::string> barcodesIn(const std::string& file)
{
    std::multiset<std::string> codes;
    std::istringstream lines(runTool("zbarimg -q '" + file + "' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            codes.insert(line);
    return codes;
}

class RawPrintersEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud.ok()) << cloud.error();
        for (Protocol protocol : { Protocol::EscPos, Protocol::Tspl, Protocol::Zpl }) {
            auto printer = std::make_unique<sandbox::SimulatedPrinter>(
                sandbox::PrinterOptions { .protocol = protocol,
                    .folder = (pages / printersim::protocolName(protocol)).string() });
            ASSERT_TRUE(printer->start().ok());
            cloud.server().attachPrinter(printer.get());
            printers.push_back(std::move(printer));
        }
        const auto login = station.run(loginArgs(station, cloud.firstPrintPort()), "123456\n");
        ASSERT_EQ(login.exitCode, 0) << login.out << login.err;
    }
    void TearDown() override
    {
        printers.clear();
        fs::remove_all(pages);
    }

    sandbox::SimulatedPrinter& printer(Protocol protocol)
    {
        return *printers[static_cast<std::size_t>(protocol)];
    }

    // The shipped template with its page set up for `address` (the "printer" key of its page;
    // empty: the template as shipped).
    void usePrinter(std::int64_t progid, const std::string& address = {})
    {
        const std::string name = "prt_" + std::to_string(progid) + ".fr5";
        std::ifstream in(fs::path(TARNVEL_TEMPLATES_DIR) / name);
        std::stringstream text;
        text << in.rdbuf();
        std::string file = text.str();
        const std::size_t page = file.find("\"page\"");
        ASSERT_NE(page, std::string::npos);
        if (!address.empty())
            file.insert(file.find('{', page) + 1, "\"printer\":\"" + address + "\",");
        std::ofstream(station.path(name.c_str()).toStdString(), std::ios::trunc) << file;
    }

    Station::Outcome runOnce(const QString& pdfDir = {})
    {
        QStringList args { QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--dir"),
            station.folder() };
        if (!pdfDir.isEmpty())
            args << QStringLiteral("--pdf-dir") << pdfDir;
        return station.run(args);
    }

    // The printer's jobs that printed something.
    std::vector<sandbox::PrinterJob> printedJobs(Protocol protocol)
    {
        std::vector<sandbox::PrinterJob> jobs;
        for (sandbox::PrinterJob& job : printer(protocol).jobs())
            if (!job.pages.empty())
                jobs.push_back(std::move(job));
        return jobs;
    }

    // The first page of the PDF the runner wrote for the job, rendered 1-bit at 203 dpi.
    std::string renderPdf(const QString& pdfDir, const std::string& name)
    {
        const QStringList files = QDir(pdfDir).entryList({ QStringLiteral("*.pdf") }, QDir::Files);
        EXPECT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        if (files.isEmpty())
            return {};
        const std::string out = (pages / name).string();
        runTool("pdftoppm -r 203 -mono -png -singlefile '"
            + QDir(pdfDir).filePath(files.first()).toStdString() + "' '" + out + "'");
        return out + ".png";
    }

    testsupport::SandboxFixture cloud;
    Station station { cloud };
    fs::path pages = fs::path(station.dir.path().toStdString()) / "printed";
    std::vector<std::unique_ptr<sandbox::SimulatedPrinter>> printers;
};

// The receipt comes out 576 dots wide, as its PDF looks at 203 dpi (allowing a glyph edge a dot
// apart, see rastermatch.h), with one cut and one kick.
TEST_F(RawPrintersEndToEnd, ReceiptMatchesItsPdfWithCutAndDrawerKick)
{
    usePrinter(1201, printer(Protocol::EscPos).address() + "?drawer=1");
    ASSERT_TRUE(cloud.enqueue({ .progid = 1201 }).ok());
    const auto run = runOnce();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(" ... ok"), std::string::npos) << run.out;
    EXPECT_TRUE(cloud.queue().empty()) << run.out;

    const auto jobs = printedJobs(Protocol::EscPos);
    ASSERT_EQ(jobs.size(), 1u) << run.out;
    ASSERT_EQ(jobs[0].pages.size(), 1u);
    EXPECT_EQ(jobs[0].pages[0].width, 576);
    EXPECT_EQ(jobs[0].cuts, std::vector<std::string> { "full" });
    ASSERT_EQ(jobs[0].drawerKicks.size(), 1u);
    const QImage decoded = printer(Protocol::EscPos).pages().back();

    // The same job as a PDF, rendered as the printer's dots.
    ASSERT_TRUE(cloud.enqueue({ .progid = 1201 }).ok());
    const QString pdfDir = station.dir.filePath(QStringLiteral("pdf"));
    ASSERT_EQ(runOnce(pdfDir).exitCode, 0);
    const QImage rendered(QString::fromStdString(renderPdf(pdfDir, "receipt-pdf")));
    ASSERT_FALSE(rendered.isNull());
    const tarnvel::testing::RasterMatch match = tarnvel::testing::matchRasters(decoded, rendered);
    EXPECT_GE(match.withinOneDot, 0.97)
        << "pixels agreeing: " << match.agreement << " (within one dot " << match.withinOneDot
        << ") at offset " << match.dx << "," << match.dy << " over " << match.width << "x"
        << match.height;
    EXPECT_NEAR(match.inkRatio, 1.0, 0.25) << "as much black on the paper as in the PDF";
}

// Labels to both label printers: every barcode the PDF of the same job carries is on the
// printer's pages, read by zbarimg or carried by a native command with the same content.
TEST_F(RawPrintersEndToEnd, LabelBarcodesReachBothLabelPrinters)
{
    usePrinter(1015);
    ASSERT_TRUE(cloud.enqueue({ .progid = 1015 }).ok());
    const QString pdfDir = station.dir.filePath(QStringLiteral("pdf"));
    const auto pdfRun = runOnce(pdfDir);
    ASSERT_EQ(pdfRun.exitCode, 0) << pdfRun.out << pdfRun.err;
    std::multiset<std::string> expected;
    for (const QString& file : QDir(pdfDir).entryList({ QStringLiteral("*.pdf") }, QDir::Files)) {
        const std::string out = (pages / "labels-pdf").string();
        runTool("pdftoppm -r 300 -png '" + QDir(pdfDir).filePath(file).toStdString() + "' '" + out
            + "'");
        for (const auto& entry : fs::directory_iterator(pages))
            if (entry.path().filename().string().starts_with("labels-pdf"))
                for (const std::string& code : barcodesIn(entry.path().string()))
                    expected.insert(code.substr(code.find(':') + 1));
    }
    ASSERT_FALSE(expected.empty()) << "the PDF of the labels carries no barcode zbarimg reads";
    const std::set<std::string> expectedSet(expected.begin(), expected.end());

    for (Protocol protocol : { Protocol::Tspl, Protocol::Zpl }) {
        SCOPED_TRACE(printersim::protocolName(protocol));
        usePrinter(1015, printer(protocol).address());
        ASSERT_TRUE(cloud.enqueue({ .progid = 1015 }).ok());
        const auto run = runOnce();
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_TRUE(cloud.queue().empty()) << run.out;
        std::set<std::string> found;
        for (const sandbox::PrinterJob& job : printedJobs(protocol)) {
            for (const printersim::BarcodeEvent& barcode : job.barcodes)
                found.insert(barcode.content);
            for (const sandbox::PrintedPage& page : job.pages)
                for (const std::string& code :
                    barcodesIn((pages / printersim::protocolName(protocol) / page.file).string()))
                    found.insert(code.substr(code.find(':') + 1));
        }
        for (const std::string& code : expectedSet)
            EXPECT_TRUE(found.count(code)) << code << " is on no label";
    }
}

// Hang tags through CUPS's own 203 dpi ZPL driver (a socket queue made for the test, in front
// of the simulated ZPL printer): the driver rasterises the PDF and sends the label as a stored
// graphic; every barcode on it still scans, because its modules reached the queue as whole dots
// at the queue's resolution.
TEST_F(RawPrintersEndToEnd, LabelsThroughTheCupsZplDriverScan)
{
    const std::string queue = "tarnvel-zpl-" + std::to_string(::getpid());
    const auto shell = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); };
    if (shell("lpinfo -m | grep -q 'drv:///sample.drv/zebra.ppd'") != 0)
        GTEST_SKIP() << "no CUPS with its sample ZPL driver here";
    ASSERT_EQ(shell("lpadmin -p " + queue + " -v socket://127.0.0.1:" + std::to_string(printer(Protocol::Zpl).port())
                  + " -m drv:///sample.drv/zebra.ppd -o PageSize=Custom.40x60mm -E"),
        0);
    struct Removed {
        std::string queue;
        ~Removed() { std::system(("lpadmin -x " + queue + " >/dev/null 2>&1").c_str()); }
    } removed { queue };

    // What the labels carry, read from their PDF (a code the symbology cannot carry prints as
    // text there and here).
    usePrinter(1015);
    ASSERT_TRUE(cloud.enqueue({ .progid = 1015 }).ok());
    const QString pdfDir = station.dir.filePath(QStringLiteral("pdf"));
    ASSERT_EQ(runOnce(pdfDir).exitCode, 0);
    std::multiset<std::string> expected;
    std::size_t pdfLabels = 0;
    for (const QString& file : QDir(pdfDir).entryList({ QStringLiteral("*.pdf") }, QDir::Files)) {
        const std::string out = (pages / "labels-pdf").string();
        runTool("pdftoppm -r 300 -png '" + QDir(pdfDir).filePath(file).toStdString() + "' '" + out + "'");
        for (const auto& entry : fs::directory_iterator(pages))
            if (entry.path().filename().string().starts_with("labels-pdf")) {
                ++pdfLabels;
                for (const std::string& code : barcodesIn(entry.path().string()))
                    expected.insert(code);
            }
    }
    ASSERT_FALSE(expected.empty());

    usePrinter(1015, queue);
    ASSERT_TRUE(cloud.enqueue({ .progid = 1015 }).ok());
    const auto run = runOnce();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // CUPS sends the job on its own time: wait for every label, bounded.
    const auto labels = [&] {
        std::size_t n = 0;
        for (const sandbox::PrinterJob& job : printedJobs(Protocol::Zpl))
            n += job.pages.size();
        return n;
    };
    for (int i = 0; i < 600 && labels() < pdfLabels; ++i)
        ::usleep(100 * 1000);
    EXPECT_EQ(labels(), pdfLabels);
    std::multiset<std::string> found;
    for (const sandbox::PrinterJob& job : printedJobs(Protocol::Zpl))
        for (const sandbox::PrintedPage& page : job.pages)
            for (const std::string& code : barcodesIn((pages / "zpl" / page.file).string()))
                found.insert(code);
    EXPECT_EQ(found, expected);
}

// Out of paper: the job fails with its reason and stays queued; once the paper is in, the next
// check prints it once, and a check after that prints nothing again.
TEST_F(RawPrintersEndToEnd, PaperOutThenClearedPrintsOnce)
{
    usePrinter(1201, printer(Protocol::EscPos).address());
    ASSERT_TRUE(cloud.enqueue({ .progid = 1201 }).ok());
    ASSERT_TRUE(
        printer(Protocol::EscPos).setFault({ .kind = sandbox::PrinterFaultKind::PaperOut }).ok());
    const auto failed = runOnce();
    EXPECT_NE(failed.out.find("打印机缺纸"), std::string::npos) << failed.out;
    EXPECT_EQ(cloud.queue().size(), 1u) << "a job that did not come out was acknowledged";
    EXPECT_TRUE(printedJobs(Protocol::EscPos).empty());

    ASSERT_TRUE(printer(Protocol::EscPos).setFault({}).ok());
    const auto printed = runOnce();
    EXPECT_NE(printed.out.find(" ... ok"), std::string::npos) << printed.out;
    EXPECT_TRUE(cloud.queue().empty());
    runOnce();
    const auto jobs = printedJobs(Protocol::EscPos);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].pages.size(), 1u);
}

// A label printer that is off beside a receipt printer that works: the first label job finds it
// off and says so, the other label jobs of the check are held without trying it again and
// without a line each, every receipt prints; once the printer is back, each label job prints
// once.
TEST_F(RawPrintersEndToEnd, ADeadPrinterHoldsUpNeitherTheCheckNorTheOtherPrinter)
{
    usePrinter(1201, printer(Protocol::EscPos).address());
    usePrinter(1015, printer(Protocol::Tspl).address());
    ASSERT_TRUE(printer(Protocol::Tspl).setFault({ .kind = sandbox::PrinterFaultKind::Off }).ok());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(cloud.enqueue({ .progid = 1015 }).ok());
        ASSERT_TRUE(cloud.enqueue({ .progid = 1201 }).ok());
    }
    const auto held = runOnce();
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(held.out, "打印机离线"), 1u) << held.out;
    EXPECT_EQ(count(held.out, "正在打印 商品条码"), 1u) << held.out;
    EXPECT_EQ(count(held.out, " ... ok"), 3u) << held.out;
    EXPECT_EQ(cloud.queue().size(), 3u) << "the label jobs stay queued";
    EXPECT_EQ(printedJobs(Protocol::EscPos).size(), 3u);

    ASSERT_TRUE(printer(Protocol::Tspl).setFault({}).ok());
    const auto printed = runOnce();
    EXPECT_EQ(count(printed.out, " ... ok"), 3u) << printed.out;
    EXPECT_TRUE(cloud.queue().empty()) << printed.out;
    runOnce();
    EXPECT_EQ(printedJobs(Protocol::Tspl).size(), 3u);
    EXPECT_EQ(printedJobs(Protocol::EscPos).size(), 3u);
}

// A printer that takes the connection and never reads: nothing it was sent counts, the job
// stays queued (within the link's write limit) and prints once the printer reads again.
TEST_F(RawPrintersEndToEnd, APrinterThatNeverReadsGetsTheJobOnceItReads)
{
    usePrinter(1201, printer(Protocol::EscPos).address());
    ASSERT_TRUE(cloud.enqueue({ .progid = 1201 }).ok());
    ASSERT_TRUE(printer(Protocol::EscPos).setFault({ .kind = sandbox::PrinterFaultKind::Hung }).ok());
    const auto hung = runOnce();
    EXPECT_NE(hung.out.find("打印机连接中断"), std::string::npos) << hung.out;
    EXPECT_EQ(cloud.queue().size(), 1u) << "a receipt that never came out was acknowledged";

    ASSERT_TRUE(printer(Protocol::EscPos).setFault({}).ok());
    const auto printed = runOnce();
    EXPECT_NE(printed.out.find(" ... ok"), std::string::npos) << printed.out;
    EXPECT_TRUE(cloud.queue().empty());
    runOnce();
    // The abandoned connection may leave a scrap of the first attempt; one whole receipt comes out.
    std::size_t cuts = 0;
    for (const sandbox::PrinterJob& job : printer(Protocol::EscPos).jobs())
        cuts += job.cuts.size();
    EXPECT_EQ(cuts, 1u);
}

} // namespace
