// Receipts and labels for raw printers, as the service makes them per job: the layout drawn page
// by page into a 1-bit raster at the printer's dots and encoded in its command set (to a link
// that takes the bytes in memory, so the printer's speed is not measured). Beside it, the same
// receipt as a PDF, the path a CUPS driver would take. Receipts go in each image command (GS v 0,
// ESC *, GS ( L); "wire_115200_s" is how long their bytes take down a 115 200-baud serial line
// (8N1: ten bits a byte), the slowest link shops use for receipts.

#include "core/print/printeraddress.h"
#include "engine/expressions/functions.h"
#include "engine/layout/layout.h"
#include "engine/output/rawprint/rawprinter.h"
#include "engine/reportengine.h"
#include "engine/text/qtfonts.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace tarnvel;
using namespace tarnvel::engine;

namespace {

FunctionRegistry& functions()
{
    static FunctionRegistry registry = reportFunctionRegistry();
    return registry;
}

class MemoryLink final : public print::RawLink {
public:
    std::size_t bytes = 0;
    Result<void> write(std::string_view data) override
    {
        bytes += data.size();
        return {};
    }
    Result<std::string> read(int) override { return std::string(); }
    bool answers() const override { return false; }
};

ReportObject textObject(std::string source, double x, double y, double w, double h)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.text = std::move(source);
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    o.font.sizePt = 9;
    return o;
}

Band bandOf(BandKind kind, double height, std::vector<ReportObject> objects, std::string dataset = {})
{
    Band b;
    b.kind = kind;
    b.height = height;
    b.objects = std::move(objects);
    b.dataset = std::move(dataset);
    return b;
}

void fill(ReportTables& tables, int lines)
{
    MemTable& h = tables.Tableh;
    h.close();
    h.clearFieldDefs();
    h.addFieldDef({ "单据号", FieldKind::Text, 20 });
    h.createTable();
    h.open();
    (void)h.append();
    (void)h.setText("单据号", "LS20261229000042");
    (void)h.post();
    MemTable& m = tables.Tablem;
    m.close();
    m.clearFieldDefs();
    m.addFieldDef({ "款号", FieldKind::Text, 20 });
    m.addFieldDef({ "商品名称", FieldKind::Text, 40 });
    m.addFieldDef({ "数量", FieldKind::Number, 0 });
    m.createTable();
    m.open();
    for (int i = 0; i < lines; ++i) {
        (void)m.append();
        (void)m.setText("款号", "PF" + std::to_string(100000 + i));
        (void)m.setText("商品名称", i % 2 ? "女式羊毛大衣 驼色 L" : "男式衬衫 白色 XL");
        (void)m.setNumber("数量", 1 + i % 3);
        (void)m.post();
    }
}

// An 80 mm receipt roll: a title, one line an article.
Report receipt()
{
    Report r;
    r.page.paper = "Roll80";
    r.page.widthMm = 80;
    r.page.heightMm = 200;
    r.page.continuous = true;
    r.page.margins = { 4, 3, 4, 3 };
    r.bands.push_back(bandOf(BandKind::ReportTitle, 8, { textObject("零售单 [A.\"单据号\"]", 0, 0, 72, 8) }));
    r.bands.push_back(bandOf(BandKind::MasterData, 4,
        { textObject("[B.\"款号\"]", 0, 0, 22, 4), textObject("[B.\"商品名称\"]", 22, 0, 40, 4),
            textObject("[B.\"数量\"]", 62, 0, 10, 4) },
        "B"));
    return r;
}

// The same on a 58 mm roll, laid out on the head's 48 mm.
Report receipt58()
{
    Report r = receipt();
    r.page.paper = "Roll58";
    r.page.widthMm = 58;
    r.page.margins = { 5, 3, 5, 3 };
    r.bands[0].objects[0].width = 48;
    r.bands[1].objects = { textObject("[B.\"款号\"]", 0, 0, 15, 4), textObject("[B.\"商品名称\"]", 15, 0, 26, 4),
        textObject("[B.\"数量\"]", 41, 0, 7, 4) };
    return r;
}

// A 40 x 60 mm hang tag per record with its Code 128.
Report labels()
{
    Report r;
    r.page.paper = "Custom";
    r.page.widthMm = 40;
    r.page.heightMm = 60;
    r.page.margins = { 2, 2, 2, 2 };
    ReportObject code = textObject("[B.\"款号\"]", 0, 12, 36, 15);
    code.kind = ObjectKind::Barcode;
    r.bands.push_back(bandOf(BandKind::MasterData, 56,
        { textObject("[B.\"商品名称\"]", 0, 0, 36, 6), code, textObject("数量 [B.\"数量\"]", 0, 30, 36, 6) }, "B"));
    return r;
}

void rawJob(benchmark::State& state, const Report& report, const char* address)
{
    ReportTables tables;
    fill(tables, static_cast<int>(state.range(0)));
    auto compiled = compileReport(report, functions());
    const Result<print::PrinterAddress> printer = print::parsePrinterAddress(address);
    if (!compiled || !printer) {
        state.SkipWithError("set-up");
        return;
    }
    QtMeasurer measurer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        MemoryLink link;
        const Result<PrintReceipt> printed = printRaw(link, *printer, [&](const PageSink& sink) -> Result<void> {
            Result<PreparedReport> laid = layoutReport(**compiled, tables, measurer, DateTime { 2026, 12, 29, 10, 0, 0, 0 },
                sink, MaxReportPages, printer->dotsPerMm());
            if (!laid)
                return laid.error();
            return {};
        }, 1);
        if (!printed) {
            state.SkipWithError("print failed");
            break;
        }
        bytes = link.bytes;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["wire_115200_s"] = static_cast<double>(bytes) * 10 / 115200;
}

void BM_ReceiptToEscPos(benchmark::State& state) { rawJob(state, receipt(), "escpos://bench"); }
void BM_ReceiptToEscPosEscStar(benchmark::State& state) { rawJob(state, receipt(), "escpos://bench?image=escstar"); }
void BM_ReceiptToEscPosGsL(benchmark::State& state) { rawJob(state, receipt(), "escpos://bench?image=gsl"); }
void BM_Receipt58ToEscPos(benchmark::State& state) { rawJob(state, receipt58(), "escpos://bench"); }
void BM_LabelsToTspl(benchmark::State& state) { rawJob(state, labels(), "tspl://bench"); }
void BM_LabelsToZpl(benchmark::State& state) { rawJob(state, labels(), "zpl://bench"); }

// The same receipt to a PDF file, the CUPS path's drawing.
void BM_ReceiptToPdf(benchmark::State& state)
{
    ReportTables tables;
    fill(tables, static_cast<int>(state.range(0)));
    ReportEngine engine(tables, functions());
    engine.setReport(receipt());
    const std::string out = (std::filesystem::temp_directory_path() / ("tarnvel-rawbench-" + std::to_string(::getpid()) + ".pdf")).string();
    for (auto _ : state) {
        if (!engine.exportPdf(out)) {
            state.SkipWithError("pdf failed");
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove(out, ec);
}

} // namespace

BENCHMARK(BM_ReceiptToEscPos)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptToEscPosEscStar)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptToEscPosGsL)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Receipt58ToEscPos)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptToPdf)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsToTspl)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsToZpl)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
