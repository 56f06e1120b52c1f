// telvarix-cli history [--number N] [--since YYYY-MM-DD] [--failed] [--json] [--dir FOLDER]
//
// Lists the print history of the program folder, newest first: one line per job and attempt
// (time, result, document number, type, printer, pages, copies, and why it failed), or with
// --json an array of objects. Rows are written as they are read, so that a history of any length
// lists in little memory. Exit status: 0 listed (also when there is no history yet),
// 1 the history cannot be read, 2 usage.

#include "cli/commands.h"
#include "cli/timestamplog.h"
#include "core/common/datetime.h"
#include "core/common/visibletext.h"
#include "station/historystore.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace tarnvel::cli {

namespace {

// What the command line asked for; folder stays unset without --dir, and runHistory then takes the
// program folder.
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

// One history entry as a JSON object. The keys are what scripts read, so renaming one breaks them.
// nlohmann::json sorts keys by name, so the order written here isn't the order printed.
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

// The array a history lists as, one object at a time, laid out as nlohmann's dump(2) of the
// whole array would be.
class JsonRows {
public:
    explicit JsonRows(std::ostream& out) : m_out(out) { }

    void add(const print::HistoryEntry& e)
    {
        std::string object = entryJson(e).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        // Raw line feeds are only the layout's (in strings they are escaped): indent one level more.
        std::string indented;
        indented.reserve(object.size() + 64);
        for (const char c : object) {
            indented += c;
            if (c == '\n')
                indented += "  ";
        }
        m_out << (m_empty ? "[\n  " : ",\n  ") << jsonWithVisibleControls(std::move(indented));
        m_empty = false;
    }
    void finish() { m_out << (m_empty ? "[]\n" : "\n]\n"); }

private:
    std::ostream& m_out;
    bool m_empty = true;
};

void writeLine(std::ostream& out, const print::HistoryEntry& e)
{
    const auto shown = [](const std::string& text) { return text.empty() ? std::string("-") : visibleText(text); };
    out << visibleText(e.started) << "  " << print::historyResultName(e.result) << "  " << visibleText(e.noteno) << "  "
        << shown(e.caption) << "  " << shown(e.printer) << "  " << e.pages << " 页 × " << e.copies;
    if (e.result == print::HistoryResult::Failed)
        out << "  " << visibleText(e.errorCode) << ": " << visibleText(e.errorText);
    out << "\n";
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
    JsonRows json(context.out);
    if (std::filesystem::exists(station::HistoryStore::pathIn(folder))) {
        auto store = station::HistoryStore::openExisting(folder, clock, log);
        if (!store) {
            context.err << "telvarix-cli history: " << visibleText(store.error().text()) << "\n";
            return ExitFailed;
        }
        const Result<void> listed = (*store)->each(arguments.filter, [&](const print::HistoryEntry& e) {
            if (arguments.json)
                json.add(e);
            else
                writeLine(context.out, e);
        });
        if (!listed) {
            // A listing cut short is no listing: the array is left open.
            context.err << "telvarix-cli history: " << visibleText(listed.error().text()) << "\n";
            return ExitFailed;
        }
    }
    if (arguments.json)
        json.finish();
    return ExitOk;
}

} // namespace tarnvel::cli
