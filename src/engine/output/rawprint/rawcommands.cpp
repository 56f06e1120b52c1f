/*
 * Builds the byte sequences of three printer languages from one-bit page rasters, as strings that
 * carry binary data and may hold zero bytes. Receipts go out as bands of dots with feeds between
 * them, then a cut; labels go out as one whole bitmap followed by the printer's own barcodes and a
 * print count. The tables at the end put each language behind the same set of function pointers,
 * so a job can be assembled without knowing the language: job start, pages, the end of each copy,
 * job end.
 */
#include "engine/output/rawprint/rawcommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarnvel::engine {

namespace {

    constexpr int MaxBandRows = 256;
    constexpr int FeedLines = 4; // past the cutter on common 80 mm heads

    void appendLe16(std::string& out, int value)
    {
        // Low byte first: 576 becomes 0x40 0x02. Bits above the sixteenth are dropped.
        out += static_cast<char>(value & 0xff);
        out += static_cast<char>((value >> 8) & 0xff);
    }

    // Millimetres as TSPL writes them: whole where whole, else one decimal.
    std::string mm(double value)
    {
        char text[32];
        // Rounding comes before the test for a whole number, so 39.96 is written as 40 and not as
        // 40.0; 62.54 becomes 62.5.
        const double rounded = std::round(value * 10) / 10;
        if (rounded == std::floor(rounded))
            std::snprintf(text, sizeof text, "%d", static_cast<int>(rounded));
        else
            std::snprintf(text, sizeof text, "%.1f", rounded);
        return text;
    }

} // namespace

namespace escpos {

    std::string initialise(int codePage)
    {
        std::string out("\x1b\x40", 2);
        // Code page 0 is a real choice and is sent; a negative one leaves the printer on what its
        // reset selects.
        if (codePage >= 0)
            out += std::string { '\x1b', '\x74', static_cast<char>(codePage) };
        return out;
    }

    namespace {

        constexpr int StarBand = 24;
        constexpr int MaxFeed = 255;
        // Shorter runs of white rows go as dots: a band's header costs about as much.
        constexpr int LeastFeedRows = 4;

        bool whiteRow(const MonoRaster& page, int y)
        {
            // Whole bytes are compared, so the padding bits at a row's end must be 0 for the row
            // to count as white.
            const auto* row = page.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(page.bytesPerRow());
            return std::all_of(row, row + page.bytesPerRow(), [](std::uint8_t b) { return b == 0; });
        }

        void feed(std::string& out, int rows)
        {
            // ESC J holds its distance in one byte, so 600 rows become feeds of 255, 255 and 90.
            // Zero rows add nothing.
            for (; rows > 0; rows -= MaxFeed)
                out += std::string { '\x1b', '\x4a', static_cast<char>(std::min(rows, MaxFeed)) };
        }

        // Rows [top, top + rows) in the command: one GS v 0 or GS ( L band.
        void rowBand(std::string& out, const MonoRaster& page, int top, int rows, print::ImageCommand command)
        {
            const int rowBytes = page.bytesPerRow();
            const auto* first = page.bits.data() + static_cast<std::size_t>(top) * static_cast<std::size_t>(rowBytes);
            const std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(rowBytes);
            // This command counts the width in bytes, the other one in dots: a 576-dot row is
            // given as 72 here and as 576 there.
            if (command == print::ImageCommand::GsV0) {
                out += std::string("\x1d\x76\x30\x00", 4);
                appendLe16(out, rowBytes);
                appendLe16(out, rows);
            } else {
                // GS ( L fn 112: store a raster in the graphics buffer (monochrome, 1x1, colour 1).
                out += std::string("\x1d\x28\x4c", 3);
                // The length covers the ten parameter bytes that follow (six fixed, four for width
                // and height) as well as the dots. It has 16 bits, which is why raster() limits
                // the rows of a band.
                appendLe16(out, static_cast<int>(size) + 10);
                out += std::string("\x30\x70\x30\x01\x01\x31", 6);
                appendLe16(out, page.width);
                appendLe16(out, rows);
            }
            out.append(reinterpret_cast<const char*>(first), size);
            if (command == print::ImageCommand::GsL)
                out += std::string("\x1d\x28\x4c\x02\x00\x30\x32", 7); // fn 50: print the buffer
        }

