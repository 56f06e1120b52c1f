/*
 * Turns an ESC/POS byte stream into events one byte at a time, so that a command cut between two
 * chunks simply goes on with the next one. take() gives a byte first to whatever data is still
 * owed (skipped, raster, bit image or collected bytes) and otherwise treats it as text or as part
 * of a command in m_command. The command handlers run again after each added byte and return early
 * until they have enough. Printed rows gather in m_page, which endPage() turns into a page event
 * at a cut, at the row limit or at the end of the stream.
 */
#include "tools/printersim/escposdecoder.h"

#include "tools/printersim/canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tarnvel::printersim {

namespace {

    constexpr std::uint8_t LF = 0x0A, CR = 0x0D, HT = 0x09, ESC = 0x1B, GS = 0x1D, DLE = 0x10,
                           FS = 0x1C, EOT = 0x04, ENQ = 0x05, DC4 = 0x14;
    constexpr std::size_t MaxLine = 4096; // a text line longer than this is printed as it stands
    // Limits the NUL-terminated barcode form; the counted form has a one-byte length and cannot
    // exceed it.
    constexpr std::size_t MaxBarcodeData = 255;
    constexpr int DefaultLineSpacing = 30;

    std::string hexByte(std::uint8_t b)
    {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", b);
        return text;
    }

    // Gives a readable form of at most the first four bytes, for messages: 1D 56 09 becomes "GS V
    // 0x09". The command must not be empty.
    std::string commandName(const std::string& command)
    {
        static const char* const prefixes[] = { "", "ESC", "GS", "DLE", "FS" };
        const auto first = static_cast<std::uint8_t>(command[0]);
        const int prefix = first == ESC ? 1
            : first == GS               ? 2
            : first == DLE              ? 3
            : first == FS               ? 4
                                        : 0;
        std::string name = prefixes[prefix];
        for (std::size_t i = prefix ? 1 : 0; i < command.size() && i < 4; ++i) {
            const auto c = static_cast<std::uint8_t>(command[i]);
            name += ' ';
            name += c > 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : hexByte(c);
        }
        return name;
    }

    // Commands of ESC and GS whose parameters are a fixed number of bytes: how many; -1 for
    // the others.
    int parameters(std::uint8_t code, const char* const (&byCount)[9])
    {
        // The index in byCount is the number of parameter bytes. strchr() also finds a string's
        // closing NUL, so without the test for 0 a zero code would match the first entry.
        for (int count = 0; count < 9; ++count)
            if (code != 0 && std::strchr(byCount[count], code))
                return count;
        return -1;
    }

    int escParameters(std::uint8_t code)
    {
        static const char* const byCount[9]
            = { "@2<imLS", " !-3EGJMRVadertU{=T%?", "$\\c", "p", "", "", "", "", "W" };
        return parameters(code, byCount);
    }

    int gsParameters(std::uint8_t code)
    {
        static const char* const byCount[9]
            = { "", "!BHIabfhrw/EjT", "LW$\\P", "", "", "", "", "", "" };
        return parameters(code, byCount);
    }

    std::string barcodeType(std::uint8_t m)
    {
        static const char* const names[]
            = { "UPC-A", "UPC-E", "EAN13", "EAN8", "CODE39", "ITF", "CODABAR", "CODE93", "128" };
        // Two numberings share one table: m = 4 and m = 69 both give index 4, CODE39. Values from
        // 7 to 64 and above 73 are reported by number.
        const int index = m <= 6 ? m : m >= 65 && m <= 73 ? m - 65 : -1;
        return index < 0 ? "GS k " + std::to_string(m) : names[index];
    }

} // namespace

EscPosDecoder::EscPosDecoder(const DecoderOptions& options)
    : m_options(options)
{
    // The width is bounded first because the row size and the row limit derive from it. At 8192
    // dots a row takes 1024 bytes, so a limit of 40000 rows drops to 32768.
    m_options.dots = std::clamp(m_options.dots, 8, MaxLabelDots);
    m_widthBytes = (m_options.dots + 7) / 8;
    // A page in the making stays within 32 MiB whatever the width.
    m_options.maxPageRows = std::clamp(m_options.maxPageRows, 1, (32 << 20) / m_widthBytes);
}

