/*
 * Splits the stream into commands with a four-state machine and collects a label's contents until
 * ^XZ draws them in one go. A command with parameters has no end mark of its own, so it runs when
 * the next ^ or ~ arrives, or in finish(). Commands set up the current field, which ^FS turns into
 * a symbol or an event, while boxes and graphics join their lists directly. Drawing waits for ^XZ
 * because the label's length may depend on what lies on it. Stored graphics, the width and the
 * length outlast a label; field settings and collected contents start afresh at ^XA.
 */
#include "tools/printersim/zpldecoder.h"

#include "core/common/hexdigit.h"
#include "tools/printersim/canvas.h"
#include "tools/printersim/parsing.h"

#include <algorithm>
#include <set>

namespace tarnvel::printersim {

namespace {

    namespace parse = parsing;

    constexpr int MaxCopies = 9999;
    constexpr std::size_t MaxLabelBytes = 64u << 20; // graphics and symbols held for one label

    bool isPrefix(std::uint8_t byte)
    {
        return byte == '^' || byte == '~';
    }

    // Commands complete with their name: carried out without waiting for the next command.
    bool takesNoParameters(char prefix, const std::string& name)
    {
        // These run on their second letter. A ~HS at the end of the stream so far must be answered
        // at once, since the sender may wait for the reply before it sends another prefix.
        static const std::set<std::string> caret { "XA", "XZ", "FS", "FR" };
        static const std::set<std::string> tilde { "HS", "JA", "PS", "HI", "HM", "JR", "HH", "JC",
            "HD", "HB", "JB", "JL", "RO", "WC", "TA" };
        return (prefix == '^' ? caret : tilde).count(name) > 0;
    }

    // Commands that change nothing on the page as the simulator draws it.
    bool isSetting(const std::string& name)
    {
        // "A" is the one single-letter name, as take() ends the name of ^A after its first letter.
        static const std::set<std::string> names { "A", "CF", "CI", "FB", "FW", "MD", "MN", "MT",
            "MM", "PR", "PO", "LR", "LS", "LT", "JM", "SZ", "PM", "CW", "FP", "FN", "FX", "MU",
            "PP", "JU", "KL", "SD", "TA", "SL", "JZ", "JJ", "JT", "MF", "ML", "MP" };
        return names.count(name) > 0;
    }

    // The escapes of a field with ^FH: the indicator (_ unless ^FH names another) and two hex
    // digits.
    std::string hexEscapes(const std::string& data, char indicator)
    {
        std::string out;
        for (std::size_t i = 0; i < data.size(); ++i) {
            // Both digits must be present and valid, otherwise the indicator stays as ordinary
            // text. With the indicator _, a_5Eb becomes a^b, which is how a prefix character can
            // get into field data.
            if (data[i] == indicator && i + 2 < data.size() && hexDigitValue(data[i + 1]) >= 0
                && hexDigitValue(data[i + 2]) >= 0) {
                out += static_cast<char>(hexDigitValue(data[i + 1]) * 16 + hexDigitValue(data[i + 2]));
                i += 2;
            } else {
                out += data[i];
            }
        }
        return out;
    }

    // The data a Code 128 field carries: its invocation codes (>: >; >9 start sets, >5 >6 >7 switch
    // sets) are instructions, >> is a '>'.
    std::string code128Content(const std::string& data)
    {
        std::string out;
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (data[i] == '>' && i + 1 < data.size()) {
                const char next = data[i + 1];
                // ">:AB>>C" yields "AB>C". A '>' before a character that is not listed, or at the
                // very end, is kept.
                if (next == '>') {
                    out += '>';
                    ++i;
                    continue;
                }
                if (std::string_view(":;9567").find(next) != std::string_view::npos) {
                    ++i;
                    continue;
                }
            }
            out += data[i];
        }
        return out;
    }

