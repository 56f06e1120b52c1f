// The simulated raw printers: how fast the decoders take a receipt and labels as the network
// hands them over (1460-byte segments), and a receipt through the ESC/POS printer on loopback
// until its process-ID answer (decoding and the PNG written included).

#include "tools/printersim/decoder.h"
#include "tools/sandbox/simulatedprinter.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using tarnvel::printersim::Protocol;

constexpr std::size_t Segment = 1460;

// An 80 mm receipt of `rows` raster rows in bands of 256, text-like stripes, feed, cut, kick.
std::string receipt(int rows)
{
    std::string data = "\x1b@";
    for (int top = 0; top < rows; top += 256) {
        const int band = std::min(256, rows - top);
        data += std::string("\x1dv0\0", 4) + static_cast<char>(72) + '\0'
            + static_cast<char>(band & 0xFF) + static_cast<char>(band >> 8);
        for (int row = 0; row < band; ++row)
            for (int b = 0; b < 72; ++b)
                data += static_cast<char>(((top + row) / 3 + b) % 5 ? 0x00 : 0x3C);
    }
    const char tail[] = { 0x1B, 'd', 4, 0x1D, 'V', 0, 0x1B, 'p', 0, 25, static_cast<char>(250) };
    return data + std::string(tail, sizeof tail);
}

// A 4 x 6 inch ZPL label (832 x 1218 dots) as one ^GFA of plain hex, plus a Code 128 field.
std::string zplLabel()
{
    const int rowBytes = 104, rows = 1218;
    std::string hex;
    for (int i = 0; i < rowBytes * rows; ++i)
        hex += (i % 7) ? "00" : "F0";
    return "^XA^PW832^LL1218^FO0,0^GFA," + std::to_string(rowBytes * rows) + ","
        + std::to_string(rowBytes * rows) + "," + std::to_string(rowBytes) + "," + hex
        + "^FS^FO40,40^BY2^BCN,100,N,N,N^FD2309922101^FS^XZ";
}

// A 50 x 30 mm TSPL label with a full-size BITMAP and a native barcode.
std::string tsplLabel()
{
    const int rowBytes = 50, rows = 240;
    std::string bitmap(static_cast<std::size_t>(rowBytes) * rows, '\xff');
    for (std::size_t i = 0; i < bitmap.size(); i += 9)
        bitmap[i] = '\x0f';
    return "SIZE 50 mm,30 mm\r\nGAP 2 mm,0 mm\r\nCLS\r\nBITMAP 0,0," + std::to_string(rowBytes)
        + "," + std::to_string(rows) + ",0," + bitmap
        + "\r\nBARCODE 24,24,\"128\",80,0,0,2,4,\"2309922101\"\r\nPRINT 1,1\r\n";
}

void decodeInSegments(benchmark::State& state, Protocol protocol, const std::string& stream)
{
    for (auto _ : state) {
        auto decoder = tarnvel::printersim::makeDecoder(protocol);
        std::size_t events = 0;
        for (std::size_t at = 0; at < stream.size(); at += Segment)
            events += decoder->feed(std::string_view(stream).substr(at, Segment)).size();
        events += decoder->finish().size();
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_DecodeReceipt(benchmark::State& state)
{
    decodeInSegments(state, Protocol::EscPos, receipt(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DecodeReceipt)->Arg(1200)->Arg(12000)->Unit(benchmark::kMillisecond);

void BM_DecodeZplLabel(benchmark::State& state)
{
    decodeInSegments(state, Protocol::Zpl, zplLabel());
}
BENCHMARK(BM_DecodeZplLabel)->Unit(benchmark::kMillisecond);

void BM_DecodeTsplLabel(benchmark::State& state)
{
    decodeInSegments(state, Protocol::Tspl, tsplLabel());
}
BENCHMARK(BM_DecodeTsplLabel)->Unit(benchmark::kMillisecond);

// Connect, send a receipt and a process-ID request, wait for the answer: what a print job
// spends in the simulated printer.
void BM_ReceiptThroughLoopbackPrinter(benchmark::State& state)
{
    const auto folder = std::filesystem::temp_directory_path()
        / ("tarnvel-bench-printer-" + std::to_string(::getpid()));
    tarnvel::sandbox::SimulatedPrinter printer(
        { .protocol = Protocol::EscPos, .folder = folder.string() });
    const auto port = printer.start();
    if (!port) {
        state.SkipWithError("the printer did not start");
        return;
    }
    const std::string job = receipt(1200)
        + std::string("\x1d(H\x06\x00"
                      "001234",
            11);
    for (auto _ : state) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(*port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            state.SkipWithError("no connection");
            break;
        }
        (void)::send(fd, job.data(), job.size(), MSG_NOSIGNAL);
        char answer[7];
        std::size_t got = 0;
        while (got < sizeof answer) {
            const ssize_t n = ::recv(fd, answer + got, sizeof answer - got, 0);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    printer.stop();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReceiptThroughLoopbackPrinter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