        // ESC * 33 for the 24 rows from `top` (white below the page's end).
        void starBand(std::string& out, const MonoRaster& page, int top)
        {
            out += std::string("\x1b\x2a\x21", 3);
            appendLe16(out, page.width);
            for (int x = 0; x < page.width; ++x) {
                // The raster is stored by rows but this command wants columns: three bytes each,
                // top to bottom, with the topmost dot in the high bit. Row top + 10 lands in the
                // second byte as 0x20.
                for (int part = 0; part < 3; ++part) {
                    std::uint8_t b = 0;
                    for (int bit = 0; bit < 8; ++bit) {
                        const int y = top + part * 8 + bit;
                        if (y < page.height && page.black(x, y))
                            b |= static_cast<std::uint8_t>(0x80 >> bit);
                    }
                    out += static_cast<char>(b);
                }
            }
            // The line feed prints the band and moves on by the line spacing, which raster() has
            // set to the band's height so that bands join without a gap.
            out += '\n';
        }

    } // namespace

    std::string raster(const MonoRaster& page, print::ImageCommand command)
    {
        std::string out;
        const int rowBytes = page.bytesPerRow();
        out.reserve(page.bits.size() + 64);
        if (command == print::ImageCommand::EscStar) {
            // Must come before the first band: with another line spacing the bands would overlap
            // or show white stripes.
            out += std::string { '\x1b', '\x33', static_cast<char>(StarBand) };
            int white = 0; // white rows not yet fed
            for (int top = 0; top < page.height; top += StarBand) {
                const int rows = std::min(StarBand, page.height - top);
                bool blank = true;
                for (int y = top; y < top + rows && blank; ++y)
                    blank = whiteRow(page, y);
                // Blank bands are only counted, so that several in a row become one feed, sent
                // before the next band with dots or after the loop.
                if (blank) {
                    white += rows;
                    continue;
                }
                feed(out, white);
                white = 0;
                starBand(out, page, top);
            }
            // White rows at the bottom are fed too, which keeps the page's full length.
            feed(out, white);
            out += std::string("\x1b\x32", 2);
            return out;
        }
        // The limit comes from the 16-bit length of GS ( L and is used for both commands. Rows of
        // 72 bytes would allow 910, so 256 applies; rows of 300 bytes allow 218.
        const int maxRows = std::max(1, std::min(256, (65535 - 10) / std::max(1, rowBytes)));
        int top = 0;
        while (top < page.height) {
            int white = 0;
            while (top + white < page.height && whiteRow(page, top + white))
                ++white;
            // White rows that reach the page's end are fed however few they are. A shorter run
            // before more dots is not skipped: top stays put and the run becomes part of the next
            // band.
            if (white >= LeastFeedRows || top + white == page.height) {
                feed(out, white);
                top += white;
                continue;
            }
            // Dots up to the next run of white rows worth a feed, in bands.
            int end = top + white;
            // Here end is at a row with dots. Each turn takes in a short white run and the dotted
            // row after it. With dots in rows 0 and 3 and white rows 4 to 9, end goes 0, 1, 4 and
            // stops: rows 0 to 3 are sent, and the outer loop feeds the rest.
            while (end < page.height) {
                int run = 0;
                while (end + run < page.height && whiteRow(page, end + run))
                    ++run;
                if (run >= LeastFeedRows || end + run == page.height)
                    break;
                end += run + 1;
            }
            // A stretch of 600 rows at 256 a band goes out as 256, 256 and 88.
            for (int at = top; at < end; at += maxRows)
                rowBand(out, page, at, std::min(maxRows, end - at), command);
            top = end;
        }
        return out;
    }

    std::string feedAndCut(print::CutMode cut)
    {
        // The feed is sent for every cut mode; a mode that is neither full nor partial gets the
        // feed alone.
        std::string out { '\x1b', '\x64', static_cast<char>(FeedLines) };
        if (cut == print::CutMode::Full)
            out += std::string("\x1d\x56\x00", 3);
        else if (cut == print::CutMode::Partial)
            out += std::string("\x1d\x56\x01", 3);
        return out;
    }

    // Any pin other than 5 selects the first drawer output.
    std::string drawerKick(int pin) { return std::string { '\x1b', '\x70', static_cast<char>(pin == 5 ? 1 : 0), '\x19', '\xfa' }; }

    std::string testPage(const std::string& text, print::CutMode cut)
    {
        // No code page is selected here, unlike the test page in the ESC/POS table, which passes
        // the address's own.
        return initialise() + text + "\n" + feedAndCut(cut);
    }

} // namespace escpos

namespace tspl {

