#pragma once

#include "tools/printersim/decoder.h"
#include "tools/printersim/symbols.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::printersim {

// ZPL as a label printer takes it: a label from ^XA to ^XZ, ^PW/^LL its size (kept for later
// labels, as the printer keeps them), ^LH and ^FO/^FT placing fields, ^GFA graphics (plain or
// compressed hex, 1 bits black), graphics stored by ~DG and recalled by ^XG (as label drivers
// send a whole label's raster; ^ID forgets one), ^GB boxes, native ^BC (Code 128, ^BY module width) and ^BQ (QR)
// drawn with whole-dot modules, text fields recorded, ^PQ copies. Tilde commands (~HS) are
// carried out as soon as their name is complete.
class ZplDecoder final : public Decoder {
public:
    explicit ZplDecoder(const DecoderOptions& options);

    std::vector<Event> feed(std::string_view bytes) override;
    std::vector<Event> finish() override;

private:
    enum class State { Outside, Prefix, Name, Parameters };
    enum class FieldKind { Text, Code128, Qr };

    // What is drawn on the label, kept until ^XZ because ^PW and ^LL may come after it.
    struct Graphic {
        int x = 0, y = 0;
        int rowBytes = 0;
        std::vector<std::uint8_t> bytes; // rows of rowBytes, 1 black
    };
    struct Symbol {
        int x = 0, y = 0, scale = 1, height = 0;
        Modules modules;
    };
    struct Box {
        int x = 0, y = 0, w = 0, h = 0, thickness = 1;
    };

    void take(std::uint8_t byte);
    void run(); // the command in m_name / m_parameters
    void startLabel();
    void endLabel();
    void endField();
    void graphicField(std::string_view parameters);
    void storeGraphic(std::string_view parameters);
    void recallGraphic(std::string_view parameters);
    void keep(std::size_t bytes);

    DecoderOptions m_options;
    std::vector<Event> m_out;
    State m_state = State::Outside;
    char m_prefix = '^';
    std::string m_name;
    std::string m_parameters;
    bool m_overlong = false;
    bool m_strayReported = false;

    bool m_inLabel = false;
    bool m_anyField = false; // a field with data was ended on this label
    bool m_deletes = false;  // the label deletes a stored graphic (^ID)
    int m_width = 0; // ^PW, 0: the printer's dots
    int m_length = 0; // ^LL, 0: as long as its content
    int m_copies = 1;
    int m_homeX = 0, m_homeY = 0;
    int m_fieldX = 0, m_fieldY = 0;
    int m_moduleWidth = 2, m_barHeight = 10;
    FieldKind m_fieldKind = FieldKind::Text;
    int m_fieldHeight = 0;
    int m_magnification = 2;
    bool m_hexEscapes = false; // ^FH: _XX in the field data
    char m_hexIndicator = '_';
    std::string m_fieldData;
    bool m_hasFieldData = false;
    std::vector<Graphic> m_graphics;
    // ~DG graphics by name ("R:CUPS.GRF"), bounded like a label's.
    std::vector<std::pair<std::string, Graphic>> m_stored;
    std::vector<Symbol> m_symbols;
    std::vector<Box> m_boxes;
    std::size_t m_kept = 0; // bytes held for this label, bounded
};

} // namespace tarnvel::printersim