std::vector<Event> EscPosDecoder::feed(std::string_view bytes)
{
    for (char c : bytes)
        take(static_cast<std::uint8_t>(c));
    // Hands over the events and leaves m_out empty, so that none is returned twice.
    return std::exchange(m_out, {});
}

std::vector<Event> EscPosDecoder::finish()
{
    // Checked before the state is reset below, since these fields are the only trace of an
    // unfinished command.
    if (!m_command.empty() || m_rasterLeft || m_skip || m_collecting != Collecting::None)
        unknown("the stream ended inside a command");
    m_command.clear();
    m_rasterLeft = m_skip = 0;
    m_collecting = Collecting::None;
    if (!m_text.empty())
        m_out.push_back(TextEvent { std::exchange(m_text, {}) });
    endPage();
    return std::exchange(m_out, {});
}

void EscPosDecoder::take(std::uint8_t byte)
{
    // Data still owed is taken before anything else, because it may hold any byte value: an ESC or
    // LF inside a raster must not start a command or feed a line.
    if (m_skip) {
        --m_skip;
        return;
    }
    if (m_rasterLeft) {
        rasterByte(byte);
        return;
    }
    // Bit image bytes are drawn as they come and not stored, though they share m_collectLeft with
    // the collected commands.
    if (m_collecting == Collecting::BitImage)
        return bitImageByte(byte);
    if (m_collecting != Collecting::None) {
        if (m_untilNul) {
            if (byte == 0)
                return collected();
            m_collected.push_back(static_cast<char>(byte));
            // After 256 bytes without a NUL the barcode is given up and the bytes that follow are
            // read as ordinary input, so a missing NUL cannot swallow the rest of the stream.
            if (m_collected.size() > MaxBarcodeData) {
                m_collecting = Collecting::None;
                unknown("barcode data without its end");
            }
            return;
        }
        m_collected.push_back(static_cast<char>(byte));
        // Collecting by count must begin with at least one byte owed; a count of 0 would step past
        // this test and not end.
        if (--m_collectLeft == 0)
            collected();
        return;
    }
    if (m_command.empty()) {
        switch (byte) {
        case LF:
            return printLine();
        // A line is ended by LF alone, so CR LF feeds the paper once.
        case CR:
        case 0x00:
            return;
        case HT:
            return textByte(' ');
        case ESC:
        case GS:
        case DLE:
        case FS:
            m_command.push_back(static_cast<char>(byte));
            return;
        default:
            // Bytes from 0x80 up are kept as they are, without applying a code page.
            if (byte >= 0x20)
                return textByte(byte);
            return unknown(hexByte(byte));
        }
    }
    // The handlers are first called with two bytes gathered, which is why they may read
    // m_command[1] without a size check.
    m_command.push_back(static_cast<char>(byte));
    command();
}

void EscPosDecoder::command()
{
    switch (static_cast<std::uint8_t>(m_command[0])) {
    case ESC:
        return escCommand();
    case GS:
        return gsCommand();
    case DLE:
        return dleCommand();
    // Only ESC, GS, DLE and FS start a command in take(), so this case is FS.
    default:
        return fsCommand();
    }
}

void EscPosDecoder::unknown(std::string what)
{
    m_out.push_back(UnknownEvent { std::move(what) });
}