    // ZPL hex with its compression: G..Y repeat 1..19, g..z 20..400 (they add up), ',' the rest
    // of the row white, '!' the rest black, ':' the row before once more.
    std::vector<std::uint8_t> graphicRows(std::string_view data, int rowBytes, int rows)
    {
        // Starts all white, so rows that the data does not reach stay white.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(rowBytes) * rows, 0);
        const int rowNibbles = rowBytes * 2;
        int row = 0;
        int nibble = 0;
        int repeat = 0;
        // Writes count nibbles from the current position, running on into the next row when one is
        // full and stopping after the last row, so surplus data is dropped.
        const auto put = [&](int value, int count) {
            for (int i = 0; i < count && row < rows; ++i) {
                std::uint8_t& byte = out[static_cast<std::size_t>(row) * rowBytes + nibble / 2];
                // The high nibble comes first and sets the whole byte; the low one is then added
                // with OR.
                byte = static_cast<std::uint8_t>(nibble % 2 ? (byte | value) : (value << 4));
                if (++nibble == rowNibbles) {
                    nibble = 0;
                    ++row;
                }
            }
        };
        for (char c : data) {
            if (row >= rows)
                break;
            // Counts add up until a hex digit uses them: in "hJF", h is 40 and J is 4, so 44 black
            // nibbles are written. The ranges start after F and f, so they do not collide with hex
            // digits.
            if (c >= 'G' && c <= 'Y') {
                repeat += c - 'G' + 1;
            } else if (c >= 'g' && c <= 'z') {
                repeat += (c - 'g' + 1) * 20;
            } else if (hexDigitValue(c) >= 0) {
                put(hexDigitValue(c), std::max(repeat, 1));
                repeat = 0;
            } else if (c == ',' || c == '!') {
                // With 2 bytes a row, "F," writes F and then the 3 nibbles left, giving F0 00. At
                // the start of a row it fills the whole row.
                put(c == '!' ? 0xF : 0, rowNibbles - nibble);
                repeat = 0;
            } else if (c == ':') {
                // Only a ':' at the start of a row copies the row above. On the first row there is
                // nothing to copy and it stays white; in the middle of a row, what was written
                // stays and the next row begins.
                if (nibble == 0 && row > 0)
                    std::copy_n(out.begin() + static_cast<std::ptrdiff_t>(row - 1) * rowBytes,
                        rowBytes, out.begin() + static_cast<std::ptrdiff_t>(row) * rowBytes);
                nibble = 0;
                ++row;
                repeat = 0;
            }
        }
        return out;
    }

} // namespace

ZplDecoder::ZplDecoder(const DecoderOptions& options)
    : m_options(options)
{
    // The label width used while ^PW has not given one.
    m_options.dots = std::clamp(m_options.dots, 8, MaxLabelDots);
}

std::vector<Event> ZplDecoder::feed(std::string_view bytes)
{
    for (char c : bytes)
        take(static_cast<std::uint8_t>(c));
    return std::exchange(m_out, {});
}

std::vector<Event> ZplDecoder::finish()
{
    // The last command may have had no following prefix to set it off, so it runs now, before the
    // label state is examined.
    if (m_state == State::Parameters)
        run();
    else if (m_state == State::Name)
        m_out.push_back(UnknownEvent { std::string(1, m_prefix) + m_name });
    m_state = State::Outside;
    if (m_inLabel)
        m_out.push_back(UnknownEvent { "the stream ended inside a label (no ^XZ)" });
    m_inLabel = false;
    m_graphics.clear();
    m_symbols.clear();
    m_boxes.clear();
    m_kept = 0;
    return std::exchange(m_out, {});
}

