// The designer's canvas: opening the largest shipped template (load, scene, first paint of the
// window's view), and one step of a mouse drag over a template of 500 objects (the move event,
// the scene update and the repaint of what changed).

#include "designer/designerview.h"
#include "engine/model/templatedocument.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace tarnvel;

namespace {

std::string largestTemplate()
{
    std::string best;
    std::uintmax_t size = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TARNVEL_TEMPLATES_DIR))
        if (entry.path().extension() == ".fr5" && entry.file_size() > size) {
            size = entry.file_size();
            best = entry.path().string();
        }
    return best;
}

// Counts paints of the view, to show that each drag step really repaints.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void BM_OpenLargestTemplate(benchmark::State& state)
{
    const std::string path = largestTemplate();
    std::size_t objects = 0;
    for (auto _ : state) {
        engine::TemplateDocument document;
        if (!document.load(path).ok()) {
            state.SkipWithError("load failed");
            break;
        }
        designer::DesignerView view(&document);
        view.resize(1280, 900);
        view.show();
        view.fitWidth();
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        view.viewport()->render(&image);
        objects = 0;
        for (const engine::Band& band : document.report().bands)
            objects += band.objects.size();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.SetLabel(std::filesystem::path(path).filename().string());
}

// 25 bands of 20 objects: texts with field references and captions, frames, lines, rectangles
// and barcodes, as a dense form has them.
engine::Report denseReport()
{
    engine::Report r;
    r.page.continuous = true;
    for (int b = 0; b < 25; ++b) {
        engine::Band band;
        band.name = "区" + std::to_string(b);
        band.kind = b == 0 ? engine::BandKind::PageHeader : engine::BandKind::MasterData;
        band.height = 12;
        for (int i = 0; i < 20; ++i) {
            engine::ReportObject o;
            o.x = (i % 10) * 19;
            o.y = (i / 10) * 6;
            o.width = 18;
            o.height = 5.5;
            switch (i % 5) {
            case 0:
                o.kind = engine::ObjectKind::Line;
                o.height = 0;
                break;
            case 1:
                o.kind = engine::ObjectKind::Rect;
                break;
            case 2:
                o.kind = engine::ObjectKind::Barcode;
                o.text = "69012345" + std::to_string(1000 + b * 20 + i);
                break;
            default:
                o.kind = engine::ObjectKind::Text;
                o.text = i % 2 ? "[B.\"货号" + std::to_string(i) + "\"]" : "金额 合计 " + std::to_string(b * i);
                o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
                break;
            }
            band.objects.push_back(o);
        }
        r.bands.push_back(band);
    }
    return r;
}

void send(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// One step: the mouse moves, the dragged items follow (with snapping against 500 objects' edges),
// the view repaints. The selection size is the argument.
void BM_DragStep500(benchmark::State& state)
{
    engine::TemplateDocument document;
    document.setReport(denseReport());
    designer::DesignerView view(&document);
    view.resize(1280, 900);
    view.show();
    view.setZoom(1.0);
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    // Select a block of objects in the third band and grab the first.
    std::vector<engine::ElementId> ids;
    const engine::Band& band = document.report().bands[2];
    for (std::size_t i = 3; i < band.objects.size() && ids.size() < static_cast<std::size_t>(state.range(0)); ++i)
        ids.push_back(band.objects[i].id);
    const auto grabbed = *view.objectPageRect(ids.front());
    view.centerOn(grabbed.centerX(), grabbed.centerY());
    QApplication::processEvents();
    view.setSelection(ids);
    const QPoint start = view.viewPointOf(grabbed.centerX(), grabbed.centerY());
    send(view.viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton);
    int step = 0;
    const int paintsBefore = counter.paints;
    for (auto _ : state) {
        // Back and forth, 2 mm a step, so that every step moves the items to a new grid point.
        const int offset = (step % 40 < 20 ? step % 20 : 20 - step % 20) + 2;
        ++step;
        send(view.viewport(), QEvent::MouseMove, start + QPoint(offset * 8, offset * 4), Qt::LeftButton);
        QApplication::processEvents();
    }
    send(view.viewport(), QEvent::MouseButtonRelease, start, Qt::NoButton);
    state.counters["paints/step"] = static_cast<double>(counter.paints - paintsBefore) / std::max(1, step);
    state.counters["objects"] = 500;
}

} // namespace

BENCHMARK(BM_OpenLargestTemplate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStep500)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
