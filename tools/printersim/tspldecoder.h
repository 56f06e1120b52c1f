#pragma once

#include "tools/printersim/canvas.h"
#include "tools/printersim/decoder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::printersim {

// TSPL as a label printer takes it: command lines ended by LF (CR ignored), the label's size
// from SIZE, CLS clearing it, BITMAP data (0 bits print) drawn where it says, BAR/BOX/ERASE/
// REVERSE, native BARCODE "128" and QRCODE drawn with whole-dot modules, TEXT recorded, and a
// page at every PRINT. <ESC>!? is answered wherever it comes outside BITMAP data.
class TsplDecoder final : public Decoder {
public:
    explicit TsplDecoder(const DecoderOptions& options);

    std::vector<Event> feed(std::string_view bytes) override;
    std::vector<Event> finish() override;

private:
    void take(std::uint8_t byte);
    void escape(std::uint8_t byte);
    void line(std::string_view text);
    void startBitmap();
    void bitmapByte(std::uint8_t byte);
    void barcode(const std::vector<std::string_view>& p);
    void qrcode(const std::vector<std::string_view>& p);
    void print(const std::vector<std::string_view>& p);
    Canvas& canvas();
    int dots(std::string_view value, bool inchesByDefault) const;

    DecoderOptions m_options;
    std::vector<Event> m_out;
    std::string m_line;
    bool m_overlong = false; // the line passed its bound: skipped to its end
    bool m_bitmapLine = false; // the line so far is "BITMAP ..."
    int m_commas = 0;
    int m_escape = 0; // bytes of <ESC>! seen
    int m_labelWidth = 0;
    int m_labelHeight = 0;
    Canvas m_canvas;

    std::uint64_t m_bitmapLeft = 0;
    std::uint64_t m_bitmapIndex = 0;
    int m_bitmapX = 0, m_bitmapY = 0, m_bitmapRowBytes = 1;
};

} // namespace tarnvel::printersim
