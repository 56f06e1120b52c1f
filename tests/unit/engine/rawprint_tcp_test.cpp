#include "core/common/coreerror.h"
#include "engine/output/pagerenderer.h"
#include "engine/output/rawprint/monoraster.h"
#include "engine/output/rawprint/rawprinter.h"
#include "engine/reportengine.h"
#include "layoutfixture.h"
#include "rawdecoder.h"
#include "recordinglink.h"
#include "rendertools.h"

#include <QImage>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

int blackDots(const MonoRaster& r, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += r.black(x, y);
    return n;
}

// An ESC/POS printer on a loopback port: takes connections one after another, answers the
// real-time status with the bytes it is given and the process-ID request once asked (unless it
// is one of the printers that do not know it). Its receive window is small, as a printer's is,
// and it can be made to stop reading (still accepting connections).
class LoopbackPrinter {
public:
    explicit LoopbackPrinter(std::uint8_t paper = 0x12, bool answersProcessId = true)
        : m_paper(paper)
        , m_answersProcessId(answersProcessId)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int window = 2048;
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(m_listener, 1), 0);
        socklen_t size = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackPrinter()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }
    void setReading(bool reading) { m_reading = reading; }
    std::string received()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p { m_listener, POLLIN, 0 };
            if (::poll(&p, 1, 50) > 0)
                serveConnection(::accept(m_listener, nullptr, nullptr));
        }
    }

    void serveConnection(int fd)
    {
        std::size_t scanned = m_received.size();
        while (true) {
            if (!m_reading) {
                if (m_stop)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            pollfd r { fd, POLLIN, 0 };
            if (::poll(&r, 1, 50) == 0) {
                if (m_stop)
                    break;
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_received.append(buffer, static_cast<std::size_t>(n));
            for (; scanned + 2 < m_received.size(); ++scanned) {
                const std::string_view at = std::string_view(m_received).substr(scanned);
                if (at.starts_with("\x10\x04")) {
                    const char answer = at[2] == 2 && m_paper != 0x12 ? '\x32' : at[2] == 4 ? static_cast<char>(m_paper) : '\x12';
                    (void)::write(fd, &answer, 1);
                } else if (m_answersProcessId && at.size() >= 11
                    && at.starts_with(std::string_view("\x1d\x28\x48\x06\x00\x30\x30", 7))) {
                    const std::string reply = std::string("\x37\x22", 2) + std::string(at.substr(7, 4)) + std::string(1, '\0');
                    (void)::write(fd, reply.data(), reply.size());
                }
            }
        }
        ::close(fd);
    }

    std::uint8_t m_paper;
    bool m_answersProcessId;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_reading { true };
    std::thread m_thread;
    std::string m_received;
};

Report receipt(const std::string& printer)
{
    Report r;
    r.name = "店铺零售单";
    r.page.paper = "Custom";
    r.page.widthMm = 80;
    r.page.heightMm = 200;
    r.page.continuous = true;
    r.page.margins = { 4, 3, 4, 3 };
    r.page.printer = printer;
    r.bands.push_back(band(BandKind::ReportTitle, 8, { text("零售单 [A.\"单据号\"]", 0, 0, 72, 8) }));
    r.bands.push_back(band(BandKind::MasterData, 5, { text("[B.\"款号\"] [B.\"数量\"]", 0, 0, 72, 5) }, "B"));
    return r;
}

} // namespace

// The whole way from a template whose printer is a network receipt printer: status first, the
// receipt at the head's 576 dots as long as its content, the process-ID after it, one cut and
// one drawer kick; the history's printer is the address.
TEST(RawPrintTcp, AReceiptGoesToTheNetworkPrinterAndIsConfirmed)
{
    LoopbackPrinter printer;
    ReportTables tables;
    fillTables(tables, { { "A01", 1 }, { "B02", 2 }, { "C03", 3 } });
    ReportEngine engine(tables, reportFunctions());
    const std::string where = "escpos://127.0.0.1:" + std::to_string(printer.port()) + "?drawer=1&pidwait=2000";
    engine.setReport(receipt(where));
    engine.setJobTag("job4711");
    const Result<void> printed = engine.print();
    ASSERT_TRUE(printed) << printed.error().text();
    EXPECT_EQ(engine.lastOutput().printer, where);
    const DecodedJob job = decodeEscPos(printer.received());
    const auto count = [&](const std::string& command) { return std::count(job.commands.begin(), job.commands.end(), command); };
    ASSERT_GE(job.commands.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(job.commands.begin(), job.commands.begin() + 4),
        (std::vector<std::string> { "status 1", "status 2", "status 4", "init" }));
    EXPECT_EQ(count("cut full"), 1);
    EXPECT_EQ(count("drawer"), 1);
    EXPECT_EQ(count("process-id 4711"), 1);
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.pages[0].width, 576);
    // 3 mm + 8 mm + three 5 mm lines + 3 mm of roll, not the template's 200 mm.
    EXPECT_NEAR(job.pages[0].height, 29 * 203 / 25.4, 2);
}