void EscPosDecoder::escCommand()
{
    const auto code = static_cast<std::uint8_t>(m_command[1]);
    const auto at = [this](std::size_t i) { return static_cast<std::uint8_t>(m_command[i]); };
    if (code == '*') { // bit image: ESC * m nL nH, then n columns of 1 or 3 bytes
        if (m_command.size() < 5)
            return;
        const std::uint8_t m = at(2);
        // The low byte comes first: 44 and 1 mean 44 + 256 = 300 columns.
        const std::uint64_t columns = at(3) + 256u * at(4);
        if (m != 0 && m != 1 && m != 32 && m != 33) {
            // The data of an unknown mode is passed over at three bytes a column, so that it does
            // not come out as text.
            m_skip = columns * (m <= 1 ? 1 : 3);
            unknown("ESC * mode " + std::to_string(m));
            return done();
        }
        m_imageColumnBytes = m <= 1 ? 1 : 3;
        // Modes 0 and 32 have half the horizontal density, so a column is drawn two dots wide.
        m_imageDotWidth = m == 0 || m == 32 ? 2 : 1;
        m_imageColumn = 0;
        m_imageByte = 0;
        // The line buffer takes the height of its tallest image. Its row length is fixed, so
        // growing from 8 to 24 rows keeps what an earlier image on the same line drew.
        m_lineRows = std::max(m_lineRows, m_imageColumnBytes * 8);
        m_line.resize(static_cast<std::size_t>(m_lineRows) * static_cast<std::size_t>(m_widthBytes), 0);
        m_collectLeft = static_cast<std::size_t>(columns) * static_cast<std::size_t>(m_imageColumnBytes);
        done();
        // An image of no columns owes no data and must not enter the collecting state.
        if (m_collectLeft)
            m_collecting = Collecting::BitImage;
        return;
    }
    const int count = escParameters(code);
    if (count < 0) {
        unknown(commandName(m_command));
        return done();
    }
    // Counts the two command bytes as well: ESC p has three parameters and waits for five bytes.
    if (m_command.size() < static_cast<std::size_t>(2 + count))
        return;
    switch (code) {
    case '@':
        // Text not yet printed is dropped, while rows already on the page stay.
        m_text.clear();
        m_lineSpacing = DefaultLineSpacing;
        break;
    case '2':
        m_lineSpacing = DefaultLineSpacing;
        break;
    case '3':
        m_lineSpacing = at(2);
        break;
    case 'd':
        // Waiting text is printed first, with its own line feed, and the extra feed follows: ESC d
        // 3 at the default spacing then adds 90 rows.
        if (!m_text.empty())
            printLine();
        feedRows(m_lineSpacing * at(2));
        break;
    case 'J':
        if (!m_text.empty())
            printLine();
        feedRows(at(2));
        break;
    case 'p':
        // Pulse times count in steps of 2 ms, so 25 and 250 give 50 and 500. Taking the lowest bit
        // of the first parameter lets 0 and '0' mean the same, as do 1 and '1'.
        m_out.push_back(DrawerKickEvent { at(2) & 1, at(3) * 2, at(4) * 2 });
        break;
    case 'i':
        cut(CutKind::Full);
        break;
    case 'm':
        cut(CutKind::Partial);
        break;
    default:
        break; // character and layout settings: no effect on raster pages
    }
    done();
}

void EscPosDecoder::gsCommand()
{
    const auto code = static_cast<std::uint8_t>(m_command[1]);
    const auto at = [this](std::size_t i) { return static_cast<std::uint8_t>(m_command[i]); };
    const std::size_t size = m_command.size();
    switch (code) {
    case 'v': // GS v 0 m xL xH yL yH data
        // Tested as soon as the third byte is there, so that a different command does not wait for
        // a raster header.
        if (size >= 3 && at(2) != '0') {
            unknown(commandName(m_command));
            return done();
        }
        if (size < 8)
            return;
        m_rasterRowBytes = at(4) + 256 * at(5);
        // Computed in 64 bits, since 65535 bytes by 65535 rows does not fit an int. A zero width
        // or height owes no data, and the next byte is read as ordinary input.
        m_rasterLeft = static_cast<std::uint64_t>(m_rasterRowBytes) * (at(6) + 256u * at(7));
        m_rasterColumn = 0;
        if (at(3) != 0 && at(3) != '0')
            unknown("GS v 0 mode " + std::to_string(at(3)) + " drawn at normal size");
        // The raster is still drawn; rasterByte() drops what lies to the right of the paper.
        if (m_rasterRowBytes > m_widthBytes)
            unknown("GS v 0 of " + std::to_string(m_rasterRowBytes)
                + " bytes a row, wider than the paper");
        return done();
    case 'V': {
        if (size < 3)
            return;
        const std::uint8_t m = at(2);
        if (m == 0 || m == '0' || m == 1 || m == '1') {
            cut(m == 0 || m == '0' ? CutKind::Full : CutKind::Partial);
            return done();
        }
        // These modes carry a fourth byte, the number of dot rows to feed before the cut.
        if (m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104) {
            if (size < 4)
                return;
            feedRows(at(3));
            cut(m == 65 || m == 97 || m == 103 ? CutKind::Full : CutKind::Partial);
            return done();
        }
        unknown(commandName(m_command));
        return done();
    }
    case '(': // GS ( fn pL pH data
        if (size < 5)
            return;
        // The function code and length are copied out before done() ends the command, because
        // collected() needs the code once the data is complete.
        m_collectCode = at(2);
        m_collectLeft = at(3) + 256u * at(4);
        m_collected.clear();
        m_untilNul = false;
        done();
        if (m_collectLeft == 0)
            return;
        m_collecting = Collecting::GsParen;
        return;
    case 'k': // GS k m d1..dk NUL, or GS k m n d1..dn
        if (size < 3)
            return;
        m_collectCode = at(2);
        m_collected.clear();
        // Types 0 to 6 end their data with a NUL; higher types give a length byte first, and their
        // data may itself contain NULs.
        if (m_collectCode <= 6) {
            m_untilNul = true;
            m_collecting = Collecting::Barcode;
            return done();
        }
        if (size < 4)
            return;
        m_untilNul = false;
        m_collectLeft = at(3);
        done();
        if (m_collectLeft == 0)
            return collected();
        m_collecting = Collecting::Barcode;
        return;
    case '*': // define a downloaded bit image: GS * x y, then x * y * 8 bytes
        if (size < 4)
            return;
        // A pattern of 2 by 3 units owes 2 * 3 * 8 = 48 bytes, which are passed over without being
        // kept.
        m_skip = static_cast<std::uint64_t>(at(2)) * at(3) * 8;
        return done();
    default:
        break;
    }
    // The remaining known GS commands draw nothing here, but their parameters must still be
    // consumed or they would be printed as text.
    const int count = gsParameters(code);
    if (count < 0) {
        unknown(commandName(m_command));
        return done();
    }
    if (size < static_cast<std::size_t>(2 + count))
        return;
    done();
}