    std::string setup(const print::PrinterAddress& address, double widthMm, double heightMm)
    {
        std::string out = "SIZE " + mm(widthMm) + " mm," + mm(heightMm) + " mm\r\n";
        out += address.blackMark ? "BLINE 2 mm,0 mm\r\n" : "GAP 2 mm,0 mm\r\n";
        out += "DIRECTION 0\r\n";
        // Density and speed of 0 are sent; only negative values leave the printer's own setting in
        // force.
        if (address.density >= 0)
            out += "DENSITY " + std::to_string(address.density) + "\r\n";
        if (address.speed >= 0)
            out += "SPEED " + std::to_string(address.speed) + "\r\n";
        return out;
    }

    // A '"' inside TSPL's quotes is written \["].
    static std::string quoted(const std::string& data)
    {
        std::string out = "\"";
        for (const char c : data)
            out += c == '"' ? std::string("\\[\"]") : std::string(1, c);
        return out + "\"";
    }

    std::string barcode128(int x, int y, int height, int module, const std::string& data)
    {
        // The two zeros turn off the readable line and the rotation. Narrow and wide elements both
        // get the module width.
        return "BARCODE " + std::to_string(x) + "," + std::to_string(y) + ",\"128\"," + std::to_string(height) + ",0,0,"
            + std::to_string(module) + "," + std::to_string(module) + "," + quoted(data) + "\r\n";
    }

    std::string qrCode(int x, int y, int cell, const std::string& data)
    {
        return "QRCODE " + std::to_string(x) + "," + std::to_string(y) + ",Q," + std::to_string(cell) + ",A,0," + quoted(data)
            + "\r\n";
    }

    std::string label(const MonoRaster& page, int copies, const std::string& natives)
    {
        const int rowBytes = page.bytesPerRow();
        // BITMAP takes its width in bytes and its height in dots. The raw dots must follow the
        // last comma directly, as the printer counts bytes and does not look for a line end.
        std::string out = "CLS\r\nBITMAP 0,0," + std::to_string(rowBytes) + "," + std::to_string(page.height) + ",0,";
        // Marks where the dots begin, so that the inversion below leaves the command text alone.
        const std::size_t start = out.size();
        out.append(reinterpret_cast<const char*>(page.bits.data()), page.bits.size());
        // TSPL prints a dot for a 0 bit; the padding bits of a row stay white.
        for (std::size_t i = start; i < out.size(); ++i)
            out[i] = static_cast<char>(~static_cast<unsigned char>(out[i]));
        // A page 203 dots wide takes 26 bytes a row, which leaves 5 padding bits and a mask of
        // 0x1f. Setting them keeps the right edge white even if the raster had padding bits set.
        if (const int pad = rowBytes * 8 - page.width; pad > 0) {
            const auto mask = static_cast<unsigned char>((1u << pad) - 1);
            for (int y = 0; y < page.height; ++y) {
                char& last = out[start + static_cast<std::size_t>(y * rowBytes + rowBytes - 1)];
                last = static_cast<char>(static_cast<unsigned char>(last) | mask);
            }
        }
        // The barcodes come after the bitmap, since CLS would wipe them if they came earlier, and
        // before PRINT, which prints the finished label. A copy count below 1 prints one.
        out += "\r\n" + natives + "PRINT 1," + std::to_string(std::max(1, copies)) + "\r\n";
        return out;
    }

} // namespace tspl

namespace zpl {

    // Field data with ZPL's own characters (^ ~) and the escape character written as _XX hex.
    static std::string fieldData(const std::string& data)
    {
        static constexpr char Hex[] = "0123456789ABCDEF";
        // Data without special characters needs no hex mode. Otherwise ^FH_ makes the underscore
        // the escape character, so an underscore in the data has to be escaped as well: A^B
        // becomes ^FH_^FDA_5EB.
        if (data.find_first_of("^~_") == std::string::npos)
            return "^FD" + data;
        std::string out = "^FH_^FD";
        for (const char c : data) {
            if (c == '^' || c == '~' || c == '_') {
                out += '_';
                out += Hex[static_cast<unsigned char>(c) >> 4];
                out += Hex[static_cast<unsigned char>(c) & 0xf];
            } else {
                out += c;
            }
        }
        return out;
    }

    std::string barcode128(int x, int y, int height, int module, const std::string& data)
    {
        // The three N switch off the readable line, its place above the bars and the extra check
        // digit.
        return "^FO" + std::to_string(x) + "," + std::to_string(y) + "^BY" + std::to_string(module) + "^BCN,"
            + std::to_string(height) + ",N,N,N" + fieldData(data) + "^FS";
    }