void ZplDecoder::take(std::uint8_t byte)
{
    switch (m_state) {
    case State::Outside:
        if (isPrefix(byte)) {
            m_prefix = static_cast<char>(byte);
            // Spaces, control characters and line breaks between commands are ignored. Other stray
            // text is reported once, until the next ^XA allows a new report.
            m_state = State::Prefix;
        } else if (byte > ' ' && !m_strayReported) {
            m_strayReported = true;
            m_out.push_back(UnknownEvent { "text outside a command" });
        }
        return;
    case State::Prefix:
        // When prefixes follow each other, the last one counts: ^~HS is read as ~HS.
        if (isPrefix(byte)) {
            m_prefix = static_cast<char>(byte);
            return;
        }
        if (byte == '\r' || byte == '\n')
            return;
        m_name.assign(1, static_cast<char>(std::toupper(byte)));
        m_parameters.clear();
        // Must be reset for each command, as run() refuses to act while it is set.
        m_overlong = false;
        // ^A is the font command: the font's name follows as its first parameter.
        m_state = m_prefix == '^' && m_name == "A" ? State::Parameters : State::Name;
        return;
    case State::Name:
        // A prefix after one letter means the name was cut short; it is reported and the new
        // command begins.
        if (isPrefix(byte)) {
            m_out.push_back(UnknownEvent { std::string(1, m_prefix) + m_name });
            m_prefix = static_cast<char>(byte);
            m_state = State::Prefix;
            return;
        }
        m_name.push_back(static_cast<char>(std::toupper(byte)));
        if (takesNoParameters(m_prefix, m_name)) {
            m_state = State::Outside;
            run();
        } else {
            m_state = State::Parameters;
        }
        return;
    case State::Parameters:
        if (isPrefix(byte)) {
            // Run before m_prefix is replaced, because run() uses it to tell ^ commands from ~
            // commands.
            run();
            m_prefix = static_cast<char>(byte);
            m_state = State::Prefix;
            return;
        }
        // Line breaks are dropped, so long hex data may be wrapped over several lines.
        if (byte == '\r' || byte == '\n')
            return;
        // Reported once. The bytes up to the next prefix are still consumed, and run() then
        // discards the whole command instead of acting on a truncated one.
        if (m_parameters.size() >= MaxCommandBytes) {
            if (!m_overlong)
                m_out.push_back(UnknownEvent { "^" + m_name + " longer than its bound, skipped" });
            m_overlong = true;
            return;
        }
        m_parameters.push_back(static_cast<char>(byte));
        return;
    }
}

void ZplDecoder::run()
{
    const std::string name = m_name;
    // Moved to a local that lives until the end of the method, since the views in p point into it.
    const std::string parameters = std::exchange(m_parameters, {});
    if (m_overlong)
        return;
    if (m_prefix == '~') {
        if (name == "HS")
            m_out.push_back(StatusRequestEvent { StatusQuery::ZplHostStatus });
        else if (name == "DG")
            storeGraphic(parameters);
        else if (!takesNoParameters('~', name) && name != "SD" && name != "DG" && name != "DY")
            m_out.push_back(UnknownEvent { "~" + name });
        return;
    }
    const std::vector<std::string_view> p = parse::split(parameters, 8);
    // A blank parameter counts as missing, so ^BY,,50 keeps the module width and only changes the
    // bar height.
    const auto at = [&p](std::size_t i, int fallback) {
        return i < p.size() && !parse::trim(p[i]).empty() ? parse::integer(p[i], fallback)
                                                          : fallback;
    };
    if (name == "XA") {
        startLabel();
    } else if (name == "XZ") {
        endLabel();
    } else if (name == "PW") {
        // 0 means not set: endLabel() then takes the width from the options, and for ^LL the
        // length from the contents.
        m_width = std::clamp(at(0, 0), 0, MaxLabelDots);
    } else if (name == "LL") {
        m_length = std::clamp(at(0, 0), 0, MaxLabelDots);
    } else if (name == "PQ") {
        m_copies = std::clamp(at(0, 1), 1, MaxCopies);
    } else if (name == "LH") {
        m_homeX = at(0, 0);
        m_homeY = at(1, 0);
    } else if (name == "FO" || name == "FT") {
        // The home position is added here, so a later ^LH affects only fields placed after it.
        m_fieldX = m_homeX + at(0, 0);
        m_fieldY = m_homeY + at(1, 0);
    } else if (name == "BY") {
        m_moduleWidth = std::clamp(at(0, m_moduleWidth), 1, 10);
        m_barHeight = std::clamp(at(2, m_barHeight), 1, MaxLabelDots);
    } else if (name == "BC") {
        // Only remembered here; the data usually comes later with ^FD, and endField() encodes it.
        m_fieldKind = FieldKind::Code128;
        m_fieldHeight = std::clamp(at(1, m_barHeight), 1, MaxLabelDots);
    } else if (name == "BQ") {
        m_fieldKind = FieldKind::Qr;
        m_magnification = std::clamp(at(2, 2), 1, 10);
    } else if (name == "FD" || name == "FV") {
        // Takes the raw parameters and not p, so commas in the data survive.
        m_fieldData = parameters;
        m_hasFieldData = true;
    } else if (name == "FH") {
        // Applied in endField(), so ^FH works before or after ^FD within the field.
        m_hexEscapes = true;
        m_hexIndicator = parameters.empty() ? '_' : parameters[0];
    } else if (name == "FS") {
        endField();
    } else if (name == "GF") {
        graphicField(parameters);
    } else if (name == "XG") {
        recallGraphic(parameters);
    } else if (name == "ID") {
        const std::string object(parse::trim(parse::split(parameters, 2).front()));
        std::erase_if(m_stored, [&](const auto& stored) { return stored.first == object; });
        // Lets endLabel() recognise a format that does nothing but delete.
        m_deletes = true;
    } else if (name == "GB") {
        const int thickness = std::clamp(at(2, 1), 1, MaxLabelDots);
        Box box { m_fieldX, m_fieldY, std::clamp(at(0, thickness), thickness, MaxLabelDots),
            std::clamp(at(1, thickness), thickness, MaxLabelDots), thickness };
        m_boxes.push_back(box);
        keep(sizeof(Box));
    } else if (name == "FR") {
        // reverse printing of the field: not drawn
    } else if (name.size() == 2 && name[0] == 'B') {
        // ^BC, ^BQ and ^BY were handled above. The event has no content; the field's data follows
        // as text at ^FS, unless an earlier ^BC or ^BQ set the field's kind.
        m_out.push_back(BarcodeEvent { "^" + name, {}, m_fieldX, m_fieldY, 0, 0, false });
    } else if (!isSetting(name)) {
        m_out.push_back(UnknownEvent { "^" + name });
    }
}

