/*
 * Turns the text that names a raw printer into a PrinterAddress and back, and works out from it
 * where and how wide the printer prints. The scheme fixes the language and link kind, the part
 * after it is read to suit that link, then a profile lays down defaults and the other settings
 * override them. The writer rebuilds the same defaults to decide what to write, so a change to one
 * side must be matched on the other. The setting and host readers return an error message, and an
 * empty optional means success.
 */
#include "core/print/printeraddress.h"

#include "core/common/coreerror.h"
#include "core/print/printerprofiles.h"
#include "core/print/rawlanguage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

namespace tarnvel::print {

namespace {

    // Changes A to Z alone, whatever the locale, so the bytes of UTF-8 text pass through as they
    // are.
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
        bool usb;
        std::size_t length; // including the colon
    };

    std::optional<Scheme> schemeOf(std::string_view text)
    {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        std::string name = lowered(text.substr(0, colon));
        bool cups = false;
        bool usb = false;
        // The size test wants a name in front of the suffix; a bare "+cups" is looked up whole.
        if (name.size() > 5 && name.ends_with("+cups")) {
            cups = true;
            name.resize(name.size() - 5);
        } else if (name.size() > 4 && name.ends_with("+usb")) {
            usb = true;
            name.resize(name.size() - 4);
        }
        const RawLanguageInfo* language = rawLanguageOfScheme(name);
        if (!language)
            return std::nullopt;
        return Scheme { language->language, cups, usb, colon + 1 };
    }

    // The whole text must be the number: "9600x", "+5", " 5" and an empty value all fail, as does
    // one too large for an int, which from_chars reports through ec.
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
        // The first "=" divides key from value. "=5" is refused here, while "dots=" passes with an
        // empty value and is refused by the number reader.
        const std::size_t eq = setting.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return "setting without a value: " + std::string(setting);
        const std::string key = lowered(setting.substr(0, eq));
        const std::string_view value = setting.substr(eq + 1);
        // Writes to the field after the range check has passed, so a refused value leaves the
        // address unchanged.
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
        // The range leaves out -1, so the printer's own density is asked for by not writing the
        // setting. Speed works the same way.
        if (key == "density")
            return ranged(0, 15, address.density);
        if (key == "speed")
            return ranged(1, 15, address.speed);
        // 0 is a valid wait, and is also what a profile sets for a printer that does not answer
        // with a process id.
        if (key == "pidwait")
            return ranged(0, 60000, address.pidWaitMs);
        if (key == "image") {
            const std::string command = lowered(value);
            if (command == "gsv0")
                address.image = ImageCommand::GsV0;
            else if (command == "escstar")
                address.image = ImageCommand::EscStar;
            else if (command == "gsl")
                address.image = ImageCommand::GsL;
            else
                return std::string("image must be gsv0, escstar or gsl");
            return std::nullopt;
        }
        if (key == "codepage")
            return ranged(0, 255, address.codePage);
        if (key == "status")
            return flag(address.askStatus);
        if (key == "drawerpin") {
            if (value != "2" && value != "5")
                return std::string("drawerpin must be 2 or 5");
            address.drawerPin = value == "2" ? 2 : 5;
            return std::nullopt;
        }
        if (key == "baud") {
            static constexpr int Rates[] = { 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400 };
            // The bounds here are coarse; the list decides, so 9601 is in range and still refused.
            const std::optional<int> n = number(value, 1, 1000000);
            if (!n || std::find(std::begin(Rates), std::end(Rates), *n) == std::end(Rates))
                return std::string("baud must be one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400");
            address.baud = *n;
            return std::nullopt;
        }
        if (key == "parity") {
            const std::string parity = lowered(value);
            if (parity == "none")
                address.parity = Parity::None;
            else if (parity == "even")
                address.parity = Parity::Even;
            else if (parity == "odd")
                address.parity = Parity::Odd;
            else
                return std::string("parity must be none, even or odd");
            return std::nullopt;
        }
        if (key == "flow") {
            const std::string flow = lowered(value);
            if (flow == "none")
                address.flow = FlowControl::None;
            else if (flow == "rtscts")
                address.flow = FlowControl::RtsCts;
            else if (flow == "xonxoff")
                address.flow = FlowControl::XonXoff;
            else
                return std::string("flow must be none, rtscts or xonxoff");
            return std::nullopt;
        }
        // A misspelt key makes the whole address fail instead of being passed over.
        return "unknown setting " + key;
    }

    // HOST, HOST:PORT, [V6], [V6]:PORT.
    std::optional<std::string> readHost(PrinterAddress& address, std::string_view text)
    {
        // Stays empty when no port is written. A colon with nothing after it returns an error
        // below, so the two cases are not confused.
        std::string_view port;
        // Brackets keep the colons of an IPv6 address apart from the one before the port:
        // "[fe80::1]:9100" gives host "fe80::1" and port "9100". A closing bracket at index 1
        // means "[]", which has no host in it.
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
            // Without brackets the first colon ends the host, so a bare "fe80::1" is read as host
            // "fe80" with port ":1" and fails as a bad port. With no colon, substr takes the whole
            // text.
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
        // The list has no slash, so a path after the host is refused, and no percent sign, so an
        // IPv6 zone is too. A colon can be here only if the host came in brackets, which the
        // writer relies on to put them back.
        for (const char c : address.host) {
            const bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                || c == '-' || c == '_' || c == ':';
            if (!fine)
                return "bad host " + address.host;
        }
        // With no port written the field keeps its default of 9100.
        if (!port.empty()) {
            const std::optional<int> n = number(port, 1, 65535);
            if (!n)
                return "bad port " + std::string(port);
            address.port = *n;
        }
        return std::nullopt;
    }

} // namespace

