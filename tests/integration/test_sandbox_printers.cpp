// The simulated raw printers over real loopback TCP, set and read through the sandbox's admin
// interface: status answers per fault, refused, dropped and stalled connections, PNG pages, the
// record of cuts, drawer kicks and requests, and labels whose barcodes zbarimg reads back.

#include "tests/integration/rawprinterclient.h"
#include "tests/integration/sandbox_fixture.h"
#include "tests/unit/engine/rendertools.h"
#include "tools/sandbox/simulatedprinter.h"

#include <QImage>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace tarnvel::testsupport {
namespace {

    using nlohmann::json;
    using printersim::Protocol;
    using sandbox::SimulatedPrinter;
    namespace fs = std::filesystem;

    std::string bytes(std::initializer_list<int> values)
    {
        std::string out;
        for (int v : values)
            out += static_cast<char>(v);
        return out;
    }

    std::string hex(const std::string& data)
    {
        static const char* const digits = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : data) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }

    using tarnvel::engine::testing::runTool;

    const std::string EscPosStatus = bytes({ 0x10, 0x04, 1, 0x10, 0x04, 2, 0x10, 0x04, 4 });
    const std::string ProcessId = bytes({ 0x1D, 0x28, 0x48, 6, 0, 0x30, 0x30, '0', '0', '4', '2' });
    const std::string ProcessIdAnswer = bytes({ 0x37, 0x22, '0', '0', '4', '2', 0 });

    // A receipt as the service sends one: initialise, a raster band of 72 bytes a row (stripes of
    // 8 rows), feed, full cut, drawer pulse.
    std::string receipt(int rows = 64)
    {
        std::string data = bytes({ 0x1B, 0x40, 0x1D, 0x76, 0x30, 0, 72, 0, rows, 0 });
        for (int row = 0; row < rows; ++row)
            data.append(72, static_cast<char>((row / 8) % 2 ? 0xF0 : 0x0F));
        return data + bytes({ 0x1B, 0x64, 3, 0x1D, 0x56, 0, 0x1B, 0x70, 0, 25, 250 });
    }

    const char* const TsplLabel = "SIZE 50 mm,30 mm\r\nGAP 2 mm,0 mm\r\nDIRECTION 0\r\nCLS\r\n"
                                  "BARCODE 24,24,\"128\",80,0,0,2,4,\"2309922101\"\r\n"
                                  "QRCODE 260,24,M,4,A,0,\"309922123000\"\r\nPRINT 1,1\r\n";
    const char* const ZplLabel = "^XA^PW400^LL240^FO24,24^BY2^BCN,80,N,N,N^FD2309922101^FS"
                                 "^FO260,24^BQN,2,4^FDQA,309922123000^FS^PQ1^XZ";

    class SimulatedPrinters : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(cloud.ok()) << cloud.error();
            folder = fs::temp_directory_path() / ("tarnvel-printers-" + std::to_string(::getpid()));
            fs::remove_all(folder);
            for (Protocol protocol : { Protocol::EscPos, Protocol::Tspl, Protocol::Zpl }) {
                auto printer = std::make_unique<SimulatedPrinter>(
                    sandbox::PrinterOptions { .protocol = protocol, .folder = folder.string() });
                ASSERT_TRUE(printer->start().ok());
                cloud.server().attachPrinter(printer.get());
                printers.push_back(std::move(printer));
            }
        }
        void TearDown() override
        {
            printers.clear();
            fs::remove_all(folder);
        }

        SimulatedPrinter& printer(Protocol protocol)
        {
            return *printers[static_cast<std::size_t>(protocol)];
        }

        json admin(const std::string& method, const std::string& path, const json& body = nullptr)
        {
            auto answer = adminRequest(cloud.url(), method, path, body);
            EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error().text());
            return answer.ok() ? *answer : json();
        }

        void setFault(const std::string& protocol, const json& fault)
        {
            admin("POST", "/admin/printers/" + protocol, fault);
        }

        // The printer's record once its `count`-th connection has ended (bounded wait).
        json finishedJobs(const std::string& protocol, std::size_t count)
        {
            json state;
            for (int i = 0; i < 250; ++i) {
                state = admin("GET", "/admin/printers/" + protocol);
                const json& jobs = state["jobs"];
                if (jobs.size() >= count && jobs[count - 1]["end"] != "open")
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return state["jobs"];
        }

        SandboxFixture cloud;
        fs::path folder;
        std::vector<std::unique_ptr<SimulatedPrinter>> printers;
    };

    // Every condition a printer can be in, as each command set's status request tells it: the
    // bytes the service has to read its reason from (or nothing, for a printer that answers none).
    TEST_F(SimulatedPrinters, StatusAnswersFollowTheFault)
    {
        struct Case {
            const char* fault;
            const char* escpos; // DLE EOT 1, 2, 4
            const char* tspl;
            const char* zplFirstLine;
        };
        const Case cases[] {
            { "none", "121212", "00", "030,0,0," },
            { "paper-out", "123272", "04", "030,1,0," },
            { "paper-near-end", "12121E", "00", "030,0,0," },
            { "cover-open", "121612", "01", "030,0,0," },
            { "offline", "1A1212", "10", "030,0,1," },
            { "paper-jam", "125212", "02", "030,0,1," },
            { "no-status", "", "", "" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.fault);
            for (const char* protocol : { "escpos", "tspl", "zpl" })
                setFault(protocol, { { "fault", c.fault } });

            RawPrinterClient escpos(printer(Protocol::EscPos).port());
            ASSERT_TRUE(escpos.send(EscPosStatus));
            EXPECT_EQ(hex(escpos.receive(3, *c.escpos ? 2000 : 300)), c.escpos);

            RawPrinterClient tspl(printer(Protocol::Tspl).port());
            ASSERT_TRUE(tspl.send("\x1b!?"));
            EXPECT_EQ(hex(tspl.receive(1, *c.tspl ? 2000 : 300)), c.tspl);

            RawPrinterClient zpl(printer(Protocol::Zpl).port());
            ASSERT_TRUE(zpl.send("~HS"));
            const std::string answer
                = zpl.receive(*c.zplFirstLine ? 82 : 1, *c.zplFirstLine ? 2000 : 300);
            EXPECT_EQ(answer.substr(0, std::min<std::size_t>(answer.size(), 9)),
                *c.zplFirstLine ? "\x02" + std::string(c.zplFirstLine) : std::string());
            if (*c.zplFirstLine) {
                EXPECT_EQ(std::count(answer.begin(), answer.end(), '\x02'), 3);
            }
        }
    }

    // A receipt: a status request in the middle of the job is answered at once; the process ID
    // only after the page before it came out; one PNG with the sent raster, one cut, one kick.
    TEST_F(SimulatedPrinters, ReceiptPrintsItsPageCutAndDrawerKick)
    {
        const std::string job = receipt();
        const std::size_t band
            = 10 + 64 * 72; // the header and the raster band, before feed and cut
        RawPrinterClient client(printer(Protocol::EscPos).port());
        ASSERT_TRUE(client.send(job.substr(0, band) + EscPosStatus));
        EXPECT_EQ(hex(client.receive(3)), "121212");
        ASSERT_TRUE(client.send(job.substr(band)));
        ASSERT_TRUE(client.send(ProcessId));
        EXPECT_EQ(hex(client.receive(7)), hex(ProcessIdAnswer));
        client.close();

        const json jobs = finishedJobs("escpos", 1);
        ASSERT_EQ(jobs.size(), 1u);
        const json& record = jobs[0];
        EXPECT_EQ(record["end"], "closed");
        EXPECT_EQ(record["bytes"], job.size() + EscPosStatus.size() + ProcessId.size());
        ASSERT_EQ(record["pages"].size(), 1u);
        EXPECT_EQ(record["pages"][0]["file"], "0001-escpos.png");
        EXPECT_EQ(record["pages"][0]["width"], 576);
        EXPECT_EQ(record["pages"][0]["height"], 64 + 3 * 30);
        EXPECT_EQ(record["cuts"], json::array({ "full" }));
        EXPECT_EQ(record["drawerKicks"], json::parse(R"([{"pin":0,"onMs":50,"offMs":500}])"));
        EXPECT_EQ(record["statusRequests"].size(), 3u);
        EXPECT_EQ(record["processIds"], json::parse(R"([{"id":"0042","answered":true}])"));

        QImage png(QString::fromStdString((folder / "0001-escpos.png").string()));
        ASSERT_FALSE(png.isNull());
        png = png.convertToFormat(QImage::Format_Grayscale8);
        EXPECT_EQ(png.width(), 576);
        for (int row : { 0, 7, 8, 63 }) {
            const bool stripe = (row / 8) % 2;
            SCOPED_TRACE(row);
            EXPECT_EQ(qGray(png.pixel(0, row)) < 128, stripe) << "left half of the first byte";
            EXPECT_EQ(qGray(png.pixel(4, row)) < 128, !stripe) << "right half of the first byte";
        }
        EXPECT_GT(qGray(png.pixel(0, 64 + 10)), 128) << "the feed is white paper";
    }

    // A printer that cannot print answers why, takes the bytes and leaves the page, cut and kick
    // undone, and does not answer the process ID; once cleared, the same job comes out.
    TEST_F(SimulatedPrinters, NotReadyPrinterWithholdsTheJob)
    {
        setFault("escpos", { { "fault", "paper-out" } });
        {
            RawPrinterClient client(printer(Protocol::EscPos).port());
            ASSERT_TRUE(client.send(receipt() + ProcessId));
            EXPECT_EQ(client.receive(7, 400), "");
        }
        json jobs = finishedJobs("escpos", 1);
        EXPECT_TRUE(jobs[0]["pages"].empty());
        EXPECT_TRUE(jobs[0]["cuts"].empty());
        EXPECT_EQ(jobs[0]["withheld"],
            json::parse(R"({"pages":1,"cuts":1,"drawerKicks":1,"because":"paper-out"})"));
        EXPECT_EQ(jobs[0]["processIds"][0]["answered"], false);

        setFault("escpos", { { "fault", "none" } });
        {
            RawPrinterClient client(printer(Protocol::EscPos).port());
            ASSERT_TRUE(client.send(receipt() + ProcessId));
            EXPECT_EQ(client.receive(7), ProcessIdAnswer);
        }
        jobs = finishedJobs("escpos", 2);
        EXPECT_EQ(jobs[1]["pages"].size(), 1u);
        EXPECT_EQ(admin("GET", "/admin/printers/escpos")["totals"]["pages"], 1);
    }

    // Dropped after N bytes: the sender sees the connection end, the record says "dropped" and the
    // page it was in is not handed out. Switched off: the port refuses; on again: the same port.
    TEST_F(SimulatedPrinters, DroppedAndRefusedConnections)
    {
        setFault("escpos", { { "fault", "drop" }, { "afterBytes", 1000 } });
        {
            RawPrinterClient client(printer(Protocol::EscPos).port());
            // The whole job may fit in the socket buffers before the printer closes; the end of
            // the connection shows then on the next read.
            const std::string big = receipt(200);
            const bool tookAll = client.send(big) && client.send(big) && client.send(big);
            client.receive(1, 2000);
            EXPECT_TRUE(!tookAll || client.closedByPrinter());
        }
        json jobs = finishedJobs("escpos", 1);
        EXPECT_EQ(jobs[0]["end"], "dropped");
        EXPECT_EQ(jobs[0]["bytes"], 1000);
        EXPECT_TRUE(jobs[0]["pages"].empty());
        EXPECT_EQ(jobs[0]["unfinishedPage"], true);
        EXPECT_TRUE(fs::is_empty(folder));

        setFault("escpos", { { "fault", "off" } });
        EXPECT_FALSE(RawPrinterClient(printer(Protocol::EscPos).port()).connected());
        setFault("escpos", { { "fault", "none" } });
        RawPrinterClient again(printer(Protocol::EscPos).port());
        ASSERT_TRUE(again.connected());
        ASSERT_TRUE(again.send(EscPosStatus));
        EXPECT_EQ(hex(again.receive(3)), "121212");
    }

    // A hung printer accepts and never reads: no answer, until it reads again. A slow one reads a
    // few bytes at a time and still prints the whole label.
    TEST_F(SimulatedPrinters, HungAndSlowReaders)
    {
        setFault("tspl", { { "fault", "hung" } });
        RawPrinterClient hung(printer(Protocol::Tspl).port());
        ASSERT_TRUE(hung.connected());
        ASSERT_TRUE(hung.send("\x1b!?"));
        EXPECT_EQ(hung.receive(1, 300), "");
        setFault("tspl", { { "fault", "none" } });
        EXPECT_EQ(hex(hung.receive(1)), "00");
        hung.close();

        setFault("zpl", { { "fault", "slow" }, { "chunkBytes", 7 }, { "delayMs", 1 } });
        {
            RawPrinterClient slow(printer(Protocol::Zpl).port());
            ASSERT_TRUE(slow.send(ZplLabel));
        }
        const json jobs = finishedJobs("zpl", 1);
        EXPECT_EQ(jobs[0]["bytes"], std::string(ZplLabel).size());
        EXPECT_EQ(jobs[0]["pages"].size(), 1u);
    }

    // Labels through TSPL and ZPL: the PNG pages carry barcodes that zbarimg reads, and the record
    // carries the native commands' content.
    TEST_F(SimulatedPrinters, LabelBarcodesReadBack)
    {
        for (const auto& [protocol, label] :
            { std::pair { Protocol::Tspl, TsplLabel }, std::pair { Protocol::Zpl, ZplLabel } }) {
            const std::string name = printersim::protocolName(protocol);
            SCOPED_TRACE(name);
            {
                RawPrinterClient client(printer(protocol).port());
                ASSERT_TRUE(client.send(label));
            }
            const json jobs = finishedJobs(name, 1);
            ASSERT_EQ(jobs[0]["pages"].size(), 1u);
            const json& barcodes = jobs[0]["barcodes"];
            ASSERT_EQ(barcodes.size(), 2u);
            EXPECT_EQ(barcodes[0]["content"], "2309922101");
            EXPECT_EQ(barcodes[1]["content"], "309922123000");
            EXPECT_EQ(barcodes[0]["drawn"], true);
            const std::string png
                = (folder / jobs[0]["pages"][0]["file"].get<std::string>()).string();
            const std::string read = runTool("zbarimg -q '" + png + "' 2>/dev/null");
            EXPECT_NE(read.find("CODE-128:2309922101\n"), std::string::npos) << read;
            EXPECT_NE(read.find("QR-Code:309922123000\n"), std::string::npos) << read;
        }
    }

    // The admin interface: the addresses in /admin/info, faults refused when malformed, and reset
    // back to a ready printer with an empty record.
    TEST_F(SimulatedPrinters, AdminInterface)
    {
        const json info = admin("GET", "/admin/info");
        EXPECT_EQ(info["printers"]["escpos"],
            "escpos://127.0.0.1:" + std::to_string(printer(Protocol::EscPos).port()));
        EXPECT_EQ(info["printers"]["zpl"], printer(Protocol::Zpl).address());
        EXPECT_EQ(admin("GET", "/admin/printers").size(), 3u);

        for (const json& bad :
            { json { { "fault", "melted" } }, json { { "fault", "slow" }, { "chunkBytes", 0 } },
                json { { "fault", "drop" }, { "afterBytes", "ten" } } }) {
            SCOPED_TRACE(bad.dump());
            EXPECT_FALSE(adminRequest(cloud.url(), "POST", "/admin/printers/tspl", bad).ok());
        }
        EXPECT_EQ(
            admin("GET", "/admin/printers/tspl")["fault"], json::parse(R"({"fault":"none"})"));

        setFault("tspl", { { "fault", "drop" }, { "afterBytes", 5 } });
        EXPECT_EQ(admin("GET", "/admin/printers/tspl")["fault"],
            json::parse(R"({"fault":"drop","afterBytes":5})"));
        {
            RawPrinterClient client(printer(Protocol::Tspl).port());
            ASSERT_TRUE(client.send("\x1b!?"));
        }
        EXPECT_EQ(finishedJobs("tspl", 1).size(), 1u);
        admin("POST", "/admin/reset");
        const json state = admin("GET", "/admin/printers/tspl");
        EXPECT_EQ(state["fault"], json::parse(R"({"fault":"none"})"));
        EXPECT_TRUE(state["jobs"].empty());
        EXPECT_EQ(state["totals"]["jobs"], 0);
    }

} // namespace
} // namespace tarnvel::testsupport
