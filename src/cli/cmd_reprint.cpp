// telvarix-cli reprint NUMBER [--printer P | --pdf FILE] [--copies N] [--dir FOLDER]
//
// Prints the newest printed document of that number in the print history again, from the
// tables it was printed from and with its template as it is now: to the printer it went to the
// first time, another printer, or a PDF file. The activity line (" 重打 NUMBER ... ok") goes to
// standard output. Nothing is told to the cloud. Exit status: 0 printed, 1 failed, 2 usage,
// 3 no such document in the history.

#include "cli/commands.h"
#include "cli/servicesetup.h"
#include "cli/timestamplog.h"
#include "core/common/visibletext.h"
#include "station/historystore.h"
#include "station/reprint.h"

#include <QGuiApplication>

#include <charconv>
#include <ostream>

namespace tarnvel::cli {

namespace {

constexpr int ExitNoSuchDocument = 3;
constexpr int MaxCopies = 999;

struct ReprintArguments {
    std::string number;
    station::ReprintTarget target;
    bool printerGiven = false;
    std::optional<std::filesystem::path> folder;
};

std::optional<std::string> parseArguments(CommandArgs args, ReprintArguments& out)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--printer" || a == "--pdf") {
            if (!hasValue)
                return a + " needs a value";
            if (out.printerGiven)
                return std::string("--printer 和 --pdf 只能选一个");
            out.printerGiven = true;
            out.target.kind = a == "--pdf" ? station::ReprintTarget::Kind::Pdf : station::ReprintTarget::Kind::Printer;
            out.target.where = args[++i];
        } else if (a == "--copies") {
            if (!hasValue)
                return "--copies 后面缺少数字";
            const std::string& text = args[++i];
            int copies = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), copies);
            if (ec != std::errc() || end != text.data() + text.size() || copies < 1 || copies > MaxCopies)
                return "--copies 应在 1 到 " + std::to_string(MaxCopies) + " 之间";
            out.target.copies = copies;
        } else if (a == "--dir") {
            if (!hasValue)
                return "--dir 后面缺少文件夹";
            out.folder = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return "未知的参数 " + a;
        } else if (out.number.empty()) {
            out.number = a;
        } else {
            return "多余的参数 " + a;
        }
    }
    if (out.number.empty())
        return std::string("缺少单据号 NUMBER");
    return std::nullopt;
}

} // namespace

int runReprint(const CommandContext& context, CommandArgs args)
{
    ReprintArguments arguments;
    if (auto problem = parseArguments(args, arguments)) {
        return usageError(context, "reprint", *problem);
    }
    const std::filesystem::path folder = arguments.folder.value_or(context.programFolder);
    SystemClock clock;
    TimestampLog log(context.out, clock);
    if (!std::filesystem::exists(station::HistoryStore::pathIn(folder))) {
        context.err << "telvarix-cli reprint: " << folder.string() << " 中没有打印记录\n";
        return ExitNoSuchDocument;
    }
    auto store = station::HistoryStore::openExisting(folder, clock, log);
    if (!store) {
        context.err << "telvarix-cli reprint: " << visibleText(store.error().text()) << "\n";
        return ExitFailed;
    }
    const auto found = (*store)->latestPrinted(arguments.number);
    if (!found) {
        context.err << "telvarix-cli reprint: " << visibleText(found.error().text()) << "\n";
        return ExitFailed;
    }
    if (!*found) {
        context.err << "telvarix-cli reprint: 打印记录中没有单据 " << arguments.number << "\n";
        return ExitNoSuchDocument;
    }

    selectOffscreenPlatform();
    int qtArgc = 1;
    char qtName[] = "telvarix-cli";
    char* qtArgv[] = { qtName, nullptr };
    QGuiApplication qt(qtArgc, qtArgv); // fonts, painting and printers

    station::Reprinter reprinter(**store, folder, log);
    {
        const platform::PasswordProtector protector;
        const platform::SettingsFile settingsFile(platform::SettingsFile::pathIn(QString::fromStdString(folder.string())), protector);
        reprinter.setReprintMark(settingsFile.load().reprintMark);
    }
    const Result<void> printed = reprinter.reprint(**found, arguments.target);
    log.flush();
    if (!printed) {
        context.err << "telvarix-cli reprint: " << visibleText(printed.error().text()) << "\n";
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace tarnvel::cli
