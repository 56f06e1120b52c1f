// telvarix-cli render TEMPLATE --data TABLES.json (-o OUT.pdf|OUT.png | --print [PRINTER])
//
// Renders a template over tables given as JSON (datasets A to D: field definitions and
// records), so that templates can be checked and batch-rendered without the cloud. With
// --print the pages go to a printer (the template's own when none is named) instead of a file.

#include "cli/commands.h"
#include "core/common/visibletext.h"
#include "engine/expressions/functions.h"
#include "engine/expressions/tablesjson.h"
#include "engine/reportengine.h"

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

namespace tarnvel::cli {

namespace {

struct RenderArguments {
    std::string templatePath;
    std::string dataPath;
    std::string outputPath;
    std::optional<std::string> printer; // set, possibly empty, with --print
    int dpi = 200;
};

std::optional<std::string> parseArguments(CommandArgs args, RenderArguments& out)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--data" || a == "-d") {
            if (!hasValue)
                return "--data 后面缺少文件";
            out.dataPath = args[++i];
        } else if (a == "-o" || a == "--output") {
            if (!hasValue)
                return "-o 后面缺少文件";
            out.outputPath = args[++i];
        } else if (a == "--dpi") {
            if (!hasValue)
                return "--dpi 后面缺少数字";
            out.dpi = std::atoi(args[++i].c_str());
            if (out.dpi < 36 || out.dpi > 1200)
                return "--dpi 应在 36 到 1200 之间";
        } else if (a == "--print") {
            out.printer = std::string();
            if (hasValue && args[i + 1].rfind("-", 0) != 0)
                out.printer = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return "未知的参数 " + a;
        } else if (out.templatePath.empty()) {
            out.templatePath = a;
        } else {
            return "多余的参数 " + a;
        }
    }
    if (out.templatePath.empty())
        return std::string("缺少报表格式文件 TEMPLATE");
    if (out.dataPath.empty())
        return std::string("缺少 --data");
    if (out.outputPath.empty() && !out.printer)
        return std::string("请给出 -o OUT.pdf、-o OUT.png 或 --print");
    return std::nullopt;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    std::string tail = text.substr(text.size() - suffix.size());
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == suffix;
}

// Fonts, PDF and printing need a GUI application object; without a display it runs offscreen.
std::unique_ptr<QGuiApplication> startGui()
{
    if (QGuiApplication::instance())
        return nullptr;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "telvarix-cli";
    static char* argv[] = { name, nullptr };
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int runRender(const CommandContext& context, CommandArgs args)
{
    RenderArguments arguments;
    if (auto problem = parseArguments(args, arguments)) {
        return usageError(context, "render", *problem);
    }
    if (!std::filesystem::exists(std::filesystem::u8path(arguments.templatePath))) {
        // The service treats an absent template as an empty report; here it is surely a typo.
        context.err << "telvarix-cli render: 报表格式文件不存在 " << arguments.templatePath << "\n";
        return ExitFailed;
    }
    const auto gui = startGui();

    ReportTables tables;
    if (Result<void> ok = engine::loadTablesJsonFile(arguments.dataPath, tables); !ok) {
        context.err << "telvarix-cli render: " << visibleText(ok.error().text()) << "\n";
        return ExitFailed;
    }
    const engine::FunctionRegistry functions = engine::reportFunctionRegistry();
    engine::ReportEngine engine(tables, functions);
    if (Result<void> ok = engine.load(arguments.templatePath); !ok) {
        context.err << "telvarix-cli render: " << visibleText(ok.error().text()) << "\n";
        return ExitFailed;
    }

    Result<void> done;
    if (arguments.printer) {
        done = engine.printTo(*arguments.printer);
    } else if (endsWith(arguments.outputPath, ".png")) {
        done = engine.exportPng(arguments.outputPath, arguments.dpi);
    } else if (endsWith(arguments.outputPath, ".pdf")) {
        done = engine.exportPdf(arguments.outputPath);
    } else {
        return usageError(context, "render", "输出文件的扩展名应为 .pdf 或 .png");
    }
    if (!done) {
        context.err << "telvarix-cli render: " << visibleText(done.error().text()) << "\n";
        return ExitFailed;
    }
    context.out << "共 " << engine.prepared().pages.size() << " 页\n";
    return ExitOk;
}

} // namespace tarnvel::cli
