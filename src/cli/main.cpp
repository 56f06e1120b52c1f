// telvarix-cli: the print service without a desktop, and tools for support staff.

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/servicesetup.h"
#include "platform/upgrade/programversion.h"

#include <array>
#include <iostream>
#include <vector>

namespace tarnvel::cli {
namespace {

// Adding a command: one row here, its cmd_<name>.cpp and its part of the manual page.
constexpr std::array Commands {
    Command { "call", "ACTION PAYLOAD|- [--login-form] [--show-secrets] [--dir FOLDER]",
        "按服务的方式调用一次接口，输出服务器的回答", runCall,
        "  PAYLOAD         接口参数 (JSON 文本)，\"-\" 从标准输入读取\n"
        "  --login-form    用登录时的签名方式 (getaccregbyname、employelogin)\n"
        "  --show-secrets  回答中的访问密钥不隐藏\n"
        "  --dir FOLDER    程序文件夹 (默认: 可执行文件所在的文件夹)\n"
        "退出码: 0 服务器已回答且未报告错误, 1 失败或服务器报告错误 (syserror), 2 用法错误\n" },
    Command { "login", "--account A --employee E --password-stdin [--port PRTID] [--dir FOLDER]",
        "像窗口一样登录，并保存本站的设置", runLogin,
        "  --account A       企业账号\n"
        "  --employee E      职员编号\n"
        "  --password-stdin  从标准输入读取密码\n"
        "  --port PRTID      打印端口 (不给出时列出账号的打印端口)\n"
        "  --dir FOLDER      程序文件夹\n"
        "退出码: 0 登录成功, 1 失败, 2 用法错误\n" },
    Command { "run", "[--once | --check-at-start] [--pdf-dir DIR] [--dir FOLDER]",
        "用保存的设置运行打印服务，运行日志输出到标准输出", runRun,
        "  --once            登录并检查一次打印队列后结束\n"
        "  --check-at-start  登录后立即检查打印队列，不等一个检查间隔\n"
        "  --pdf-dir DIR     打印到 DIR 中的 PDF 文件，而不是打印机\n"
        "  --dir FOLDER      程序文件夹\n"
        "退出码: 0 正常结束, 1 登录或检查失败, 2 用法错误, 3 (--once) 有单据未打印或未确认\n" },
    Command { "render", "TEMPLATE --data TABLES.json (-o OUT.pdf|OUT.png [--dpi N] | --print [PRINTER])",
        "用 JSON 给出的数据表输出报表格式，到 PDF、PNG 文件或打印机", runRender,
        "  --data TABLES.json  数据表 (A、B、C、D)\n"
        "  -o OUT.pdf|OUT.png  输出文件\n"
        "  --dpi N             PNG 的分辨率，36 到 1200 (默认 200)\n"
        "  --print [PRINTER]   打印到打印机 (默认: 报表格式中设定的打印机)\n"
        "退出码: 0 完成, 1 失败, 2 用法错误\n" },
    Command { "upgrade", "[--check] [--dir FOLDER]",
        "检查升级服务器上是否有更新的已签名版本，并安装", runUpgrade,
        "  --check       只检查，不安装\n"
        "  --dir FOLDER  程序文件夹\n"
        "退出码: 0 已安装 (--check: 有新版本), 1 失败, 2 用法错误, 3 没有更新的版本\n" },
    Command { "history", "[--number N] [--since YYYY-MM-DD] [--failed] [--json] [--dir FOLDER]",
        "列出打印记录，最新的在前", runHistory,
        "  --number N          只列出单据号 N\n"
        "  --since YYYY-MM-DD  只列出该日期以后的\n"
        "  --failed            只列出未打印的\n"
        "  --json              以 JSON 输出\n"
        "  --dir FOLDER        程序文件夹\n"
        "退出码: 0 完成, 1 失败, 2 用法错误\n" },
    Command { "reprint", "NUMBER [--printer P | --pdf FILE] [--copies N] [--dir FOLDER]",
        "重新打印打印记录中的单据，不向服务器确认", runReprint,
        "  --printer P   打印到打印机 P (默认: 原来的打印机)\n"
        "  --pdf FILE    输出到 PDF 文件\n"
        "  --copies N    份数，1 到 999\n"
        "  --dir FOLDER  程序文件夹\n"
        "退出码: 0 已打印, 1 失败, 2 用法错误, 3 打印记录中没有该单据\n" },
    Command { "printer-status", "ADDRESS", "询问小票或标签打印机 (escpos://、tspl://、zpl://...) 的状态", runPrinterStatus,
        "  ADDRESS  escpos://HOST[:PORT]、escpos:/dev/usb/lp0、escpos+cups://QUEUE\n"
        "           (或用 tspl、zpl 代替 escpos)，可带报表格式中的 ?设置\n"
        "退出码: 0 就绪, 1 未就绪或无法连接, 2 用法错误\n" },
};

// The caller picks the stream: standard output when help was asked for, standard error when the
// command line was wrong.
void printUsage(std::ostream& out)
{
    out << "用法: telvarix-cli 命令 [参数]\n"
           "      telvarix-cli 命令 --help    某个命令的说明\n"
           "      telvarix-cli --version      版本\n\n命令:\n";
    // Goes through the table in row order and leaves out the details, which only COMMAND --help
    // prints.
    for (const Command& command : Commands)
        out << "  " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
}

void printHelp(std::ostream& out, const Command& command)
{
    // The details in the table end with their own newline, so none is added here.
    out << "用法: telvarix-cli " << command.name << ' ' << command.usage << "\n" << command.summary << "\n\n"
        << command.details;
}

// Looks for a help flag anywhere after the command name, so "run --once --help" shows the help and
// logs in nowhere.
bool asksHelp(const std::vector<std::string>& args)
{
    // Starts at 1 because args[0] is the command name.
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--help" || args[i] == "-h")
            return true;
    return false;
}

} // namespace

// The table has static storage, so the returned span stays valid for the whole program.
std::span<const Command> commands() { return Commands; }

// Hands back the exit code so that a command can end with "return usageError(...)". For "render"
// without --data it writes the problem, the usage line of render and the pointer to its --help,
// then returns 2.
int usageError(const CommandContext& context, std::string_view command, std::string_view problem)
{
    context.err << "telvarix-cli " << command << ": " << problem << "\n";
    // A name that is not in the table just leaves out the usage line.
    for (const Command& known : Commands) {
        if (known.name == command)
            context.err << "用法: telvarix-cli " << known.name << ' ' << known.usage << "\n";
    }
    context.err << "详见 telvarix-cli " << command << " --help\n";
    return ExitUsage;
}

} // namespace tarnvel::cli

