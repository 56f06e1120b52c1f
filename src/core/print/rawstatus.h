#pragma once

#include "core/common/coreerror.h"
#include "core/print/printeraddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnvel::print {

// What a raw printer says of itself. Where it reports several troubles at once, the one an
// operator has to fix first is told (an open cover also sets ESC/POS's offline bit).
enum class PrinterCondition {
    Ready,
    CoverOpen,
    PaperOut,
    PaperJam,  // also a cutter error
    RibbonOut,
    Offline,   // paused, or not reached at all
    Fault,     // any other error the printer reports
    NoAnswer,  // the printer takes bytes but answers no status
};

// The words for an operator or support staff ("打印机缺纸").
std::string_view conditionWords(PrinterCondition condition);

// The output error of a condition that fails a job; none for Ready and NoAnswer.
std::optional<CoreError> conditionErrorCode(PrinterCondition condition);

// ESC/POS real-time status bytes: DLE EOT 1 (printer), 2 (offline cause), 4 (paper sensor).
PrinterCondition escposCondition(std::uint8_t printer, std::uint8_t offlineCause, std::uint8_t paper);

// Whether a byte can be an answer to DLE EOT n at all: every such answer has bits 1 and 4 set
// and bits 0 and 7 clear. Anything else is noise on the line, not a status.
constexpr bool isEscposStatusByte(std::uint8_t b) { return (b & 0x93) == 0x12; }

// TSPL <ESC>!? answer byte.
PrinterCondition tsplCondition(std::uint8_t status);

// ZPL ~HS answer (three STX...ETX lines); nullopt while the first two lines are not all there,
// and for lines that are not a host status (the first has 12 numeric fields, the second 11).
std::optional<PrinterCondition> zplCondition(std::string_view answer);

// The process-ID request of ESC/POS (GS ( H) for the 4-digit id `id` % 10000, and the answer the
// printer gives once everything before it has been printed.
std::string processIdRequest(unsigned id);
std::string processIdAnswer(unsigned id);

} // namespace tarnvel::print
