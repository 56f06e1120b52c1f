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
        out += static_cast<char>(value & 0xff);
        out += static_cast<char>((value >> 8) & 0xff);
    }

    // Millimetres as TSPL writes them: whole where whole, else one decimal.
    std::string mm(double value)
    {
        char text[32];
        const double rounded = std::round(value * 10) / 10;
        if (rounded == std::floor(rounded))
            std::snprintf(text, sizeof text, "%d", static_cast<int>(rounded));
        else
            std::snprintf(text, sizeof text, "%.1f", rounded);
        return text;
    }

} // namespace

namespace escpos {

    std::string initialise() { return std::string("\x1b\x40", 2); }

    std::string raster(const MonoRaster& page)
    {
        std::string out;
        const int rowBytes = page.bytesPerRow();
        out.reserve(page.bits.size() + static_cast<std::size_t>(page.height / MaxBandRows + 1) * 8);
        for (int top = 0; top < page.height; top += MaxBandRows) {
            const int rows = std::min(MaxBandRows, page.height - top);
            out += std::string("\x1d\x76\x30\x00", 4);
            appendLe16(out, rowBytes);
            appendLe16(out, rows);
            const auto* first = page.bits.data() + static_cast<std::size_t>(top) * static_cast<std::size_t>(rowBytes);
            out.append(reinterpret_cast<const char*>(first), static_cast<std::size_t>(rows) * static_cast<std::size_t>(rowBytes));
        }
        return out;
    }

    std::string feedAndCut(print::CutMode cut)
    {
        std::string out { '\x1b', '\x64', static_cast<char>(FeedLines) };
        if (cut == print::CutMode::Full)
            out += std::string("\x1d\x56\x00", 3);
        else if (cut == print::CutMode::Partial)
            out += std::string("\x1d\x56\x01", 3);
        return out;
    }

    std::string drawerKick() { return std::string("\x1b\x70\x00\x19\xfa", 5); }

    std::string testPage(const std::string& text, print::CutMode cut)
    {
        return initialise() + text + "\n" + feedAndCut(cut);
    }

} // namespace escpos

namespace tspl {

    std::string setup(const print::PrinterAddress& address, double widthMm, double heightMm)
    {
        std::string out = "SIZE " + mm(widthMm) + " mm," + mm(heightMm) + " mm\r\n";
        out += address.blackMark ? "BLINE 2 mm,0 mm\r\n" : "GAP 2 mm,0 mm\r\n";
        out += "DIRECTION 0\r\n";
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
        std::string out = "CLS\r\nBITMAP 0,0," + std::to_string(rowBytes) + "," + std::to_string(page.height) + ",0,";
        const std::size_t start = out.size();
        out.append(reinterpret_cast<const char*>(page.bits.data()), page.bits.size());
        // TSPL prints a dot for a 0 bit; the padding bits of a row stay white.
        for (std::size_t i = start; i < out.size(); ++i)
            out[i] = static_cast<char>(~static_cast<unsigned char>(out[i]));
        if (const int pad = rowBytes * 8 - page.width; pad > 0) {
            const auto mask = static_cast<unsigned char>((1u << pad) - 1);
            for (int y = 0; y < page.height; ++y) {
                char& last = out[start + static_cast<std::size_t>(y * rowBytes + rowBytes - 1)];
                last = static_cast<char>(static_cast<unsigned char>(last) | mask);
            }
        }
        out += "\r\n" + natives + "PRINT 1," + std::to_string(std::max(1, copies)) + "\r\n";
        return out;
    }

} // namespace tspl

namespace zpl {

    // Field data with ZPL's own characters (^ ~) and the escape character written as _XX hex.
    static std::string fieldData(const std::string& data)
    {
        static constexpr char Hex[] = "0123456789ABCDEF";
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
        return "^FO" + std::to_string(x) + "," + std::to_string(y) + "^BY" + std::to_string(module) + "^BCN,"
            + std::to_string(height) + ",N,N,N" + fieldData(data) + "^FS";
    }

    std::string qrCode(int x, int y, int magnification, const std::string& data)
    {
        std::string field = fieldData(data);
        field.insert(field.find("^FD") + 3, "QA,");
        return "^FO" + std::to_string(x) + "," + std::to_string(y) + "^BQN,2," + std::to_string(magnification) + field + "^FS";
    }

    std::string label(const MonoRaster& page, int copies, const std::string& natives)
    {
        static constexpr char Hex[] = "0123456789ABCDEF";
        const std::string total = std::to_string(page.bits.size());
        std::string out = "^XA^PW" + std::to_string(page.width) + "^LL" + std::to_string(page.height) + "^FO0,0^GFA," + total
            + "," + total + "," + std::to_string(page.bytesPerRow()) + ",";
        out.reserve(out.size() + page.bits.size() * 2 + 32);
        for (const std::uint8_t b : page.bits) {
            out += Hex[b >> 4];
            out += Hex[b & 0xf];
        }
        out += "^FS" + natives + "^PQ" + std::to_string(std::max(1, copies)) + "^XZ\r\n";
        return out;
    }

} // namespace zpl

} // namespace tarnvel::engine
