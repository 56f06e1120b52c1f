#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace tarnvel::cli {

// Exit codes shared by every command.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;
// run --once: the check ran to its end, but a job in it was not printed and acknowledged.
inline constexpr int ExitJobsFailed = 3;

// What a command gets from the runner.
struct CommandContext {
    std::filesystem::path programFolder; // the executable's folder, where its files live
    std::ostream& out;
    std::ostream& err;
};

using CommandArgs = std::span<const std::string>;

struct Command {
    std::string_view name;
    std::string_view usage; // arguments after the command name
    std::string_view summary;
    int (*run)(const CommandContext& context, CommandArgs args);
    std::string_view details = {}; // the options and exit codes, for COMMAND --help
};

// Every command, in the order the help lists them.
std::span<const Command> commands();

// A wrong command line, told the same way by every command: "telvarix-cli NAME: PROBLEM", the
// command's usage and where its help is, on standard error. Returns ExitUsage.
int usageError(const CommandContext& context, std::string_view command, std::string_view problem);

// One function per command, each in its own cmd_<name>.cpp.
int runCall(const CommandContext& context, CommandArgs args);
int runLogin(const CommandContext& context, CommandArgs args);
int runRun(const CommandContext& context, CommandArgs args);
int runRender(const CommandContext& context, CommandArgs args);
int runUpgrade(const CommandContext& context, CommandArgs args);
int runHistory(const CommandContext& context, CommandArgs args);
int runReprint(const CommandContext& context, CommandArgs args);
int runPrinterStatus(const CommandContext& context, CommandArgs args);

// The folder of the running executable.
std::filesystem::path programFolder(const char* argv0);

} // namespace tarnvel::cli
