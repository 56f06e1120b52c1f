#pragma once

#include "tools/printersim/decoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnvel::printersim {

// ESC/POS as a receipt printer takes it: GS v 0 raster bands stacked on a roll as wide as the
// printer's dots, ESC * bit images printed on the line the next LF ends (8 or 24 dots high,
// single-density columns drawn two dots wide), GS ( L rasters stored in the graphics buffer and
// printed where the paper stands, line feeds and ESC d / ESC J moving the paper, a page handed over at every
// cut (GS V, or the end of the stream), the drawer pulse, the real-time status requests and
// the process-ID request. Text is recorded as lines; other known commands are skipped by
// their lengths so that the stream stays in step, and unknown ones are reported.
class EscPosDecoder final : public Decoder {
public:
    explicit EscPosDecoder(const DecoderOptions& options);

    std::vector<Event> feed(std::string_view bytes) override;
    std::vector<Event> finish() override;

private:
    enum class Collecting { None, GsParen, Barcode, BitImage };

    void take(std::uint8_t byte);
    void command();
    void escCommand();
    void gsCommand();
    void dleCommand();
    void fsCommand();
    void done() { m_command.clear(); }
    void unknown(std::string what);
    void collected();

    void textByte(std::uint8_t byte);
    void printLine();
    void feedRows(int rows);
    void newRow();
    void rasterByte(std::uint8_t byte);
    void bitImageByte(std::uint8_t byte);
    void graphics(const std::string& data);
    void cut(CutKind kind);
    void endPage();

    DecoderOptions m_options;
    int m_widthBytes = 72;
    std::vector<Event> m_out;
    std::string m_command; // a command whose bytes have not all come yet
    std::string m_text; // the print buffer: text not yet ended by LF
    int m_lineSpacing = 30;

    std::vector<std::uint8_t> m_page; // rows of m_widthBytes bytes, 1 black
    int m_rows = 0;
    bool m_inked = false; // something was printed on the page, not only paper fed

    std::uint64_t m_rasterLeft = 0; // GS v 0 data bytes still to come
    int m_rasterRowBytes = 0;
    int m_rasterColumn = 0;
    std::uint64_t m_skip = 0; // data bytes of a skipped command still to come

    // ESC * images of the current line: rows of m_widthBytes, drawn when the line is fed.
    std::vector<std::uint8_t> m_line;
    int m_lineRows = 0;
    int m_imageColumnBytes = 0; // 1 or 3
    int m_imageDotWidth = 1;    // 2 for single density
    int m_imageColumn = 0;      // the column being received
    int m_imageByte = 0;        // its byte being received
    // GS ( L graphics buffer.
    std::vector<std::uint8_t> m_graphics;
    int m_graphicsWidth = 0;
    int m_graphicsRows = 0;

    Collecting m_collecting = Collecting::None;
    std::size_t m_collectLeft = 0; // length-prefixed data still to come
    bool m_untilNul = false; // GS k m with m 0..6: data ends with NUL
    std::string m_collected;
    std::uint8_t m_collectCode = 0; // GS ( fn, GS k m
};

} // namespace tarnvel::printersim
