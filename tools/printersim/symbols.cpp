#include "tools/printersim/symbols.h"

#include <memory>
#include <zint.h>

namespace tarnvel::printersim {

namespace {

    struct SymbolDeleter {
        void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
    };

    // Content longer than this is not a barcode a label carries; zint is not asked.
    constexpr std::size_t MaxContent = 2000;

    // Encodes and reads the raster at one pixel per module (scale 0.5 is zint's one-pixel X
    // dimension); a one-dimensional symbol gives its first row only.
    Modules encode(int symbology, int option1, const std::string& content)
    {
        if (content.empty() || content.size() > MaxContent)
            return {};
        std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
        if (!symbol)
            return {};
        symbol->symbology = symbology;
        symbol->input_mode = DATA_MODE; // the bytes as sent, as the printer takes them
        symbol->show_hrt = 0;
        symbol->scale = 0.5f;
        symbol->option_1 = option1;
        if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(content.data()),
                static_cast<int>(content.size()))
            >= ZINT_ERROR)
            return {};
        if (ZBarcode_Buffer(symbol.get(), 0) >= ZINT_ERROR || !symbol->bitmap)
            return {};
        const int width = symbol->bitmap_width;
        const int rows = symbology == BARCODE_QRCODE ? symbol->bitmap_height : 1;
        Modules modules(
            static_cast<std::size_t>(rows), std::vector<bool>(static_cast<std::size_t>(width)));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* pixel
                    = symbol->bitmap + (static_cast<std::size_t>(y) * width + x) * 3;
                modules[y][x] = pixel[0] < 128;
            }
        return modules;
    }

} // namespace

Modules code128Modules(const std::string& content)
{
    return encode(BARCODE_CODE128, -1, content);
}

Modules qrModules(const std::string& content, char level)
{
    int option = 2;
    switch (level) {
    case 'L':
        option = 1;
        break;
    case 'Q':
        option = 3;
        break;
    case 'H':
        option = 4;
        break;
    default:
        break;
    }
    return encode(BARCODE_QRCODE, option, content);
}

} // namespace tarnvel::printersim