// Resets what belongs to one label. m_width, m_length and m_stored are left alone, so they carry
// over to the labels that follow. A second ^XA without ^XZ drops what the open label had
// collected.
void ZplDecoder::startLabel()
{
    if (m_inLabel)
        m_out.push_back(UnknownEvent { "^XA inside a label" });
    m_inLabel = true;
    m_anyField = false;
    m_deletes = false;
    m_strayReported = false;
    m_copies = 1;
    m_homeX = m_homeY = m_fieldX = m_fieldY = 0;
    m_moduleWidth = 2;
    m_barHeight = 10;
    m_fieldKind = FieldKind::Text;
    m_fieldData.clear();
    m_hasFieldData = m_hexEscapes = false;
    m_graphics.clear();
    m_symbols.clear();
    m_boxes.clear();
    m_kept = 0;
}

void ZplDecoder::endLabel()
{
    if (!m_inLabel) {
        m_out.push_back(UnknownEvent { "^XZ without ^XA" });
        return;
    }
    m_inLabel = false;
    // A format that only deletes a stored graphic (as drivers send after each label) prints
    // nothing.
    if (m_deletes && !m_anyField && m_graphics.empty() && m_symbols.empty() && m_boxes.empty())
        return;
    long long extent = m_length;
    if (extent <= 0) { // as long as what is on it
        // 800 bytes at 8 a row are 100 rows, so a graphic at y 100 needs a length of 200. The
        // division relies on rowBytes being positive, which graphicField() and storeGraphic()
        // check before they build a graphic.
        for (const Graphic& g : m_graphics)
            extent = std::max<long long>(
                extent, g.y + static_cast<long long>(g.bytes.size() / g.rowBytes));
        // QR symbols carry height 0 and are measured by their modules: 25 rows at scale 4 take 100
        // dots.
        for (const Symbol& s : m_symbols)
            extent = std::max<long long>(extent,
                s.y + static_cast<long long>(s.height > 0 ? s.height : s.modules.size() * s.scale));
        for (const Box& b : m_boxes)
            extent = std::max<long long>(extent, static_cast<long long>(b.y) + b.h);
    }
    const int length = static_cast<int>(std::clamp<long long>(extent, 1, MaxLabelDots));
    const int width = std::clamp(m_width > 0 ? m_width : m_options.dots, 1, MaxLabelDots);
    Canvas canvas(width, length);
    // Contents are drawn by kind, not in stream order. The four bars lie inside the box's outer
    // size and coincide when it is no higher or wider than its thickness.
    for (const Box& b : m_boxes) {
        canvas.fill(b.x, b.y, b.w, b.thickness);
        canvas.fill(b.x, b.y + b.h - b.thickness, b.w, b.thickness);
        canvas.fill(b.x, b.y, b.thickness, b.h);
        canvas.fill(b.x + b.w - b.thickness, b.y, b.thickness, b.h);
    }
    for (const Graphic& g : m_graphics) {
        const std::size_t rows = g.bytes.size() / g.rowBytes;
        // Rows below the label's end are skipped.
        for (std::size_t row = 0; row < rows && g.y + static_cast<long long>(row) < length; ++row)
            for (int column = 0; column < g.rowBytes; ++column)
                canvas.putByte(g.x + column * 8, g.y + static_cast<int>(row),
                    g.bytes[row * g.rowBytes + column]);
    }
    for (const Symbol& s : m_symbols)
        canvas.putModules(s.x, s.y, s.modules, s.scale, s.height);
    m_out.push_back(PageEvent { canvas.image(), m_copies });
    m_graphics.clear();
    m_symbols.clear();
    m_boxes.clear();
    m_kept = 0;
}

