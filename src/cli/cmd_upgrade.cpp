// telvarix-cli upgrade [--check] [--dir FOLDER]
//
// The online upgrade of a station without a desktop. Reads telvarix.inf from the upgrade host of
// telvarix.deploy.ini, checks its signature with [upgrade] public_key and compares its version
// with this program's. With --check it only reports; otherwise it downloads the listed files
// beside the program, checks each one's size and SHA-256 and swaps them in (the replaced files
// kept as NAME.bak). The running process goes on with the old program: the service manager's
// restart of the runner starts the new one.
//
// An installed package is refused at once: its files belong to the package manager, and the
// system's software updates bring its new versions.
//
// Exit status: 0 installed (with --check: a newer version is available), 3 no newer version,
// 1 refused or failed (the program folder unchanged), 2 usage.

#include "cli/commands.h"
#include "cli/programfolder.h"
#include "core/api/deployconfig.h"
#include "core/common/pathtext.h"
#include "core/common/visibletext.h"
#include "platform/upgrade/programversion.h"
#include "platform/upgrade/upgrader.h"

#include <ostream>

namespace tarnvel::cli {

namespace {

constexpr int ExitNothingNewer = 3;

int refused(const CommandContext& context, const upgrade::Failure& failure)
{
    context.err << "telvarix-cli upgrade: " << failure.message().toStdString();
    if (!failure.detail.empty())
        context.err << " (" << failure.detail << ")";
    context.err << "\n";
    return ExitFailed;
}

void printNotes(std::ostream& out, const std::string& notes)
{
    std::size_t start = 0;
    while (start < notes.size()) {
        std::size_t end = notes.find('\n', start);
        if (end == std::string::npos)
            end = notes.size();
        out << "  " << visibleText(notes.substr(start, end - start)) << "\n";
        start = end + 1;
    }
}

} // namespace

int runUpgrade(const CommandContext& context, CommandArgs args)
{
    bool checkOnly = false;
    std::filesystem::path folder = context.programFolder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--check") {
            checkOnly = true;
        } else if (args[i] == "--dir" && i + 1 < args.size()) {
            folder = pathOfUtf8(args[++i]);
        } else {
            return usageError(context, "upgrade", "未知的参数或缺少值 " + args[i]);
        }
    }

    const QString executables = QString::fromStdU16String(executableFolder().u16string());
    if (platform::locateProgramFolder(executables).installed)
        return refused(context, upgrade::Failure { upgrade::FailureKind::ManagedBySystem, executables.toStdString() });

    const auto deploy = api::DeployConfig::load(utf8OfPath(deployFile(folder)));
    if (!deploy) {
        context.err << "telvarix-cli upgrade: " << visibleText(deploy.error().text()) << "\n";
        return ExitFailed;
    }
    upgrade::UpgradeSetup setup;
    setup.hostUrl = api::upgradeAddress(*deploy);
    setup.publicKey = deploy->upgradePublicKey;
    setup.programFolder = QString::fromStdString(utf8OfPath(std::filesystem::absolute(folder)));
    if (!setup.programFolder.endsWith(QLatin1Char('/')))
        setup.programFolder += QLatin1Char('/');
    setup.running = upgrade::Version::parse(upgrade::programVersion()).value_or(upgrade::Version {});

    context.out << "当前版本 " << setup.running.text() << "，升级服务器 " << setup.hostUrl << "\n";
    const upgrade::CheckResult check = upgrade::checkForUpdate(setup);
    if (check.failed)
        return refused(context, check.failure);
    if (!check.newer) {
        context.out << "没有更新的版本 (升级服务器提供 " << check.info.version.text() << ")\n";
        return ExitNothingNewer;
    }
    context.out << "有新版本 " << check.info.version.text() << ":\n";
    printNotes(context.out, check.info.notes);
    if (checkOnly)
        return ExitOk;

    if (auto failure = upgrade::downloadUpdate(setup, check.info))
        return refused(context, *failure);
    if (auto failure = upgrade::installUpdate(setup, check.info))
        return refused(context, *failure);
    context.out << "已安装 " << check.info.version.text() << ":";
    for (const upgrade::UpdateFile& file : check.info.files)
        context.out << " " << file.installName();
    context.out << " (被替换的文件保留为 NAME.bak)；请重新启动服务以运行新版本\n";
    return ExitOk;
}

} // namespace tarnvel::cli