    std::string qrCode(int x, int y, int magnification, const std::string& data)
    {
        std::string field = fieldData(data);
        // The error correction level and input mode must open the field data. The position is
        // searched for because ^FH_ may stand in front; the first ^FD is the command itself, as
        // any caret in the data has been escaped.
        field.insert(field.find("^FD") + 3, "QA,");
        return "^FO" + std::to_string(x) + "," + std::to_string(y) + "^BQN,2," + std::to_string(magnification) + field + "^FS";
    }

    std::string label(const MonoRaster& page, int copies, const std::string& natives)
    {
        static constexpr char Hex[] = "0123456789ABCDEF";
        // ^GFA wants the byte count twice, and both are the raster's bytes, not the hex digits
        // sent, of which there are two a byte.
        const std::string total = std::to_string(page.bits.size());
        std::string out = "^XA^PW" + std::to_string(page.width) + "^LL" + std::to_string(page.height) + "^FO0,0^GFA," + total
            + "," + total + "," + std::to_string(page.bytesPerRow()) + ",";
        out.reserve(out.size() + page.bits.size() * 2 + 32);
        for (const std::uint8_t b : page.bits) {
            out += Hex[b >> 4];
            out += Hex[b & 0xf];
        }
        // The barcodes must stand between the end of the graphic field and ^XZ to belong to this
        // label.
        out += "^FS" + natives + "^PQ" + std::to_string(std::max(1, copies)) + "^XZ\r\n";
        return out;
    }

} // namespace zpl

namespace {

    // The entries follow the order of the fields in LanguageCommands. The page function ignores
    // copies and barcodes, so a receipt's copies have to be repeated by whoever assembles the job,
    // and the two null barcode entries must not be called.
    const LanguageCommands EscPosCommands {
        [](const print::PrinterAddress& a, double, double) { return escpos::initialise(a.codePage); },
        [](const print::PrinterAddress& a, const MonoRaster& raster, int, const std::string&) {
            return escpos::raster(raster, a.image);
        },
        [](const print::PrinterAddress& a) { return escpos::feedAndCut(a.cut); },
        [](const print::PrinterAddress& a) { return a.drawer ? escpos::drawerKick(a.drawerPin) : std::string(); },
        nullptr,
        nullptr,
        [](const print::PrinterAddress& a, const std::string& text, const MonoRaster&) {
            return escpos::initialise(a.codePage) + text + "\n" + escpos::feedAndCut(a.cut);
        },
    };

    // Label copies are printed by the page command itself, so nothing follows a copy or the job.
    // The test label carries its own setup, because the size must be known before the bitmap.
    const LanguageCommands TsplCommands {
        [](const print::PrinterAddress& a, double w, double h) { return tspl::setup(a, w, h); },
        [](const print::PrinterAddress&, const MonoRaster& raster, int copies, const std::string& natives) {
            return tspl::label(raster, copies, natives);
        },
        [](const print::PrinterAddress&) { return std::string(); },
        [](const print::PrinterAddress&) { return std::string(); },
        &tspl::barcode128,
        &tspl::qrCode,
        [](const print::PrinterAddress& a, const std::string&, const MonoRaster& label) {
            return tspl::setup(a, TestLabelWidthMm, TestLabelHeightMm) + tspl::label(label, 1);
        },
    };

    // Job start is empty because each label states its own width and length.
    const LanguageCommands ZplCommands {
        [](const print::PrinterAddress&, double, double) { return std::string(); },
        [](const print::PrinterAddress&, const MonoRaster& raster, int copies, const std::string& natives) {
            return zpl::label(raster, copies, natives);
        },
        [](const print::PrinterAddress&) { return std::string(); },
        [](const print::PrinterAddress&) { return std::string(); },
        &zpl::barcode128,
        &zpl::qrCode,
        [](const print::PrinterAddress&, const std::string&, const MonoRaster& label) { return zpl::label(label, 1); },
    };

} // namespace

const LanguageCommands& languageCommands(print::RawLanguage language)
{
    switch (language) {
    case print::RawLanguage::EscPos:
        return EscPosCommands;
    case print::RawLanguage::Tspl:
        return TsplCommands;
    case print::RawLanguage::Zpl:
        return ZplCommands;
    }
    // Reached only by a value that matches none of the cases; it gets the ESC/POS commands.
    return EscPosCommands;
}

} // namespace tarnvel::engine