void ZplDecoder::endField()
{
    // Set even when the field's data is empty or its barcode cannot be drawn, so such a label is
    // not taken for a mere deletion.
    m_anyField = m_anyField || m_hasFieldData;
    std::string data = m_hexEscapes ? hexEscapes(m_fieldData, m_hexIndicator) : m_fieldData;
    if (m_fieldKind == FieldKind::Code128 && m_hasFieldData) {
        BarcodeEvent event { "128", code128Content(data), m_fieldX, m_fieldY, m_moduleWidth,
            m_fieldHeight, false };
        Modules modules = code128Modules(event.content);
        // The barcode is reported below in either case; drawn stays false when it could not be
        // encoded or would exceed the label's bound.
        if (!modules.empty() && m_kept + modules.front().size() <= MaxLabelBytes) {
            keep(modules.front().size());
            m_symbols.push_back(
                { event.x, event.y, event.module, event.height, std::move(modules) });
            event.drawn = true;
        }
        m_out.push_back(std::move(event));
    } else if (m_fieldKind == FieldKind::Qr && m_hasFieldData) {
        // "QA,content": error correction level, input mode, then the data.
        char level = 'Q';
        // "LA,12345" gives level L and content 12345. Without a comma in third place, the data is
        // all content and the level stays Q.
        if (data.size() >= 3 && data[2] == ',') {
            level = static_cast<char>(std::toupper(static_cast<unsigned char>(data[0])));
            data.erase(0, 3);
        }
        BarcodeEvent event { "QR", data, m_fieldX, m_fieldY, m_magnification, 0, false };
        Modules modules = qrModules(data, level);
        // A QR code is square, so its row count squared is its number of modules; each is counted
        // as one byte.
        const std::size_t size = modules.size() * modules.size();
        if (!modules.empty() && m_kept + size <= MaxLabelBytes) {
            keep(size);
            m_symbols.push_back({ event.x, event.y, event.module, 0, std::move(modules) });
            event.drawn = true;
        }
        m_out.push_back(std::move(event));
    } else if (m_hasFieldData && !data.empty()) {
        m_out.push_back(TextEvent { std::move(data) });
    }
    // The next field starts as plain text again, while the ^BY settings and the position stay in
    // force.
    m_fieldKind = FieldKind::Text;
    m_fieldData.clear();
    m_hasFieldData = m_hexEscapes = false;
}

