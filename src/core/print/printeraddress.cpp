#include "core/print/printeraddress.h"

#include "core/common/coreerror.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace tarnvel::print {

namespace {

    char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

    std::string lowered(std::string_view text)
    {
        std::string out(text);
        for (char& c : out)
            c = lower(c);
        return out;
    }

    struct Scheme {
        RawLanguage language;
        bool cups;
        std::size_t length; // including the colon
    };

    std::optional<Scheme> schemeOf(std::string_view text)
    {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        std::string name = lowered(text.substr(0, colon));
        bool cups = false;
        if (name.size() > 5 && name.ends_with("+cups")) {
            cups = true;
            name.resize(name.size() - 5);
        }
        RawLanguage language;
        if (name == "escpos")
            language = RawLanguage::EscPos;
        else if (name == "tspl")
            language = RawLanguage::Tspl;
        else if (name == "zpl")
            language = RawLanguage::Zpl;
        else
            return std::nullopt;
        return Scheme { language, cups, colon + 1 };
    }

    std::optional<int> number(std::string_view text, int min, int max)
    {
        int value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
            return std::nullopt;
        return value;
    }

    // Applies one "key=value" setting; the error message when it does not read.
    std::optional<std::string> applySetting(PrinterAddress& address, std::string_view setting)
    {
        const std::size_t eq = setting.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return "setting without a value: " + std::string(setting);
        const std::string key = lowered(setting.substr(0, eq));
        const std::string_view value = setting.substr(eq + 1);
        const auto ranged = [&](int min, int max, int& into) -> std::optional<std::string> {
            const std::optional<int> n = number(value, min, max);
            if (!n)
                return key + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max);
            into = *n;
            return std::nullopt;
        };
        const auto flag = [&](bool& into) -> std::optional<std::string> {
            if (value != "0" && value != "1")
                return key + " must be 0 or 1";
            into = value == "1";
            return std::nullopt;
        };
        if (key == "dots")
            return ranged(8, 4096, address.dots);
        if (key == "dpi") {
            if (value != "203" && value != "300")
                return std::string("dpi must be 203 or 300");
            address.dpi = value == "203" ? 203 : 300;
            return std::nullopt;
        }
        if (key == "drawer")
            return flag(address.drawer);
        if (key == "bline")
            return flag(address.blackMark);
        if (key == "cut") {
            const std::string mode = lowered(value);
            if (mode == "full")
                address.cut = CutMode::Full;
            else if (mode == "partial")
                address.cut = CutMode::Partial;
            else if (mode == "none")
                address.cut = CutMode::None;
            else
                return std::string("cut must be full, partial or none");
            return std::nullopt;
        }
        if (key == "density")
            return ranged(0, 15, address.density);
        if (key == "speed")
            return ranged(1, 15, address.speed);
        if (key == "pidwait")
            return ranged(0, 60000, address.pidWaitMs);
        return "unknown setting " + key;
    }

    // HOST, HOST:PORT, [V6], [V6]:PORT.
    std::optional<std::string> readHost(PrinterAddress& address, std::string_view text)
    {
        std::string_view port;
        if (text.starts_with('[')) {
            const std::size_t close = text.find(']');
            if (close == std::string_view::npos || close == 1)
                return std::string("bad host");
            address.host = std::string(text.substr(1, close - 1));
            const std::string_view rest = text.substr(close + 1);
            if (!rest.empty()) {
                if (!rest.starts_with(':'))
                    return std::string("bad host");
                port = rest.substr(1);
                if (port.empty())
                    return std::string("empty port");
            }
        } else {
            const std::size_t colon = text.find(':');
            address.host = std::string(text.substr(0, colon));
            if (colon != std::string_view::npos) {
                port = text.substr(colon + 1);
                if (port.empty())
                    return std::string("empty port");
            }
        }
        if (address.host.empty())
            return std::string("no host");
        for (const char c : address.host) {
            const bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                || c == '-' || c == '_' || c == ':';
            if (!fine)
                return "bad host " + address.host;
        }
        if (!port.empty()) {
            const std::optional<int> n = number(port, 1, 65535);
            if (!n)
                return "bad port " + std::string(port);
            address.port = *n;
        }
        return std::nullopt;
    }

} // namespace

