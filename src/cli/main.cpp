// telvarix-cli: the print service without a desktop, and tools for support staff.

#include "cli/commands.h"
#include "cli/servicesetup.h"

#include <array>
#include <iostream>
#include <vector>

namespace tarnvel::cli {
namespace {

// Adding a command: one row here and its cmd_<name>.cpp.
constexpr std::array Commands {
    Command { "call", "ACTION PAYLOAD|- [--login-form] [--show-secrets] [--dir FOLDER]",
        "make one API call as the service does and print the response body", runCall },
    Command { "login", "--account A --employee E --password-stdin [--port PRTID] [--dir FOLDER]",
        "log in as the window does and store the station's settings", runLogin },
    Command { "run", "[--once | --check-at-start] [--pdf-dir DIR] [--dir FOLDER]",
        "run the print service with the stored settings, the activity log on standard output", runRun },
    Command { "render", "TEMPLATE --data TABLES.json (-o OUT.pdf|OUT.png [--dpi N] | --print [PRINTER])",
        "render a template over tables given as JSON, to a PDF or PNG file or a printer", runRender },
    Command { "upgrade", "[--check] [--dir FOLDER]",
        "check the upgrade host for a newer signed version and install it (exit 0 installed, 3 none newer)",
        runUpgrade },
    Command { "history", "[--number N] [--since YYYY-MM-DD] [--failed] [--json] [--dir FOLDER]",
        "list the print history, newest first", runHistory },
    Command { "reprint", "NUMBER [--printer P | --pdf FILE] [--copies N] [--dir FOLDER]",
        "print a document of the history again, never acknowledged (exit 0 printed, 1 failed, 3 not in the history)",
        runReprint },
    Command { "printer-status", "ADDRESS",
        "ask a receipt or label printer (escpos://, tspl://, zpl://...) its status (exit 0 ready, 1 not ready)",
        runPrinterStatus },
};

void printUsage(std::ostream& out)
{
    out << "usage: telvarix-cli COMMAND [ARGUMENTS]\n\ncommands:\n";
    for (const Command& command : Commands)
        out << "  " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
}

} // namespace
} // namespace tarnvel::cli

int main(int argc, char** argv)
{
    using namespace tarnvel::cli;
    provideRuntimeFolder();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? ExitUsage : ExitOk;
    }
    for (const Command& command : Commands) {
        if (args[0] == command.name) {
            const CommandContext context { programFolder(argv[0]), std::cout, std::cerr };
            return command.run(context, CommandArgs(args).subspan(1));
        }
    }
    std::cerr << "telvarix-cli: unknown command \"" << args[0] << "\"\n";
    printUsage(std::cerr);
    return ExitUsage;
}