void EscPosDecoder::dleCommand()
{
    const auto code = static_cast<std::uint8_t>(m_command[1]);
    const auto at = [this](std::size_t i) { return static_cast<std::uint8_t>(m_command[i]); };
    const std::size_t size = m_command.size();
    if (code == EOT) {
        if (size < 3)
            return;
        const std::uint8_t n = at(2);
        if (n >= 1 && n <= 4) {
            static const StatusQuery queries[] = { StatusQuery::PrinterStatus,
                StatusQuery::OfflineCause, StatusQuery::ErrorCause, StatusQuery::PaperSensor };
            m_out.push_back(StatusRequestEvent { queries[n - 1] });
            return done();
        }
        // This request has one more parameter, which is taken in before the command is reported.
        if (n == 7 && size < 4)
            return;
        unknown(commandName(m_command));
        return done();
    }
    if (code == ENQ) {
        if (size < 3)
            return;
        return done();
    }
    if (code == DC4) { // DLE DC4 fn ...: fn 1 is the real-time drawer pulse DLE DC4 1 m t
        if (size < 3)
            return;
        const std::uint8_t fn = at(2);
        // Lengths include DLE, DC4 and fn itself, so the drawer pulse with its m and t is five
        // bytes long.
        const std::size_t length = fn == 1 || fn == 2 ? 5 : fn == 7 ? 4 : fn == 8 ? 10 : 3;
        if (size < length)
            return;
        // Here t counts in steps of 100 ms and serves for both times: t = 2 gives 200 and 200.
        if (fn == 1)
            m_out.push_back(DrawerKickEvent { at(3) & 1, at(4) * 100, at(4) * 100 });
        return done();
    }
    unknown(commandName(m_command));
    done();
}

void EscPosDecoder::fsCommand()
{
    const auto code = static_cast<std::uint8_t>(m_command[1]);
    static const char* const byCount[9] = { "&.", "!-WC", "Sp", "", "", "", "", "", "" };
    const int count = parameters(code, byCount);
    if (count < 0) {
        unknown(commandName(m_command));
        return done();
    }
    if (m_command.size() < static_cast<std::size_t>(2 + count))
        return;
    // The event records that something is absent from the page; the other FS commands in the table
    // pass silently.
    if (code == 'p')
        unknown("FS p (stored image, not drawn)");
    done();
}