// ^GFa,b,c,d,data: a the format (A: hex), c the graphic's bytes, d its bytes a row.
void ZplDecoder::graphicField(std::string_view parameters)
{
    // The limit of 5 leaves commas in the last part uncut, where they are part of the compressed
    // data and mean a white rest of the row.
    const std::vector<std::string_view> p = parse::split(parameters, 5);
    if (p.size() < 5 || parse::upper(parse::trim(p[0])) != "A") {
        m_out.push_back(UnknownEvent { "^GF other than hex (A) not read" });
        return;
    }
    const int rowBytes = parse::integer(p[3], 0);
    const double total = parse::number(p[2], 0);
    if (rowBytes <= 0 || rowBytes > MaxLabelDots / 8 || total <= 0) {
        m_out.push_back(UnknownEvent { "^GF with a size out of bounds" });
        return;
    }
    // Rounds up, so a last partial row is kept: 100 bytes at 8 a row give 13 rows. Computing in
    // double lets the limit apply before the conversion to int.
    const int rows
        = static_cast<int>(std::min<double>((total + rowBytes - 1) / rowBytes, MaxLabelDots));
    const std::size_t bytes = static_cast<std::size_t>(rows) * rowBytes;
    // Checked before graphicRows() allocates the rows.
    if (m_kept + bytes > MaxLabelBytes) {
        m_out.push_back(UnknownEvent { "^GF beyond what a label holds" });
        return;
    }
    keep(bytes);
    m_graphics.push_back({ m_fieldX, m_fieldY, rowBytes, graphicRows(p[4], rowBytes, rows) });
}

// ~DGd:o.x,t,w,data: t the graphic's bytes, w its bytes a row, data hex as ^GF's.
void ZplDecoder::storeGraphic(std::string_view parameters)
{
    // The limit of 4 keeps the commas of the compressed data together in p[3].
    const std::vector<std::string_view> p = parse::split(parameters, 4);
    const int rowBytes = p.size() == 4 ? parse::integer(p[2], 0) : 0;
    const double total = p.size() == 4 ? parse::number(p[1], 0) : 0;
    if (rowBytes <= 0 || rowBytes > MaxLabelDots / 8 || total <= 0) {
        m_out.push_back(UnknownEvent { "~DG with a size out of bounds" });
        return;
    }
    const int rows = static_cast<int>(std::min<double>((total + rowBytes - 1) / rowBytes, MaxLabelDots));
    if (static_cast<std::size_t>(rows) * rowBytes > MaxLabelBytes) {
        m_out.push_back(UnknownEvent { "~DG beyond what a label holds" });
        return;
    }
    const std::string object(parse::trim(p[0]));
    // Removing the old graphic of that name first means that replacing one does not push out
    // another, and that it becomes the newest.
    std::erase_if(m_stored, [&](const auto& stored) { return stored.first == object; });
    // At most eight graphics are kept; the front of the vector is the one stored longest ago.
    if (m_stored.size() >= 8)
        m_stored.erase(m_stored.begin());
    m_stored.emplace_back(object, Graphic { 0, 0, rowBytes, graphicRows(p[3], rowBytes, rows) });
}

// ^XGd:o.x,mx,my: the stored graphic at the field's origin (magnified graphics are not drawn).
void ZplDecoder::recallGraphic(std::string_view parameters)
{
    const std::vector<std::string_view> p = parse::split(parameters, 3);
    const std::string object(parse::trim(p.front()));
    // The name must match exactly, including case, as it does for ^ID.
    const auto stored = std::find_if(m_stored.begin(), m_stored.end(), [&](const auto& s) { return s.first == object; });
    if (stored == m_stored.end()) {
        m_out.push_back(UnknownEvent { "^XG of a graphic not stored: " + object });
        return;
    }
    if ((p.size() > 1 && parse::integer(p[1], 1) != 1) || (p.size() > 2 && parse::integer(p[2], 1) != 1))
        m_out.push_back(UnknownEvent { "^XG magnified, drawn at 1:1" });
    // Each recall adds its own copy to the label, so its bytes count again every time.
    if (m_kept + stored->second.bytes.size() > MaxLabelBytes) {
        m_out.push_back(UnknownEvent { "^XG beyond what a label holds" });
        return;
    }
    keep(stored->second.bytes.size());
    // The stored graphic keeps its position of 0,0; only the copy is placed, so it can be recalled
    // again elsewhere.
    Graphic graphic = stored->second;
    graphic.x = m_fieldX;
    graphic.y = m_fieldY;
    m_graphics.push_back(std::move(graphic));
}

// Only adds to the count. Callers holding graphics or symbols compare with MaxLabelBytes first,
// and the count returns to 0 with ^XA, a finished ^XZ and finish().
void ZplDecoder::keep(std::size_t bytes)
{
    m_kept += bytes;
}

} // namespace tarnvel::printersim
