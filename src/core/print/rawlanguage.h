#pragma once

#include "core/common/result.h"
#include "core/print/printeraddress.h"

#include <span>
#include <string>
#include <string_view>

namespace tarnvel::print {

class RawLink;
struct RawStatus;

// The address settings (printeraddress.h), as bits: which of them a language reads.
namespace rawsetting {
    constexpr unsigned Dots = 1u << 0;
    constexpr unsigned Dpi = 1u << 1;
    constexpr unsigned Drawer = 1u << 2;    // drawer=1
    constexpr unsigned Cut = 1u << 3;       // cut=full|partial|none
    constexpr unsigned BlackMark = 1u << 4; // bline=1
    constexpr unsigned Density = 1u << 5;
    constexpr unsigned Speed = 1u << 6;
    constexpr unsigned PidWait = 1u << 7;   // pidwait=MS
    constexpr unsigned Image = 1u << 8;     // image=gsv0|escstar|gsl
    constexpr unsigned CodePage = 1u << 9;  // codepage=N
} // namespace rawsetting

// Everything the service knows of one printer language outside its command bytes (which are the
// engine's, rawcommands.h): the rest of the program reads this instead of asking which language
// it is. A new language is an entry here, its status reading and its commands.
struct RawLanguageInfo {
    RawLanguage language;
    std::string_view scheme;  // as addresses begin: "escpos"
    std::string_view caption; // for the designer's box: "ESC/POS 小票打印机"
    // Labels: every page is one label of the page's size, printed `copies` times. Otherwise a
    // receipt roll: the document is printed whole `copies` times, each cut off.
    bool labels;
    // The printer draws the template's marked barcodes itself (sharper than a raster of them).
    bool nativeBarcodes;
    // It knows a request that is answered once everything before it came out (ESC/POS GS ( H).
    bool processId;
    unsigned settings; // rawsetting bits that mean something for this language
    // Asks the status and reads the answer, waiting at most `waitMs` for each; NoAnswer for
    // silence and for anything that is not an answer in the language's fixed form.
    Result<RawStatus> (*queryStatus)(RawLink& link, int waitMs);

    bool reads(unsigned setting) const { return (settings & setting) != 0; }
};

std::span<const RawLanguageInfo> rawLanguages();
const RawLanguageInfo& rawLanguage(RawLanguage language);
// The language whose scheme is `scheme` (lower case, without "+cups"); null for none.
const RawLanguageInfo* rawLanguageOfScheme(std::string_view scheme);

} // namespace tarnvel::print