bool isRawPrinterAddress(std::string_view printer) { return schemeOf(printer).has_value(); }

std::string_view languageName(RawLanguage language)
{
    switch (language) {
    case RawLanguage::EscPos:
        return "escpos";
    case RawLanguage::Tspl:
        return "tspl";
    case RawLanguage::Zpl:
        return "zpl";
    }
    return "escpos";
}

Result<PrinterAddress> parsePrinterAddress(std::string_view text)
{
    const std::string where(text);
    const auto fail = [&](std::string message) {
        return makeError(CoreError::BadPrinterAddress, std::move(message), where);
    };
    const std::optional<Scheme> scheme = schemeOf(text);
    if (!scheme)
        return fail("not a raw printer address (escpos:, tspl: or zpl:)");
    PrinterAddress address;
    address.language = scheme->language;
    address.text = where;
    std::string_view rest = text.substr(scheme->length);
    std::string_view query;
    if (const std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    if (scheme->cups) {
        if (!rest.starts_with("//") || rest.size() == 2)
            return fail("a raw queue is written +cups://QUEUE");
        address.link = RawLinkKind::CupsQueue;
        address.queue = std::string(rest.substr(2));
        if (address.queue.find_first_of("/ \t#") != std::string::npos)
            return fail("bad queue name " + address.queue);
    } else if (rest.starts_with("//")) {
        address.link = RawLinkKind::Tcp;
        if (const std::optional<std::string> bad = readHost(address, rest.substr(2)))
            return fail(*bad);
    } else if (rest.starts_with('/') && rest.size() > 1) {
        address.link = RawLinkKind::Device;
        address.device = std::string(rest);
    } else {
        return fail("expected //HOST[:PORT] or a device path such as /dev/usb/lp0");
    }
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view setting = query.substr(0, amp);
        if (!setting.empty()) {
            if (const std::optional<std::string> bad = applySetting(address, setting))
                return fail(*bad);
        }
        if (amp == std::string_view::npos)
            break;
        query = query.substr(amp + 1);
    }
    return address;
}

std::string formatPrinterAddress(const PrinterAddress& address)
{
    std::string out(languageName(address.language));
    switch (address.link) {
    case RawLinkKind::Tcp: {
        const bool v6 = address.host.find(':') != std::string::npos;
        out += "://" + (v6 ? "[" + address.host + "]" : address.host);
        if (address.port != 9100)
            out += ":" + std::to_string(address.port);
        break;
    }
    case RawLinkKind::Device:
        out += ":" + address.device;
        break;
    case RawLinkKind::CupsQueue:
        out += "+cups://" + address.queue;
        break;
    }
    const PrinterAddress defaults;
    std::string query;
    const auto add = [&](const std::string& setting) { query += (query.empty() ? "?" : "&") + setting; };
    if (address.dots != defaults.dots)
        add("dots=" + std::to_string(address.dots));
    if (address.dpi != defaults.dpi)
        add("dpi=" + std::to_string(address.dpi));
    if (address.drawer)
        add("drawer=1");
    if (address.cut != defaults.cut)
        add(address.cut == CutMode::Partial ? "cut=partial" : "cut=none");
    if (address.blackMark)
        add("bline=1");
    if (address.density >= 0)
        add("density=" + std::to_string(address.density));
    if (address.speed >= 0)
        add("speed=" + std::to_string(address.speed));
    if (address.pidWaitMs != defaults.pidWaitMs)
        add("pidwait=" + std::to_string(address.pidWaitMs));
    return out + query;
}

std::string printerKey(const PrinterAddress& address)
{
    PrinterAddress link;
    link.language = address.language;
    link.link = address.link;
    link.host = address.host;
    link.port = address.port;
    link.device = address.device;
    link.queue = address.queue;
    return formatPrinterAddress(link);
}

int printableDots(const PrinterAddress& address, double widthMm)
{
    if (address.dots > 0)
        return address.dots;
    if (address.language == RawLanguage::EscPos) {
        const int at203 = widthMm <= 60 ? 384 : 576;
        return address.dpi == 203 ? at203 : static_cast<int>(std::lround(at203 * address.dpi / 203.0 / 8)) * 8;
    }
    return std::max(8, static_cast<int>(std::lround(widthMm * address.dotsPerMm())));
}

} // namespace tarnvel::print
