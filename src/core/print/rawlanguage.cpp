#include "core/print/rawlanguage.h"

#include "core/print/rawanswer.h"
#include "core/print/rawsession.h"
#include "core/print/rawstatus.h"

#include <array>
#include <optional>

namespace tarnvel::print {

namespace {

    // The answer to a one-byte status request: its byte, or none when the printer said nothing
    // or something that is not such an answer (`fits` judges the bytes).
    template<typename Fits>
    Result<std::optional<std::uint8_t>> oneByte(RawLink& link, std::string_view request, int waitMs, Fits fits)
    {
        if (Result<void> sent = link.write(request); !sent)
            return sent.error();
        Result<std::string> answer = rawanswer::readUntil(link, waitMs, [](const std::string& a) { return !a.empty(); });
        if (!answer)
            return answer.error();
        if (answer->empty() || !fits(*answer))
            return std::optional<std::uint8_t>();
        return std::optional<std::uint8_t>(static_cast<std::uint8_t>(answer->back()));
    }

    // DLE EOT 1, 2 and 4. ESC/POS answers carry fixed bits, and a late answer to an earlier
    // request may come first (the last byte is this request's).
    Result<RawStatus> escposStatus(RawLink& link, int waitMs)
    {
        const auto fits = [](const std::string& bytes) {
            for (const char c : bytes)
                if (!isEscposStatusByte(static_cast<std::uint8_t>(c)))
                    return false;
            return true;
        };
        std::uint8_t bytes[3] = { 0x12, 0x12, 0x12 };
        const char requests[3] = { 1, 2, 4 };
        for (int i = 0; i < 3; ++i) {
            Result<std::optional<std::uint8_t>> b = oneByte(link, std::string { '\x10', '\x04', requests[i] }, waitMs, fits);
            if (!b)
                return b.error();
            if (!*b) {
                if (i == 0)
                    return RawStatus {};
                continue; // a printer that answers only some requests: the others count as fine
            }
            bytes[i] = **b;
        }
        return RawStatus { escposCondition(bytes[0], bytes[1], bytes[2]) };
    }

    // <ESC>!? : exactly one byte.
    Result<RawStatus> tsplStatus(RawLink& link, int waitMs)
    {
        Result<std::optional<std::uint8_t>> b
            = oneByte(link, "\x1b!?", waitMs, [](const std::string& bytes) { return bytes.size() == 1; });
        if (!b)
            return b.error();
        return *b ? RawStatus { tsplCondition(**b) } : RawStatus {};
    }

    // ~HS: three STX...ETX lines.
    Result<RawStatus> zplStatus(RawLink& link, int waitMs)
    {
        if (Result<void> sent = link.write("~HS"); !sent)
            return sent.error();
        std::optional<PrinterCondition> condition;
        Result<std::string> answer = rawanswer::readUntil(link, waitMs, [&](const std::string& a) {
            // All three lines, or at least the two that say anything, when the wait ends.
            std::size_t etx = 0;
            for (const char c : a)
                etx += c == '\x03';
            condition = zplCondition(a);
            return etx >= 3;
        });
        if (!answer)
            return answer.error();
        return condition ? RawStatus { *condition } : RawStatus {};
    }

    using namespace rawsetting;

    constexpr std::array<RawLanguageInfo, 3> Languages { {
        { RawLanguage::EscPos, "escpos", "ESC/POS 小票打印机", false, false, true,
            Dots | Dpi | Drawer | Cut | PidWait | Image | CodePage, &escposStatus },
        { RawLanguage::Tspl, "tspl", "TSPL 标签打印机", true, true, false, Dots | Dpi | BlackMark | Density | Speed,
            &tsplStatus },
        { RawLanguage::Zpl, "zpl", "ZPL 标签打印机", true, true, false, Dots | Dpi, &zplStatus },
    } };

} // namespace

std::span<const RawLanguageInfo> rawLanguages() { return Languages; }

const RawLanguageInfo& rawLanguage(RawLanguage language)
{
    for (const RawLanguageInfo& info : Languages)
        if (info.language == language)
            return info;
    return Languages.front();
}

const RawLanguageInfo* rawLanguageOfScheme(std::string_view scheme)
{
    for (const RawLanguageInfo& info : Languages)
        if (info.scheme == scheme)
            return &info;
    return nullptr;
}

} // namespace tarnvel::print
