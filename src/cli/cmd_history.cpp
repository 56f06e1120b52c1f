// telvarix-cli history [--number N] [--since YYYY-MM-DD] [--failed] [--json] [--dir FOLDER]
//
// Lists the print history of the program folder, newest first: one line per job and attempt
// (time, result, document number, type, printer, pages, copies, and why it failed), or with
// --json an array of objects. Exit status: 0 listed (also when there is no history yet),
// 1 the history cannot be read, 2 usage.

#include "cli/commands.h"
#include "cli/timestamplog.h"
#include "core/common/datetime.h"
#include "station/historystore.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace tarnvel::cli {

namespace {

struct HistoryArguments {
    station::HistoryFilter filter;
    bool json = false;
    std::optional<std::filesystem::path> folder;
};

std::optional<std::string> parseArguments(CommandArgs args, HistoryArguments& out)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--number") {
            if (!hasValue)
                return "--number 后面缺少单据号";
            out.filter.noteno = args[++i];
        } else if (a == "--since") {
            if (!hasValue)
                return "--since 后面缺少日期";
            const std::string& day = args[++i];
            const auto parsed = DateTime::parse(day);
            if (day.size() != 10 || !parsed)
                return "--since 的日期应写成 YYYY-MM-DD";
            out.filter.since = parsed->toDateString();
        } else if (a == "--failed") {
            out.filter.result = print::HistoryResult::Failed;
        } else if (a == "--json") {
            out.json = true;
        } else if (a == "--dir") {
            if (!hasValue)
                return "--dir 后面缺少文件夹";
            out.folder = args[++i];
        } else {
            return "未知的参数 " + a;
        }
    }
    return std::nullopt;
}

nlohmann::json entryJson(const print::HistoryEntry& e)
{
    return nlohmann::json {
        { "row", e.row },
        { "queue_id", e.queueId },
        { "progid", e.progid },
        { "number", e.noteno },
        { "type", e.caption },
        { "template", e.templateFile },
        { "printer", e.printer },
        { "pages", e.pages },
        { "copies", e.copies },
        { "started", e.started },
        { "ended", e.ended },
        { "result", print::historyResultName(e.result) },
        { "error_code", e.errorCode },
        { "error", e.errorText },
        { "reprintable", e.hasTables },
    };
}

} // namespace

int runHistory(const CommandContext& context, CommandArgs args)
{
    HistoryArguments arguments;
    if (auto problem = parseArguments(args, arguments)) {
        return usageError(context, "history", *problem);
    }
    const std::filesystem::path folder = arguments.folder.value_or(context.programFolder);
    SystemClock clock;
    TimestampLog log(context.err, clock);
    std::vector<print::HistoryEntry> entries;
    if (std::filesystem::exists(station::HistoryStore::pathIn(folder))) {
        auto store = station::HistoryStore::openExisting(folder, clock, log);
        if (!store) {
            context.err << "telvarix-cli history: " << store.error().text() << "\n";
            return ExitFailed;
        }
        auto listed = (*store)->list(arguments.filter);
        if (!listed) {
            context.err << "telvarix-cli history: " << listed.error().text() << "\n";
            return ExitFailed;
        }
        entries = std::move(*listed);
    }
    if (arguments.json) {
        nlohmann::json all = nlohmann::json::array();
        for (const print::HistoryEntry& e : entries)
            all.push_back(entryJson(e));
        context.out << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return ExitOk;
    }
    for (const print::HistoryEntry& e : entries) {
        context.out << e.started << "  " << print::historyResultName(e.result) << "  " << e.noteno << "  "
                    << (e.caption.empty() ? "-" : e.caption) << "  " << (e.printer.empty() ? "-" : e.printer) << "  "
                    << e.pages << " 页 × " << e.copies;
        if (e.result == print::HistoryResult::Failed)
            context.out << "  " << e.errorCode << ": " << e.errorText;
        context.out << "\n";
    }
    return ExitOk;
}

} // namespace tarnvel::cli