// Compares the start of the path as written, without opening the device or following links.
// "/dev/ttyUSB0" matches "/dev/tty", while "/dev/usb/lp0" matches none of the prefixes.
bool isSerialDevice(std::string_view device)
{
    for (const std::string_view prefix : { "/dev/tty", "/dev/rfcomm", "/dev/serial/" })
        if (device.starts_with(prefix))
            return true;
    return false;
}

// Looks no further than the scheme, so "escpos:" alone is true here although parsing it fails.
bool isRawPrinterAddress(std::string_view printer) { return schemeOf(printer).has_value(); }

std::string_view languageName(RawLanguage language) { return rawLanguage(language).scheme; }

Result<PrinterAddress> parsePrinterAddress(std::string_view text)
{
    // A copy of the full address, kept both as the place named in an error and as the text field
    // of the result.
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
    // The settings are cut off before the link is read, so a question mark cannot become part of a
    // host, queue or device path. "/dev/ttyUSB0?baud=9600" leaves "/dev/ttyUSB0" and "baud=9600".
    if (const std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    if (scheme->usb) {
        // VVVV:PPPP in hexadecimal, as lsusb shows them.
        const auto hex4 = [](std::string_view h, int& into) {
            if (h.size() != 4)
                return false;
            const auto [end, ec] = std::from_chars(h.data(), h.data() + 4, into, 16);
            return ec == std::errc() && end == h.data() + 4;
        };
        // The 11 characters are two slashes, four digits, a colon and four digits, and the size is
        // tested before index 6 is read. "//1234:00ff" gives vendor 4660 and product 255.
        if (!rest.starts_with("//") || rest.size() != 11 || rest[6] != ':' || !hex4(rest.substr(2, 4), address.usbVendor)
            || !hex4(rest.substr(7, 4), address.usbProduct))
            return fail("a USB printer is written +usb://VENDOR:PRODUCT (four hex digits each)");
        address.link = RawLinkKind::Usb;
    } else if (scheme->cups) {
        if (!rest.starts_with("//") || rest.size() == 2)
            return fail("a raw queue is written +cups://QUEUE");
        address.link = RawLinkKind::CupsQueue;
        address.queue = std::string(rest.substr(2));
        if (address.queue.find_first_of("/ \t#") != std::string::npos)
            return fail("bad queue name " + address.queue);
    } else if (rest.starts_with("//")) {
        // This branch must come before the device path one, since "//HOST" starts with a slash as
        // well.
        address.link = RawLinkKind::Tcp;
        if (const std::optional<std::string> bad = readHost(address, rest.substr(2)))
            return fail(*bad);
    } else if (rest.starts_with('/') && rest.size() > 1) {
        address.device = std::string(rest);
        address.link = isSerialDevice(address.device) ? RawLinkKind::Serial : RawLinkKind::Device;
    } else {
        return fail("expected //HOST[:PORT] or a device path such as /dev/usb/lp0");
    }
    // Settings other than the profile wait here until the whole query has been walked. In
    // "cut=none&profile=generic80" the profile sets a full cut first, then cut=none replaces it.
    std::vector<std::string_view> settings;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view setting = query.substr(0, amp);
        // Empty pieces, as in "a=1&&b=2" or after a trailing "&", are skipped.
        if (!setting.empty()) {
            // The profile first, wherever it is written: the other settings override its fields.
            if (lowered(setting.substr(0, 8)) == "profile=") {
                // The profile has to be for the language of the scheme, so a receipt profile on a
                // tspl address is refused just like an unknown name.
                const PrinterProfile* profile = printerProfile(lowered(setting.substr(8)));
                if (!profile || profile->language != address.language)
                    return fail("unknown printer profile " + std::string(setting.substr(8)));
                applyProfile(*profile, address);
            } else {
                settings.push_back(setting);
            }
        }
        if (amp == std::string_view::npos)
            break;
        query = query.substr(amp + 1);
    }
    bool lineSettings = false;
    // Applied in the order written, so the last of two settings with the same key wins.
    for (const std::string_view setting : settings) {
        if (const std::optional<std::string> bad = applySetting(address, setting))
            return fail(*bad);
        // applySetting has already refused a setting without "=", so the key can be cut out here
        // without another test.
        const std::string key = lowered(setting.substr(0, setting.find('=')));
        lineSettings = lineSettings || key == "baud" || key == "parity" || key == "flow";
    }
    // Writing one of the three is enough, even with its default value:
    // "escpos:/dev/printer?baud=9600" becomes a serial line.
    if (address.link == RawLinkKind::Device && lineSettings)
        address.link = RawLinkKind::Serial; // a serial adapter under another name
    return address;
}

