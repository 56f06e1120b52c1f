#include "engine/layout/barcode.h"

#include "engine/common/engineerror.h"
#include "engine/model/symbologies.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tarnvel::engine {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

// Scales a symbol so that one module is a whole number of dots: the module width the box asks
// for, rounded to dots (fewer where the rounded symbol would not fit the box, never below one),
// the symbol centred in its box and its corner on the dot grid. Bars fall between dots
// otherwise, and a 203 dpi printer prints them a dot wider or narrower each, which scanners
// refuse. A two-dimensional symbol keeps square modules.
void snapToDots(const BarcodeShape& shape, double boxWidth, double boxHeight, double x, double y, double dotsPerMm,
    BarcodeFit& fit)
{
    float module = 0;
    for (const BarcodeShape::Bar& bar : shape.bars)
        if (bar.width > 0 && (module == 0 || bar.width < module))
            module = bar.width;
    if (module <= 0)
        return;
    const double across = shape.width / module;
    const double down = shape.height / module;
    const auto grid = [&](double mm) { return std::round(mm * dotsPerMm) / dotsPerMm; };
    if (shape.square) {
        const double room = std::min(boxWidth / across, boxHeight / down) * dotsPerMm;
        const double dots = std::max(1.0, std::floor(room + 1e-6));
        fit.sx = fit.sy = dots / dotsPerMm / module;
        fit.left = grid(x + (boxWidth - shape.width * fit.sx) / 2);
        fit.top = grid(y + (boxHeight - shape.height * fit.sy) / 2);
        return;
    }
    const double asked = boxWidth / across * dotsPerMm;
    double dots = std::max(1.0, std::round(asked));
    if (dots > 1 && dots * across > boxWidth * dotsPerMm + 1e-6)
        dots = std::max(1.0, std::floor(asked));
    fit.sx = dots / dotsPerMm / module;
    fit.left = grid(x + (boxWidth - shape.width * fit.sx) / 2);
    fit.top = grid(y);
    fit.sy = (grid(y + boxHeight) - fit.top) / shape.height;
}

} // namespace

Result<BarcodeShape> encodeBarcode(Symbology symbology, const std::string& data)
{
    if (data.empty())
        return makeError(EngineError::Barcode, "no data to encode");
    if (const std::string problem = barcodeDataProblem(symbology, data); !problem.empty())
        return makeError(EngineError::Barcode, "bad data: " + problem, data);
    const SymbologyInfo& info = symbologyInfo(symbology);
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return makeError(EngineError::Barcode, "out of memory");
    symbol->symbology = info.zint;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->scale = 1;
    const std::string input = encoderData(symbology, data);
    const int encoded = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(input.data()),
        static_cast<int>(input.size()));
    if (encoded >= ZINT_ERROR)
        return makeError(EngineError::Barcode, std::string("cannot encode: ") + symbol->errtxt, data);
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        return makeError(EngineError::Barcode, std::string("cannot encode: ") + symbol->errtxt, data);

    BarcodeShape shape;
    shape.width = symbol->vector->width;
    shape.height = symbol->vector->height;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour == -1 || r->colour == 7) // foreground or black
            shape.bars.push_back(BarcodeShape::Bar { r->x, r->y, r->width, r->height });
    }
    shape.text = reinterpret_cast<const char*>(symbol->text);
    if (shape.text.empty())
        shape.text = data;
    shape.square = info.twoDimensional;
    return shape;
}

BarcodeFit fitBarcode(const BarcodeShape& shape, double x, double y, double width, double barsHeight, double dotsPerMm)
{
    BarcodeFit fit;
    fit.left = x;
    fit.top = y;
    fit.sx = width / shape.width;
    fit.sy = barsHeight / shape.height;
    if (shape.square) {
        fit.sx = fit.sy = std::min(width / shape.width, barsHeight / shape.height);
        fit.left = x + (width - shape.width * fit.sx) / 2;
    }
    if (dotsPerMm > 0)
        snapToDots(shape, width, barsHeight, x, y, dotsPerMm, fit);
    return fit;
}

} // namespace tarnvel::engine