// Catches a receipt printer that knows no process-ID request holding every receipt for the whole
// wait: the first job finds out (and still asks the status after its data), the next ones of
// the same printer no longer ask it.
TEST(RawPrintTcp, APrinterWithoutProcessIdAnswersIsNotWaitedForAgain)
{
    LoopbackPrinter printer(0x12, false);
    ReportTables tables;
    fillTables(tables, { { "A01", 1 } });
    ReportEngine engine(tables, reportFunctions());
    engine.setReport(receipt("escpos://127.0.0.1:" + std::to_string(printer.port()) + "?pidwait=300"));
    for (const char* tag : { "job1001", "job1002", "job1003" }) {
        engine.setJobTag(tag);
        const Result<void> printed = engine.print();
        ASSERT_TRUE(printed) << printed.error().text();
    }
    const DecodedJob job = decodeEscPos(printer.received());
    const auto count = [&](const std::string& command) { return std::count(job.commands.begin(), job.commands.end(), command); };
    EXPECT_EQ(count("process-id 1001"), 1);
    EXPECT_EQ(count("process-id 1002"), 0);
    EXPECT_EQ(count("process-id 1003"), 0);
    EXPECT_EQ(count("cut full"), 3);
    // Before each job and after its data: the after-data check stays.
    EXPECT_EQ(count("status 4"), 6);
}

// A printer that reports a fault, or none that answers, fails the job before any of it is sent,
// with the reason the log gives.
TEST(RawPrintTcp, FaultsFailTheJobBeforeItIsSent)
{
    ReportTables tables;
    fillTables(tables, { { "A01", 1 } });
    {
        SCOPED_TRACE("paper out");
        LoopbackPrinter printer(0x72);
        ReportEngine engine(tables, reportFunctions());
        engine.setReport(receipt("escpos://127.0.0.1:" + std::to_string(printer.port())));
        const Result<void> printed = engine.print();
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error().code, CoreError::PaperOut);
        EXPECT_EQ(printer.received().find("\x1b\x40"), std::string::npos);
    }
    {
        SCOPED_TRACE("switched off");
        int port;
        {
            LoopbackPrinter gone;
            port = gone.port();
        }
        ReportEngine engine(tables, reportFunctions());
        engine.setReport(receipt("escpos://127.0.0.1:" + std::to_string(port)));
        const Result<void> printed = engine.print();
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error().code, CoreError::PrinterOffline);
    }
    {
        SCOPED_TRACE("bad address");
        ReportEngine engine(tables, reportFunctions());
        engine.setReport(receipt("escpos://127.0.0.1:99999"));
        const Result<void> printed = engine.print();
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error().code, CoreError::BadPrinterAddress);
    }
}

// A printer that accepts the connection and never reads must not have its receipt counted as
// printed once the bytes sat in the socket's buffers: the job fails within the write limit
// unless the printer acknowledged every byte. One that answered its status on an earlier job
// and is silent now is not ready: the receipt is not even sent.
TEST(RawPrintTcp, APrinterThatStopsReadingPrintsNothingThatCounts)
{
    ReportTables tables;
    fillTables(tables, { { "A01", 1 }, { "B02", 2 }, { "C03", 3 } });
    {
        SCOPED_TRACE("never read, never answered");
        LoopbackPrinter printer;
        printer.setReading(false);
        ReportEngine engine(tables, reportFunctions());
        engine.setRawLinkLimits({ 1000, 300 });
        engine.setReport(receipt("escpos://127.0.0.1:" + std::to_string(printer.port())));
        const Result<void> printed = engine.print();
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error().code, CoreError::LinkBroken);
    }
    {
        SCOPED_TRACE("answered, then stopped");
        LoopbackPrinter printer;
        ReportEngine engine(tables, reportFunctions());
        engine.setRawLinkLimits({ 1000, 300 });
        engine.setReport(receipt("escpos://127.0.0.1:" + std::to_string(printer.port()) + "?pidwait=300"));
        ASSERT_TRUE(engine.print());
        printer.setReading(false);
        const Result<void> printed = engine.print();
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error().code, CoreError::PrinterOffline);
        printer.setReading(true);
        const DecodedJob job = decodeEscPos(printer.received());
        EXPECT_EQ(std::count(job.commands.begin(), job.commands.end(), std::string("init")), 1);
    }
}