std::string formatPrinterAddress(const PrinterAddress& address)
{
    std::string out(languageName(address.language));
    switch (address.link) {
    case RawLinkKind::Tcp: {
        // A host with a colon needs its brackets, or reading it back would take what follows the
        // first colon for a port.
        const bool v6 = address.host.find(':') != std::string::npos;
        out += "://" + (v6 ? "[" + address.host + "]" : address.host);
        if (address.port != 9100)
            out += ":" + std::to_string(address.port);
        break;
    }
    case RawLinkKind::Device:
    case RawLinkKind::Serial:
        out += ":" + address.device;
        break;
    case RawLinkKind::CupsQueue:
        out += "+cups://" + address.queue;
        break;
    case RawLinkKind::Usb: {
        // The masks keep both ids to four hex digits, so the text is nine characters and the
        // buffer has room for the terminator.
        char id[16];
        std::snprintf(id, sizeof id, "%04x:%04x", address.usbVendor & 0xffff, address.usbProduct & 0xffff);
        out += "+usb://" + std::string(id);
        break;
    }
    }
    // Only what differs from the defaults, which are the profile's fields where one is named.
    PrinterAddress defaults;
    // A name that is not in the table gives null; it is then left out, and the fields are compared
    // with the plain defaults.
    const PrinterProfile* profile = address.profile.empty() ? nullptr : printerProfile(address.profile);
    if (profile)
        applyProfile(*profile, defaults);
    std::string query;
    const auto add = [&](const std::string& setting) { query += (query.empty() ? "?" : "&") + setting; };
    if (profile)
        add("profile=" + address.profile);
    // A serial line under a name that does not say so keeps its rate written, which makes it one.
    const bool unnamedSerial = address.link == RawLinkKind::Serial && !isSerialDevice(address.device)
        && address.parity == defaults.parity && address.flow == defaults.flow;
    // "/dev/printer" at the default 9600 is written with "?baud=9600", since without it the path
    // would read back as a Device. A parity or flow that gets written does the same job, so the
    // rate is not forced then.
    if (address.baud != defaults.baud || unnamedSerial)
        add("baud=" + std::to_string(address.baud));
    // Profiles do not touch parity or flow, so their default is None here and a differing value is
    // one of the two others.
    if (address.parity != defaults.parity)
        add(address.parity == Parity::Even ? "parity=even" : "parity=odd");
    if (address.flow != defaults.flow)
        add(address.flow == FlowControl::RtsCts ? "flow=rtscts" : "flow=xonxoff");
    if (address.dots != defaults.dots)
        add("dots=" + std::to_string(address.dots));
    if (address.dpi != defaults.dpi)
        add("dpi=" + std::to_string(address.dpi));
    if (address.drawer != defaults.drawer)
        add(address.drawer ? "drawer=1" : "drawer=0");
    if (address.drawerPin != defaults.drawerPin)
        add("drawerpin=" + std::to_string(address.drawerPin));
    // All three modes need a spelling because a profile can move the default: under generic58,
    // which cuts partially, a full cut has to be written.
    if (address.cut != defaults.cut)
        add(address.cut == CutMode::Partial ? "cut=partial" : address.cut == CutMode::Full ? "cut=full" : "cut=none");
    if (address.image != defaults.image)
        add(address.image == ImageCommand::EscStar ? "image=escstar" : address.image == ImageCommand::GsL ? "image=gsl" : "image=gsv0");
    if (address.codePage != defaults.codePage)
        add("codepage=" + std::to_string(address.codePage));
    if (address.askStatus != defaults.askStatus)
        add(address.askStatus ? "status=1" : "status=0");
    // Profiles leave black mark, density and speed alone, so these are tested against their fixed
    // defaults.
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

// Copies the language and link fields and leaves the rest at their defaults, so profile and job
// settings drop out of the key. A serial line under an unusual name still gets "baud=9600" in its
// key, whatever its real rate, so differing rates share one key.
std::string printerKey(const PrinterAddress& address)
{
    PrinterAddress link;
    link.language = address.language;
    link.link = address.link;
    link.host = address.host;
    link.port = address.port;
    link.device = address.device;
    link.queue = address.queue;
    link.usbVendor = address.usbVendor;
    link.usbProduct = address.usbProduct;
    return formatPrinterAddress(link);
}

int printableDots(const PrinterAddress& address, double widthMm)
{
    if (address.dots > 0)
        return address.dots;
    // Receipt heads come in two widths, split at 60 mm, and at another dpi the result is rounded
    // to a multiple of 8 dots. At 300 dpi, 384 becomes 568 and 576 becomes 848.
    if (!rawLanguage(address.language).labels) {
        const int at203 = widthMm <= 60 ? 384 : 576;
        return address.dpi == 203 ? at203 : static_cast<int>(std::lround(at203 * address.dpi / 203.0 / 8)) * 8;
    }
    // A 100 mm label at 203 dpi gives 799 dots; the floor of 8 covers widths near zero.
    return std::max(8, static_cast<int>(std::lround(widthMm * address.dotsPerMm())));
}

PrintHead printHead(const PrinterAddress& address, double paperWidthMm)
{
    const double dpmm = address.dotsPerMm();
    const int dots = printableDots(address, paperWidthMm);
    // The same whole-dot centring as the raster's origin.
    const double pageOnHead = std::round((std::max(1, dots) - paperWidthMm * dpmm) / 2);
    // The page's offset on the head is negative when the paper is wider than the head, so its sign
    // is turned to give the head's place on the page. For 58 mm and 384 dots it is -40 dots, which
    // puts the head about 5 mm in.
    return PrintHead { -pageOnHead / dpmm, dots / dpmm, dots };
}

std::optional<PrintHead> printHeadOf(std::string_view printer, double paperWidthMm)
{
    if (!isRawPrinterAddress(printer))
        return std::nullopt;
    // A scheme that matches does not mean the rest reads; the error is dropped here and the caller
    // gets no head.
    const Result<PrinterAddress> address = parsePrinterAddress(printer);
    // A label printer's raster is the label itself, to the nearest dot.
    if (!address || rawLanguage(address->language).labels)
        return std::nullopt;
    return printHead(*address, paperWidthMm);
}

} // namespace tarnvel::print
