#include "engine/layout/barcode.h"

#include "engine/common/engineerror.h"

#include <zint.h>

#include <memory>

namespace tarnvel::engine {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

int zintSymbology(Symbology s)
{
    switch (s) {
    case Symbology::Code128:
        return BARCODE_CODE128;
    case Symbology::Ean13:
        return BARCODE_EANX;
    case Symbology::Code39:
        return BARCODE_CODE39;
    case Symbology::QrCode:
        return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

} // namespace

Result<BarcodeShape> encodeBarcode(Symbology symbology, const std::string& data)
{
    if (data.empty())
        return makeError(EngineError::Barcode, "no data to encode");
    if (symbology == Symbology::Ean13 && data.size() != 12 && data.size() != 13)
        return makeError(EngineError::Barcode, "EAN-13 needs 12 or 13 digits", data);
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return makeError(EngineError::Barcode, "out of memory");
    symbol->symbology = zintSymbology(symbology);
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->scale = 1;
    const int encoded = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
        static_cast<int>(data.size()));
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
    shape.square = symbology == Symbology::QrCode;
    return shape;
}

} // namespace tarnvel::engine
