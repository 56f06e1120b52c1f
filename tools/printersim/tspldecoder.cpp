/*
 * Reads the stream byte by byte: each byte goes to running bitmap data first, then to a pending
 * escape, and otherwise to the current line. A complete line is carried out at its LF, drawing on
 * the one canvas the commands share or adding events that feed() and finish() hand over. Bitmap
 * data is raw and may contain LF, so its header is taken out of the line as soon as the fifth
 * comma arrives. The parsing state lives in members, so a command may be split over several feed()
 * calls.
 */
#include "tools/printersim/tspldecoder.h"

#include "tools/printersim/parsing.h"
#include "tools/printersim/symbols.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace tarnvel::printersim {

namespace {

    namespace parse = parsing;

    constexpr std::size_t MaxLine = 64 * 1024;
    constexpr int MaxCopies = 9999;

    // A quoted parameter without its quotes, \["] read as a quote.
    std::string unquote(std::string_view text)
    {
        text = parse::trim(text);
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The escape is four characters long: 5\["] pipe becomes 5" pipe.
            if (text.substr(i, 4) == "\\[\"]") {
                out += '"';
                i += 3;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    // Commands a label printer takes that change nothing on the page as the simulator draws it.
    const std::set<std::string>& settingCommands()
    {
        // Names listed here pass silently; a name that neither this set nor line() knows is
        // reported as an UnknownEvent.
        static const std::set<std::string> names { "GAP", "BLINE", "DIRECTION", "DENSITY", "SPEED",
            "REFERENCE", "OFFSET", "SHIFT", "CODEPAGE", "SET", "HOME", "FEED", "BACKFEED", "BACKUP",
            "FORMFEED", "SOUND", "LIMITFEED", "EOP", "KILL", "INITIALPRINTER", "EOJ", "DELAY",
            "SELFTEST", "COUNTRY", "CLEAR" };
        return names;
    }

} // namespace

TsplDecoder::TsplDecoder(const DecoderOptions& options)
    : m_options(options)
{
    m_options.dpi = std::clamp(m_options.dpi, 100, 1200);
    // The label size until a SIZE command comes: 800 dots give a label of 800 by 600.
    m_labelWidth = std::clamp(m_options.dots, 8, MaxLabelDots);
    m_labelHeight = std::clamp(m_labelWidth * 3 / 4, 8, MaxLabelDots);
}

std::vector<Event> TsplDecoder::feed(std::string_view bytes)
{
    for (char c : bytes)
        take(static_cast<std::uint8_t>(c));
    // The exchange empties m_out, so an event is handed over once.
    return std::exchange(m_out, {});
}

std::vector<Event> TsplDecoder::finish()
{
    // Inside bitmap data there is no pending line to run, only data that did not arrive; otherwise
    // the unfinished line is run unless it was already given up as overlong.
    if (m_bitmapLeft)
        m_out.push_back(UnknownEvent { "the stream ended inside BITMAP data" });
    else if (!parse::trim(m_line).empty() && !m_overlong)
        line(m_line); // a last command without its line end
    m_bitmapLeft = 0;
    m_line.clear();
    m_escape = 0;
    return std::exchange(m_out, {});
}

void TsplDecoder::take(std::uint8_t byte)
{
    // This test must come first: bitmap data may hold 0x1B or LF bytes, which have to be counted
    // as data and not acted on.
    if (m_bitmapLeft)
        return bitmapByte(byte);
    if (m_escape)
        return escape(byte);
    // An escape sequence never enters m_line, so a status request in the middle of a command
    // leaves that command intact.
    if (byte == 0x1B) {
        m_escape = 1;
        return;
    }
    if (byte == '\n') {
        if (!m_overlong)
            line(m_line);
        m_line.clear();
        m_overlong = m_bitmapLine = false;
        m_commas = 0;
        return;
    }
    if (byte == '\r' || m_overlong)
        return;
    // Reported once per line, because m_overlong makes the test above drop the bytes that follow
    // until LF.
    if (m_line.size() >= MaxLine) {
        m_overlong = true;
        m_out.push_back(UnknownEvent { "a command line longer than 64 KiB" });
        return;
    }
    m_line.push_back(static_cast<char>(byte));
    // The name is compared once, when the seventh character arrives, so commas are counted only on
    // a BITMAP line.
    if (m_line.size() == 7)
        m_bitmapLine = parse::upper(m_line) == "BITMAP ";
    if (m_bitmapLine && byte == ',' && ++m_commas == 5)
        startBitmap();
}

// <ESC>!x: the real-time commands; ? asks the status byte.
void TsplDecoder::escape(std::uint8_t byte)
{
    if (m_escape == 1) {
        if (byte == '!') {
            m_escape = 2;
            return;
        }
        // The state is cleared before the byte goes back to take(), so it is read as ordinary
        // input, or as the start of a new escape if it is another ESC.
        m_escape = 0;
        m_out.push_back(UnknownEvent { "ESC not followed by !" });
        return take(byte);
    }
    m_escape = 0;
    if (byte == '?')
        m_out.push_back(StatusRequestEvent { StatusQuery::TsplStatus });
    else if (!std::strchr("RCDOPSQF.", byte) || byte == 0)
        m_out.push_back(UnknownEvent { std::string("ESC ! ") + static_cast<char>(byte) });
}

// Creates the canvas on first use and again when the label size has changed. Drawing commands go
// through here; bitmapByte() uses m_canvas directly and relies on startBitmap() having called
// this.
Canvas& TsplDecoder::canvas()
{
    if (m_canvas.isNull() || m_canvas.width() != m_labelWidth || m_canvas.height() != m_labelHeight)
        m_canvas = Canvas(m_labelWidth, m_labelHeight);
    return m_canvas;
}

// A length in dots: "40 mm", "1.5" (inches where the command counts in inches), "320 dot".
int TsplDecoder::dots(std::string_view value, bool inchesByDefault) const
{
    // At 203 dpi "40 mm" is 40 * 203 / 25.4 = 319.7, rounded to 320. The result is at least 1 and
    // at most MaxLabelDots, so zero, negative or unreadable lengths still give a usable size.
    const std::string text = parse::upper(parse::trim(value));
    const double amount = parse::number(text);
    double result = amount;
    if (text.find("MM") != std::string::npos)
        result = amount * m_options.dpi / 25.4;
    else if (text.find("DOT") == std::string::npos && inchesByDefault)
        result = amount * m_options.dpi;
    return static_cast<int>(std::lround(std::clamp(result, 1.0, double(MaxLabelDots))));
}

void TsplDecoder::line(std::string_view text)
{
    text = parse::trim(text);
    if (text.empty())
        return;
    const std::size_t space = text.find_first_of(" \t");
    const std::string name = parse::upper(text.substr(0, space));
    const std::string_view rest
        = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // split() returns at least one part even for empty text, so p[0] and p.back() exist for a bare
    // command name; at() reads missing parameters as 0.
    const std::vector<std::string_view> p = parse::split(rest);
    const auto at = [&p](std::size_t i) { return i < p.size() ? parse::integer(p[i]) : 0; };

    if (name == "SIZE") {
        m_labelWidth = dots(p[0], true);
        if (p.size() > 1)
            m_labelHeight = dots(p[1], true);
        // Dropping the canvas makes the next drawing command start a new one, even if the size is
        // unchanged.
        m_canvas = Canvas();
    } else if (name == "CLS") {
        canvas().clear();
    } else if (name == "BAR") {
        canvas().fill(at(0), at(1), at(2), at(3));
    } else if (name == "ERASE") {
        canvas().fill(at(0), at(1), at(2), at(3), false);
    } else if (name == "REVERSE") {
        canvas().invert(at(0), at(1), at(2), at(3));
    } else if (name == "BOX") {
        // The parameters are two corners, not a size. Corners 10,10 and 110,60 with thickness 4
        // give bars at y 10 and 56 and at x 10 and 106, so the frame stays inside the corners.
        const int x = at(0), y = at(1), x2 = at(2), y2 = at(3), t = std::max(at(4), 1);
        Canvas& c = canvas();
        c.fill(x, y, x2 - x, t);
        c.fill(x, y2 - t, x2 - x, t);
        c.fill(x, y, t, y2 - y);
        c.fill(x2 - t, y, t, y2 - y);
    } else if (name == "TEXT" || name == "BLOCK") {
        // The content is the last parameter, however many optional ones come before it.
        m_out.push_back(TextEvent { unquote(p.back()) });
    } else if (name == "BARCODE") {
        barcode(p);
    } else if (name == "QRCODE") {
        qrcode(p);
    } else if (name == "DMATRIX" || name == "PDF417" || name == "AZTEC" || name == "MAXICODE") {
        m_out.push_back(BarcodeEvent { name, unquote(p.back()), at(0), at(1), 0, 0, false });
    } else if (name == "PRINT") {
        print(p);
    } else if (name == "CUT") {
        m_out.push_back(CutEvent { CutKind::Full });
    } else if (name == "BITMAP") {
        // A header that startBitmap() has taken does not get here, since it clears m_line.
        m_out.push_back(UnknownEvent { "BITMAP without its five parameters" });
    } else if (!settingCommands().count(name)) {
        // Cut to 40 characters because stray data without spaces can make a name as long as the
        // whole line.
        m_out.push_back(UnknownEvent { name.substr(0, 40) });
    }
}

// BARCODE x,y,"type",height,human,rotation,narrow,wide,[alignment,]"content"
void TsplDecoder::barcode(const std::vector<std::string_view>& p)
{
    // Eight fixed parameters and the content; the optional alignment only moves the content
    // further back, which is why it is read with p.back().
    if (p.size() < 9) {
        m_out.push_back(UnknownEvent { "BARCODE with too few parameters" });
        return;
    }
    BarcodeEvent event { unquote(p[2]), unquote(p.back()), parse::integer(p[0]),
        parse::integer(p[1]), std::clamp(parse::integer(p[6]), 0, 64),
        std::clamp(parse::integer(p[3]), 0, MaxLabelDots), false };
    const std::string type = parse::upper(event.symbology);
    // Other types, rotated codes and a zero module width are still reported, with drawn left
    // false.
    if ((type == "128" || type == "128M") && parse::integer(p[5]) == 0 && event.module > 0) {
        const Modules modules = code128Modules(event.content);
        if (!modules.empty()) {
            // A height of 0 is drawn one dot high, while the event keeps the 0.
            canvas().putModules(event.x, event.y, modules, event.module, std::max(event.height, 1));
            event.drawn = true;
        }
    }
    m_out.push_back(std::move(event));
}

// QRCODE x,y,ECC,cellwidth,mode,rotation,[model,mask,]"content"
void TsplDecoder::qrcode(const std::vector<std::string_view>& p)
{
    // Six fixed parameters and the content; model and mask may stand between them.
    if (p.size() < 7) {
        m_out.push_back(UnknownEvent { "QRCODE with too few parameters" });
        return;
    }
    BarcodeEvent event { "QR", unquote(p.back()), parse::integer(p[0]), parse::integer(p[1]),
        std::clamp(parse::integer(p[3]), 0, 64), 0, false };
    const std::string level = parse::upper(parse::trim(p[2]));
    if (parse::integer(p[5]) == 0 && event.module > 0) {
        const Modules modules = qrModules(event.content, level.empty() ? 'M' : level[0]);
        if (!modules.empty()) {
            canvas().putModules(event.x, event.y, modules, event.module);
            event.drawn = true;
        }
    }
    m_out.push_back(std::move(event));
}

// PRINT m[,n]: m sets of the label, n copies of each.
void TsplDecoder::print(const std::vector<std::string_view>& p)
{
    // A missing or unreadable count means 1, but an explicit 0 prints nothing. PRINT 2,3 gives one
    // page event with 6 copies.
    const int sets = std::clamp(parse::integer(p[0], 1), 0, MaxCopies);
    const int copies = p.size() > 1 ? std::clamp(parse::integer(p[1], 1), 1, MaxCopies) : 1;
    if (sets == 0)
        return;
    // The deep copy separates the page from the canvas, which keeps its drawing after PRINT and
    // may be changed by later commands.
    m_out.push_back(PageEvent { canvas().image().copy(), std::min(sets * copies, MaxCopies) });
}

// BITMAP x,y,width,height,mode,data: the header is read once its fifth comma came; the data
// (width * height bytes, 0 bits black) follows on the same line.
void TsplDecoder::startBitmap()
{
    const std::vector<std::string_view> p = parse::split(std::string_view(m_line).substr(7));
    m_line.clear();
    m_bitmapLine = false;
    m_commas = 0;
    const int rowBytes = p.size() >= 5 ? parse::integer(p[2], -1) : -1;
    const int rows = p.size() >= 5 ? parse::integer(p[3], -1) : -1;
    if (rowBytes <= 0 || rows <= 0) {
        m_out.push_back(UnknownEvent { "BITMAP with no size" });
        m_overlong = true; // its data cannot be told from commands: skipped to the line's end
        return;
    }
    m_bitmapX = parse::integer(p[0]);
    m_bitmapY = parse::integer(p[1]);
    m_bitmapRowBytes = rowBytes;
    m_bitmapIndex = 0;
    // Multiplied in 64 bits, since each factor may be as large as 1e7.
    m_bitmapLeft = static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(rows);
    // Makes sure m_canvas exists at the label's size before bitmapByte() writes to it.
    canvas();
}

void TsplDecoder::bitmapByte(std::uint8_t byte)
{
    // The position follows from the running index: with 10 bytes a row, index 25 is row 2, column
    // 5, so 40 dots to the right of m_bitmapX.
    const auto row = static_cast<long long>(m_bitmapIndex / m_bitmapRowBytes);
    const auto column = static_cast<long long>(m_bitmapIndex % m_bitmapRowBytes);
    // The bound keeps the int arithmetic small; bytes beyond it are not drawn but still counted
    // below, so the command after the data is found.
    if (row < MaxLabelDots && column * 8 < MaxLabelDots)
        m_canvas.putByte(m_bitmapX + static_cast<int>(column) * 8,
            m_bitmapY + static_cast<int>(row), byte, false);
    ++m_bitmapIndex;
    --m_bitmapLeft;
}

} // namespace tarnvel::printersim