int main(int argc, char** argv)
{
    using namespace tarnvel::cli;
    provideRuntimeFolder();
    // Must come before the first output: on Windows it switches the streams to binary mode, and
    // text written earlier would get other line ends.
    prepareConsole();
    const std::vector<std::string> args = utf8Arguments(argc, argv);
    // The empty test has to stay first, since it keeps args[0] from being read when there are no
    // arguments. A missing command counts as a usage error (standard error, 2), while a request
    // for help succeeds (standard output, 0).
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? ExitUsage : ExitOk;
    }
    if (args[0] == "--version" || args[0] == "-V") {
        std::cout << "telvarix-cli " << tarnvel::upgrade::programVersion() << '\n';
        return ExitOk;
    }
    for (const Command& command : commands()) {
        if (args[0] != command.name)
            continue;
        // Checked before the command sees its arguments, so "reprint --help" succeeds although
        // NUMBER is missing.
        if (asksHelp(args)) {
            printHelp(std::cout, command);
            return ExitOk;
        }
        const CommandContext context { programFolder(argv[0]), std::cout, std::cerr };
        // Drops the command name: from "render a --data b" the command gets three arguments. The
        // span only points into args, which outlives the call. The result becomes the exit status,
        // and 3 differs by command: a job left in the queue for run --once, nothing newer for
        // upgrade, no such document for reprint.
        return command.run(context, CommandArgs(args).subspan(1));
    }
    // Reached only when no row matched, so there is no single usage line to show and the whole
    // list follows.
    std::cerr << "telvarix-cli: 未知的命令 \"" << args[0] << "\"\n";
    printUsage(std::cerr);
    return ExitUsage;
}