void EscPosDecoder::collected()
{
    // The state is reset before the data is handled, so that the next byte is read as ordinary
    // input whichever branch returns.
    const Collecting what = std::exchange(m_collecting, Collecting::None);
    std::string data = std::exchange(m_collected, {});
    if (what == Collecting::Barcode) {
        m_out.push_back(
            BarcodeEvent { barcodeType(m_collectCode), std::move(data), 0, 0, 0, 0, false });
        return;
    }
    if (m_collectCode == 'H') {
        // Expects two '0' characters and four digits: "000042" yields the process ID "0042".
        const bool processId = data.size() == 6 && data[0] == '0' && data[1] == '0'
            && std::all_of(
                data.begin() + 2, data.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (processId)
            m_out.push_back(ProcessIdEvent { data.substr(2) });
        else
            unknown("GS ( H not a process-ID request");
        return;
    }
    if (m_collectCode == 'L')
        return graphics(data);
    // GS ( k cn fn m data: a QR code's data stored for printing (cn 49, fn 80).
    if (m_collectCode == 'k' && data.size() >= 3 && data[0] == 49 && data[1] == 80)
        m_out.push_back(BarcodeEvent { "QR", data.substr(3), 0, 0, 0, 0, false });
}

void EscPosDecoder::bitImageByte(std::uint8_t byte)
{
    // Byte k of a column holds its rows 8k..8k+7, the top one in the most significant bit.
    for (int bit = 0; bit < 8 && byte; ++bit) {
        if (!(byte & (0x80 >> bit)))
            continue;
        // The third byte of a 24-dot column has m_imageByte = 2, so its bit 3 lands on row 19.
        const int y = m_imageByte * 8 + bit;
        for (int dx = 0; dx < m_imageDotWidth; ++dx) {
            const int x = m_imageColumn * m_imageDotWidth + dx;
            // Dots past the paper's width are dropped, as they would otherwise run into the next
            // row of m_line.
            if (x < m_options.dots)
                m_line[static_cast<std::size_t>(y) * m_widthBytes + static_cast<std::size_t>(x / 8)]
                    |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    // Zero bytes skip the drawing loop but must still be counted here, or the columns after them
    // would shift.
    if (++m_imageByte == m_imageColumnBytes) {
        m_imageByte = 0;
        ++m_imageColumn;
    }
    if (--m_collectLeft == 0)
        m_collecting = Collecting::None;
}

// GS ( L m fn ...: fn 112 stores a raster in the graphics buffer, fn 50 prints it where the
// paper stands (and feeds past it); the other functions change nothing on paper.
void EscPosDecoder::graphics(const std::string& data)
{
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
    // The first data byte is m, so the function number is the second.
    if (data.size() >= 2 && at(1) == 50) {
        const int rowBytes = (m_graphicsWidth + 7) / 8;
        for (int y = 0; y < m_graphicsRows; ++y) {
            newRow();
            // Taken anew for each row, after newRow(): that call may move the storage of m_page or
            // end the page and start counting rows from 0.
            std::uint8_t* row = m_page.data() + static_cast<std::size_t>(m_rows - 1) * m_widthBytes;
            for (int b = 0; b < rowBytes && b < m_widthBytes; ++b) {
                row[b] = m_graphics[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(b)];
                m_inked = m_inked || row[b];
            }
        }
        // Printing empties the buffer, so a second print request without a new raster adds no
        // rows.
        m_graphics.clear();
        m_graphicsWidth = m_graphicsRows = 0;
        return;
    }
    // Ten bytes precede the raster: m, the function, the tone, two scales, the colour, then width
    // and height with the low byte first.
    if (data.size() < 10 || at(1) != 112)
        return;
    if (at(2) != 48 || at(3) != 1 || at(4) != 1) {
        unknown("GS ( L fn 112 other than monochrome at normal size");
        return;
    }
    const int width = at(6) + 256 * at(7);
    const int rows = at(8) + 256 * at(9);
    const std::size_t bytes = static_cast<std::size_t>((width + 7) / 8) * static_cast<std::size_t>(rows);
    // The printing loop indexes m_graphics by width and rows alone, so the sizes must agree: 576
    // dots by 100 rows need 72 * 100 = 7200 bytes after the header.
    if (data.size() - 10 != bytes) {
        unknown("GS ( L fn 112 whose size is not its raster's");
        return;
    }
    if (width > m_options.dots)
        unknown("GS ( L of " + std::to_string(width) + " dots, wider than the paper");
    // Replaces a raster stored earlier. One wider than the paper is kept whole and clipped when
    // printed.
    m_graphics.assign(data.begin() + 10, data.end());
    m_graphicsWidth = width;
    m_graphicsRows = rows;
}

void EscPosDecoder::textByte(std::uint8_t byte)
{
    m_text.push_back(static_cast<char>(byte));
    if (m_text.size() >= MaxLine)
        printLine();
}

void EscPosDecoder::printLine()
{
    if (!m_text.empty()) {
        m_out.push_back(TextEvent { std::exchange(m_text, {}) });
        // Text leaves no dots in m_page, so it marks the page as used by hand; endPage() would
        // otherwise drop a page holding only text.
        m_inked = true;
    }
    const int first = m_rows;
    feedRows(m_lineSpacing);
    // The line's bit images, on the rows just fed (a line spacing below the image's height
    // leaves its lower rows to be printed over by the next line, as on paper).
    if (m_lineRows > 0) {
        // Limited by the rows really fed, so first + y stays below m_rows and inside m_page. A
        // 24-row image at a line spacing of 16 has its first 16 rows copied.
        const int rows = std::min(m_lineRows, m_rows - first);
        for (int y = 0; y < rows && first >= 0; ++y) {
            std::uint8_t* row = m_page.data() + static_cast<std::size_t>(first + y) * m_widthBytes;
            const std::uint8_t* image = m_line.data() + static_cast<std::size_t>(y) * m_widthBytes;
            for (int b = 0; b < m_widthBytes; ++b) {
                row[b] |= image[b];
                m_inked = m_inked || image[b];
            }
        }
        m_line.clear();
        m_lineRows = 0;
    }
}

void EscPosDecoder::feedRows(int rows)
{
    // Goes row by row so that a long feed meets the page limit in newRow() wherever it falls.
    for (int i = 0; i < rows; ++i)
        newRow();
}

void EscPosDecoder::newRow()
{
    // Tested before the row is added, so a page never exceeds maxPageRows and the new row becomes
    // the first of the next page.
    if (m_rows >= m_options.maxPageRows)
        endPage();
    // m_page holds exactly m_rows * m_widthBytes bytes, and new rows start white. Code that adds
    // rows has to change both together.
    m_page.resize(m_page.size() + static_cast<std::size_t>(m_widthBytes), 0);
    ++m_rows;
}

void EscPosDecoder::rasterByte(std::uint8_t byte)
{
    // A row is added when its first byte arrives, so a header announcing a huge raster takes no
    // memory until the data comes.
    if (m_rasterColumn == 0)
        newRow();
    // Bytes past the paper's edge are dropped but still counted below, which keeps the following
    // rows aligned. A zero byte needs no write, as the row starts white.
    if (m_rasterColumn < m_widthBytes && byte) {
        m_page[static_cast<std::size_t>(m_rows - 1) * m_widthBytes + m_rasterColumn] = byte;
        m_inked = true;
    }
    if (++m_rasterColumn == m_rasterRowBytes)
        m_rasterColumn = 0;
    --m_rasterLeft;
}

void EscPosDecoder::cut(CutKind kind)
{
    // Waiting text belongs above the cut, so it is printed before the page is closed. The page
    // event thus comes before the cut event.
    if (!m_text.empty())
        printLine();
    endPage();
    m_out.push_back(CutEvent { kind });
}

void EscPosDecoder::endPage()
{
    // Paper that was only fed gives no page event, so a cut on a blank page reports the cut alone.
    if (m_inked && m_rows > 0) {
        QImage image = whitePage(m_options.dots, m_rows);
        // Copied row by row because QImage pads its lines to four bytes: at 600 dots a row here
        // takes 75 bytes, but a line of the image takes 76.
        const int bytes = std::min<int>(m_widthBytes, static_cast<int>(image.bytesPerLine()));
        for (int row = 0; row < m_rows; ++row)
            std::memcpy(image.scanLine(row),
                m_page.data() + static_cast<std::size_t>(row) * m_widthBytes,
                static_cast<std::size_t>(bytes));
        // Dots past the paper's width in the last byte stay white.
        if (m_options.dots % 8)
            for (int row = 0; row < m_rows; ++row)
                image.scanLine(row)[m_widthBytes - 1]
                    &= static_cast<uchar>(0xFF << (8 - m_options.dots % 8));
        m_out.push_back(PageEvent { std::move(image), 1 });
    }
    // Also done for a blank page, so that its fed rows do not appear at the top of the next one.
    m_page.clear();
    m_rows = 0;
    m_inked = false;
}

} // namespace tarnvel::printersim
