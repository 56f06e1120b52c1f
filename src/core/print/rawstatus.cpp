/*
 * Turns the bytes a printer answers with into one PrinterCondition, and a condition into words and
 * an error code. The three decoders return at the first trouble they match, so the order of their
 * tests decides which one is told when several are set. Nothing here keeps state or talks to the
 * printer. RawSession sends the process-ID request built here and searches what comes back for the
 * matching answer, so both must format the id the same way.
 */
#include "core/print/rawstatus.h"

#include <algorithm>
#include <vector>

namespace tarnvel::print {

std::string_view conditionWords(PrinterCondition condition)
{
    switch (condition) {
    case PrinterCondition::Ready:
        return "打印机就绪";
    case PrinterCondition::CoverOpen:
        return "打印机盖未关";
    case PrinterCondition::PaperOut:
        return "打印机缺纸";
    case PrinterCondition::PaperJam:
        return "打印机卡纸";
    case PrinterCondition::RibbonOut:
        return "打印机碳带用完";
    case PrinterCondition::Offline:
        return "打印机离线";
    case PrinterCondition::Fault:
        return "打印机故障";
    case PrinterCondition::NoAnswer:
        return "打印机不回答状态";
    }
    // The switch has no default, so a compiler that checks enum switches can point at a new
    // condition without words; only a value outside the enumerators gets here.
    return "打印机故障";
}

// RawSession fails the job on any code returned here. NoAnswer has to stay without one, or a
// printer that cannot tell its status could never print.
std::optional<CoreError> conditionErrorCode(PrinterCondition condition)
{
    switch (condition) {
    case PrinterCondition::Ready:
    case PrinterCondition::NoAnswer:
        return std::nullopt;
    case PrinterCondition::CoverOpen:
        return CoreError::CoverOpen;
    case PrinterCondition::PaperOut:
        return CoreError::PaperOut;
    case PrinterCondition::PaperJam:
        return CoreError::PaperJam;
    case PrinterCondition::RibbonOut:
        return CoreError::RibbonOut;
    case PrinterCondition::Offline:
        return CoreError::PrinterOffline;
    case PrinterCondition::Fault:
        return CoreError::PrinterFault;
    }
    return CoreError::PrinterFault;
}

// The cause byte is tested before the general offline bit, which would hide the reason: printer
// 0x1A with offlineCause 0x16 has both 0x08 and 0x04 set and gives CoverOpen, not Offline.
PrinterCondition escposCondition(std::uint8_t printer, std::uint8_t offlineCause, std::uint8_t paper)
{
    if (offlineCause & 0x04)
        return PrinterCondition::CoverOpen;
    // Both paper bits must be set: 0x72 & 0x60 is 0x60 and counts as out, while 0x32 & 0x60 is
    // 0x20 and does not.
    if ((offlineCause & 0x20) || (paper & 0x60) == 0x60)
        return PrinterCondition::PaperOut;
    if (offlineCause & 0x40)
        return PrinterCondition::PaperJam;
    if (printer & 0x08)
        return PrinterCondition::Offline;
    return PrinterCondition::Ready;
}

// Status 0x06 has the 0x04 and 0x02 bits set and gives PaperOut, because that test comes first.
// Moving a test changes what the operator is told.
PrinterCondition tsplCondition(std::uint8_t status)
{
    if (status & 0x01)
        return PrinterCondition::CoverOpen;
    if (status & 0x04)
        return PrinterCondition::PaperOut;
    if (status & 0x02)
        return PrinterCondition::PaperJam;
    if (status & 0x08)
        return PrinterCondition::RibbonOut;
    if (status & 0x10)
        return PrinterCondition::Offline;
    if (status & 0x80)
        return PrinterCondition::Fault;
    return PrinterCondition::Ready; // 0x20: busy printing
}

namespace {

    // The comma-separated fields of the STX...ETX lines of a ~HS answer.
    std::vector<std::vector<std::string>> zplLines(std::string_view answer)
    {
        std::vector<std::vector<std::string>> lines;
        std::size_t pos = 0;
        while (true) {
            const std::size_t stx = answer.find('\x02', pos);
            if (stx == std::string_view::npos)
                break;
            // A line whose ETX has not arrived yet is left out, so a partial answer yields fewer
            // lines and zplCondition() returns nullopt for it.
            const std::size_t etx = answer.find('\x03', stx);
            if (etx == std::string_view::npos)
                break;
            std::vector<std::string> fields;
            std::string_view line = answer.substr(stx + 1, etx - stx - 1);
            while (true) {
                const std::size_t comma = line.find(',');
                // Empty fields are kept, so the count is always one more than the commas: "1,,0"
                // gives "1", "" and "0". On the last field comma is npos and substr takes the
                // rest.
                fields.emplace_back(line.substr(0, comma));
                if (comma == std::string_view::npos)
                    break;
                line = line.substr(comma + 1);
            }
            lines.push_back(std::move(fields));
            pos = etx + 1;
        }
        return lines;
    }

} // namespace

std::optional<PrinterCondition> zplCondition(std::string_view answer)
{
    const auto lines = zplLines(answer);
    // These counts also keep the fixed indexes used below within range.
    if (lines.size() < 2 || lines[0].size() != 12 || lines[1].size() != 11)
        return std::nullopt;
    const auto numeric = [](const std::string& field) {
        return !field.empty() && field.find_first_not_of("0123456789") == std::string::npos;
    };
    for (std::size_t i = 0; i < 2; ++i)
        if (!std::all_of(lines[i].begin(), lines[i].end(), numeric))
            return std::nullopt;
    const auto set = [](const std::string& field) { return field == "1"; };
    if (set(lines[1][2]))
        return PrinterCondition::CoverOpen;
    if (set(lines[0][1]))
        return PrinterCondition::PaperOut;
    if (set(lines[1][3]))
        return PrinterCondition::RibbonOut;
    if (set(lines[0][2]))
        return PrinterCondition::Offline;
    return PrinterCondition::Ready;
}

namespace {

    // Keeps the last four decimal digits, padded with zeros on the left: 7 gives "0007" and 12345
    // gives "2345". Ids that differ by a multiple of 10000 therefore look the same.
    std::string digits(unsigned id)
    {
        std::string d(4, '0');
        id %= 10000;
        for (int i = 3; i >= 0; --i, id /= 10)
            d[static_cast<std::size_t>(i)] = static_cast<char>('0' + id % 10);
        return d;
    }

} // namespace

// The length 7 is needed because the fifth byte is zero and would end a plain C string after four.
// The bytes 06 00 are the length of what follows, low byte first: 30 30 and the four digits.
std::string processIdRequest(unsigned id) { return std::string("\x1d\x28\x48\x06\x00\x30\x30", 7) + digits(id); }

// The closing zero byte is part of the answer, so a match needs all seven bytes and not just the
// digits.
std::string processIdAnswer(unsigned id) { return std::string("\x37\x22", 2) + digits(id) + std::string(1, '\0'); }

} // namespace tarnvel::print
