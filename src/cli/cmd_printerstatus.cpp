// printer-status: asks a receipt or label printer how it is, for support staff at the counter.

#include "cli/commands.h"
#include "core/common/coreerror.h"
#include "core/common/visibletext.h"
#include "core/print/printeraddress.h"
#include "core/print/rawstatus.h"
#include "engine/output/rawprint/rawprinter.h"

#include <ostream>

namespace tarnvel::cli {

namespace {

    std::string_view englishWords(print::PrinterCondition condition)
    {
        switch (condition) {
        case print::PrinterCondition::Ready:
            return "ready";
        case print::PrinterCondition::CoverOpen:
            return "cover open";
        case print::PrinterCondition::PaperOut:
            return "paper out";
        case print::PrinterCondition::PaperJam:
            return "paper jam or cutter error";
        case print::PrinterCondition::RibbonOut:
            return "ribbon out";
        case print::PrinterCondition::Offline:
            return "offline";
        case print::PrinterCondition::Fault:
            return "printer error";
        case print::PrinterCondition::NoAnswer:
            return "connected, but the printer answers no status";
        }
        return "printer error";
    }

} // namespace

// Exit 0 when the printer says it is ready, 1 for anything else (a fault, no answer, not reached),
// 2 for a wrong command line or an address that does not read.
int runPrinterStatus(const CommandContext& context, CommandArgs args)
{
    if (args.size() != 1 || args[0].starts_with("-"))
        return usageError(context, "printer-status", args.empty() ? "缺少打印机地址 ADDRESS" : "只需要一个打印机地址 ADDRESS");
    const Result<print::PrinterAddress> address = print::parsePrinterAddress(args[0]);
    if (!address) {
        return usageError(context, "printer-status", "打印机地址无法识别: " + visibleText(address.error().text()));
    }
    const Result<print::RawStatus> status = engine::rawPrinterStatus(*address);
    if (!status
        && (status.error().code == CoreError::NotADevice || status.error().code == CoreError::NoPermission
            || status.error().code == CoreError::NoSerialPermission)) {
        context.out << outputFaultText(*status.error().code.as<CoreError>(), address->text) << "\n";
        return ExitFailed;
    }
    if (!status) {
        // Not reached at all: told as offline, with the reason.
        context.out << address->text << ": " << print::conditionWords(print::PrinterCondition::Offline) << " ("
                    << englishWords(print::PrinterCondition::Offline) << ": " << status.error().message << ")\n";
        return ExitFailed;
    }
    const print::PrinterCondition condition = status->condition;
    context.out << address->text << ": " << print::conditionWords(condition) << " (" << englishWords(condition);
    if (condition == print::PrinterCondition::NoAnswer && address->link == print::RawLinkKind::CupsQueue)
        context.out << "; a raw system queue passes no status back";
    context.out << ")\n";
    return condition == print::PrinterCondition::Ready ? ExitOk : ExitFailed;
}

} // namespace tarnvel::cli