// At a printer's dots every module of a barcode is a whole number of dots (the width the box
// asks for, rounded; one dot at the least), the symbol centred in its box, and the label scans
// once printed.
TEST(RawPrintBarcodes, ModulesAreWholeDotsAndTheLabelScans)
{
    constexpr double Dpmm = 203 / 25.4;
    struct Case {
        const char* name;
        Symbology symbology;
        double boxWidth;
        double boxHeight;
        long moduleDots;
        const char* zbar;
    };
    const Case cases[] = {
        { "Code 128, 3.2 dots asked", Symbology::Code128, 36, 12, 3, "CODE-128:PF001\n" },
        { "Code 128, 2.6 dots asked but 3 would overflow the box", Symbology::Code128, 29, 12, 2, "CODE-128:PF001\n" },
        { "Code 128 narrower than a dot a module", Symbology::Code128, 10, 12, 1, "CODE-128:PF001\n" },
        { "QR", Symbology::QrCode, 20, 20, 7, "QR-Code:PF001\n" },
    };
    ReportTables tables;
    fillTables(tables, {});
    TempFolder folder("tarnvel-rawbarcode");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report r;
        r.page.paper = "Custom";
        r.page.widthMm = 40;
        r.page.heightMm = 30;
        r.page.margins = { 2, 2, 2, 2 };
        ReportObject code = text("[A.\"单据号\"]", 0, 0, c.boxWidth, c.boxHeight);
        code.kind = ObjectKind::Barcode;
        code.symbology = c.symbology;
        code.showText = false;
        r.bands.push_back(band(BandKind::ReportTitle, 25, { code }));
        auto compiled = compileReport(r, reportFunctions());
        ASSERT_TRUE(compiled);
        FixedMeasurer measurer;
        auto laid = layoutReport(**compiled, tables, measurer, DateTime { 2026, 12, 14, 10, 0, 0, 0 }, PageSink {},
            MaxReportPages, Dpmm);
        ASSERT_TRUE(laid);
        const auto& items = laid->pages.at(0).items;
        ASSERT_FALSE(items.empty());
        double left = 1e9, right = -1e9, top = 1e9, narrowest = 1e9;
        for (const Primitive& p : items) {
            ASSERT_EQ(p.kind, Primitive::Kind::Rect);
            const double x = p.x * Dpmm, w = p.w * Dpmm;
            ASSERT_NEAR(x, std::round(x), 1e-3);
            ASSERT_NEAR(w, std::round(w), 1e-3);
            left = std::min(left, double(p.x));
            top = std::min(top, double(p.y));
            right = std::max(right, double(p.x + p.w));
            narrowest = std::min(narrowest, double(p.w));
        }
        EXPECT_EQ(std::lround(narrowest * Dpmm), c.moduleDots);
        if (c.moduleDots > 1) // a symbol wider than its box overflows it evenly
            EXPECT_LT(std::abs((left - 2) - (2 + c.boxWidth - right)), 1 / Dpmm + 1e-3);

        // The page as any raster printer gets it scans; a TSPL or ZPL printer gets the
        // barcode as its own command at the same place and module instead of the bars.
        const PreparedReport& pages = *laid;
        PageRenderer renderer(pages);
        const MonoRaster label = rasterPage(renderer, pages, 0, Dpmm, 320);
        const int x = static_cast<int>(std::lround(left * Dpmm)), y = static_cast<int>(std::lround(top * Dpmm));
        const std::string m = std::to_string(c.moduleDots);
        for (const char* text : { "tspl://h", "zpl://h" }) {
            SCOPED_TRACE(text);
            RecordingLink link;
            Result<print::PrinterAddress> address = print::parsePrinterAddress(text);
            ASSERT_TRUE(address);
            ASSERT_TRUE(printRaw(link, *address, [&](const PageSink& sink) { return sink(pages, 0); }, 1));
            const bool tspl = address->language == print::RawLanguage::Tspl;
            const DecodedJob job = tspl ? decodeTspl(link.taken) : decodeZpl(link.taken);
            ASSERT_EQ(job.pages.size(), 1u);
            EXPECT_EQ(blackDots(job.pages[0], 0, 0, 320, job.pages[0].height), 0); // no bars in the bitmap
            const std::string at = std::to_string(x) + "," + std::to_string(y);
            std::vector<std::string> expected;
            if (c.symbology == Symbology::QrCode)
                expected = tspl ? std::vector<std::string> { "QRCODE " + at + ",Q," + m + ",A,0,\"PF001\"" }
                                : std::vector<std::string> { "^FO" + at, "^BQN,2," + m, "^FDQA,PF001", "^FS" };
            else
                expected = tspl ? std::vector<std::string> { "BARCODE " + at + ",\"128\",96,0,0," + m + "," + m + ",\"PF001\"" }
                                : std::vector<std::string> { "^FO" + at, "^BY" + m, "^BCN,96,N,N,N", "^FDPF001", "^FS" };
            const auto found = std::search(job.commands.begin(), job.commands.end(), expected.begin(), expected.end());
            EXPECT_NE(found, job.commands.end()) << ::testing::PrintToString(job.commands);
        }
        QImage image(label.width, label.height, QImage::Format_Mono);
        image.setColor(0, qRgb(255, 255, 255));
        image.setColor(1, qRgb(0, 0, 0));
        for (int y = 0; y < label.height; ++y)
            std::memcpy(image.scanLine(y), label.bits.data() + y * label.bytesPerRow(), static_cast<std::size_t>(label.bytesPerRow()));
        const std::string png = folder.file("label.png");
        ASSERT_TRUE(image.save(QString::fromStdString(png)));
        EXPECT_EQ(runTool("zbarimg -q " + shellQuoted(png)), c.zbar);
    }
}
