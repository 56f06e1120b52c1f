#include "core/api/logincontroller.h"
#include "tests/support/notonwindows.h"
#include "tests/integration/service/cli_station.h"
#include "tests/support/files.h"
#include "tests/support/smalldisk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

using namespace tarnvel;
using namespace tarnvel::clitest;

// Catches a headless station that cannot be set up or run: the login applies the window's input
// rules (a lower-case account), stores what the window stores with the hash protected, and one
// run prints the queued job to a PDF file of its own, with "Preview" set, on time-stamped lines;
// a later run numbers its file after those already in the folder.
TEST(ServiceCli, LoginThenRunOnceToPdf)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    Station station(cloud);
    std::ofstream(station.path("prt_1302.fr5").toStdString())
        << R"({"format":"tarnvel-report","version":1,"name":"批发出库单","bands":[{"name":"页眉","kind":"pageHeader","height":20,)"
           R"("objects":[{"name":"T","kind":"text","x":0,"y":0,"width":190,"height":10,"text":"出库单"}]}]})";
    const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
    ASSERT_TRUE(job.ok());

    const auto login = station.run(loginArgs(station, cloud.firstPrintPort()), "123456\n");
    ASSERT_EQ(login.exitCode, 0) << login.out << login.err;
    EXPECT_NE(login.out.find(" 登录成功！"), std::string::npos) << login.out;
    EXPECT_EQ(station.option("accname"), "DEMO");
    EXPECT_EQ(station.option("epno"), "001");
    EXPECT_EQ(station.option("linkok"), "1");
    EXPECT_EQ(station.option("printid"), cloud.firstPrintPort());
    const std::string hash = api::passwordHash(cloud.constants(), "123456");
    const std::string stored = station.option("password");
    EXPECT_NE(stored, hash);
    EXPECT_EQ(station.protector().unprotectOrSelf(stored), hash);

    station.setOption("Preview", "1");
    const QString pdfs = QDir(station.folder()).filePath(QStringLiteral("pdf"));
    const auto run = station.run({ QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--pdf-dir"), pdfs,
        QStringLiteral("--dir"), station.folder() });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const QStringList lines = QString::fromStdString(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        EXPECT_TRUE(Stamped.match(line).hasMatch()) << line.toStdString();
    EXPECT_NE(run.out.find("预览需要桌面程序"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("本次检查完成(共打印 1张) "), std::string::npos) << run.out;
    // The job's line and the word appended when it printed come out as one line.
    const QString jobLine = QStringLiteral("正在打印 ") + QString::fromStdString(job->noteno) + QStringLiteral(" ... ok");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.endsWith(jobLine); }))
        << run.out;
    const QStringList written = QDir(pdfs).entryList({ QStringLiteral("*.pdf") }, QDir::Files);
    // The queue job is named in the file, so that a printout is found again after a kill.
    ASSERT_EQ(written, QStringList { QStringLiteral("0001-prt_1302-job%1.pdf").arg(job->id) }) << run.out;
    QFile pdf(QDir(pdfs).filePath(written.first()));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
    EXPECT_TRUE(cloud.queue(cloud.firstPrintPort()).empty()) << "the printed job was not acknowledged";

    // A later run numbers on after the highest number in the folder, not from 1 again; files
    // without a number of this output's form do not count.
    std::ofstream(QDir(pdfs).filePath(QStringLiteral("0041-prt_1607.pdf")).toStdString()) << "%PDF-";
    std::ofstream(QDir(pdfs).filePath(QStringLiteral("9999.pdf")).toStdString()) << "%PDF-";
    std::ofstream(QDir(pdfs).filePath(QStringLiteral("7000-notes.txt")).toStdString()) << "";
    const auto second = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
    ASSERT_TRUE(second.ok());
    const auto again = station.run({ QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--pdf-dir"), pdfs,
        QStringLiteral("--dir"), station.folder() });
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(QDir(pdfs).entryList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Name),
        (QStringList { written.first(), QStringLiteral("0041-prt_1607.pdf"),
            QStringLiteral("0042-prt_1302-job%1.pdf").arg(second->id), QStringLiteral("9999.pdf") }))
        << again.out;
}

// Catches a refused or incomplete login reported as success, a password taken from the command
// line, and an unknown port left without the list the operator has to choose from.
TEST(ServiceCli, LoginFailuresExitNonZero)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    Station station(cloud);

    const auto refused = station.run(loginArgs(station), "999999\n");
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_EQ(station.option("linkok"), "0");

    const auto noPort = station.run(loginArgs(station, "no-such-port"), "123456\n");
    EXPECT_EQ(noPort.exitCode, 1);
    EXPECT_NE(noPort.out.find("请选择打印端口！"), std::string::npos) << noPort.out;
    EXPECT_NE(noPort.err.find(cloud.firstPrintPort()), std::string::npos) << noPort.err;

    const auto noStdin = station.run({ QStringLiteral("login"), QStringLiteral("--account"), QStringLiteral("DEMO"),
        QStringLiteral("--employee"), QStringLiteral("001"), QStringLiteral("--password"), QStringLiteral("123456") });
    EXPECT_EQ(noStdin.exitCode, 2);
}

// Catches a login on a full disk that exited 0 with telvarix.ini cut short (its hand-edited
// "http=" and "refresh=" gone): the login itself goes through, but a station whose settings
// were not saved is not set up, so the command says so in its log and fails, and the file keeps
// what it held.
TEST(ServiceCli, LoginOnAFullDiskFailsAndKeepsTheSettings)
{
    tarnvel::testing::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    Station station(cloud);
    ASSERT_TRUE(cloud.writeProgramFolder(disk.path().toStdString()).ok());
    const QString ini = disk.filePath(QStringLiteral("telvarix.ini"));
    const QByteArray held = tarnvel::testing::readFile(ini) + "refresh=30\r\n";
    ASSERT_TRUE(tarnvel::testing::writeFile(ini, held));
    ASSERT_TRUE(disk.fill());

    QStringList args = loginArgs(station, cloud.firstPrintPort());
    args[args.indexOf(QStringLiteral("--dir")) + 1] = disk.path();
    const auto login = station.run(args, "123456\n");
    EXPECT_EQ(login.exitCode, 1) << login.out << login.err;
    EXPECT_NE(login.out.find(" 登录成功！"), std::string::npos) << login.out;
    EXPECT_NE(login.out.find(" 设置无法保存: 磁盘空间不足 " + QDir::toNativeSeparators(ini).toStdString()), std::string::npos)
        << login.out;
    EXPECT_EQ(tarnvel::testing::readFile(ini), held);
}

// Catches a runner that gives up when the server cannot be reached at start-up (an unattended
// station must keep trying at the check interval) and one that does not end cleanly on SIGTERM.
TEST(ServiceCli, RunRetriesWhileTheNetworkIsDownAndStopsOnSigterm)
{
    TARNVEL_NOT_ON_WINDOWS("stops the runner from outside with SIGTERM; on Windows the runner stops on its console's events, which a test cannot send to a program without a console of its own");
    const ClosedPort closed;
    ASSERT_GT(closed.port, 0);
    const std::string deadUrl = "http://127.0.0.1:" + std::to_string(closed.port);
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    Station station(cloud);
    station.setOption("http", deadUrl);
    station.setOption("accname", "DEMO");
    station.setOption("epno", "001");
    station.setOption("password", api::passwordHash(cloud.constants(), "123456"));
    station.setOption("printid", cloud.firstPrintPort());
    station.setOption("refresh", "1");

    const auto once = station.run({ QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--dir"), station.folder() });
    EXPECT_EQ(once.exitCode, 1) << once.out << once.err;
    EXPECT_NE(once.out.find("网络连接失败，请检查！"), std::string::npos) << once.out;
    EXPECT_EQ(station.option("printid"), cloud.firstPrintPort()) << "a failed start-up forgot the print port";

    QProcess process;
    station.start(process, { QStringLiteral("run"), QStringLiteral("--dir"), station.folder() });
    std::string out;
    EXPECT_TRUE(waitForOutput(process, out, "网络连接失败，请检查！", 2)) << out;
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

// Catches a runner that stops checking after the first check, or that a SIGTERM kills instead
// of ending it between jobs.
TEST(ServiceCli, RunChecksAtTheIntervalUntilSigterm)
{
    TARNVEL_NOT_ON_WINDOWS("stops the runner from outside with SIGTERM; on Windows the runner stops on its console's events, which a test cannot send to a program without a console of its own");
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    Station station(cloud);
    station.setOption("refresh", "1");
    ASSERT_EQ(station.run(loginArgs(station, cloud.firstPrintPort()), "123456\n").exitCode, 0);

    QProcess process;
    station.start(process, { QStringLiteral("run"), QStringLiteral("--dir"), station.folder() });
    std::string out;
    EXPECT_TRUE(waitForOutput(process, out, "本次检查完成(共打印 0张) ", 2)) << out;
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

#ifndef _WIN32
// Catches the runner's start-up warning about XDG_RUNTIME_DIR on a machine without a user session
// (CI, a system service), and a runtime folder adopted although another user could enter it.
TEST(ServiceCli, WithoutASessionRunsInAPrivateRuntimeFolder)
{
    const struct {
        const char* name;
        QFileDevice::Permissions planted; // a folder already there under the runtime folder's name
        bool warned;
    } cases[] = {
        { "fresh", {}, false },
        { "left by an earlier run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner, false },
        { "open to others", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
              | QFileDevice::ReadOther | QFileDevice::ExeOther, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString runtime = temp.filePath(QStringLiteral("telvarix-runtime-%1").arg(::geteuid()));
        if (c.planted.toInt() != 0) {
            ASSERT_TRUE(QDir().mkdir(runtime));
            ASSERT_TRUE(QFile::setPermissions(runtime, c.planted));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        QProcess process;
        process.setProcessEnvironment(env);
        // An empty program folder: Qt starts, then the run ends at once for want of a stored login
        // (the deployment file is the one beside the executable, the folder having none).
        process.start(QStringLiteral(TELVARIX_CLI), { QStringLiteral("run"), QStringLiteral("--once"),
            QStringLiteral("--dir"), temp.path() });
        ASSERT_TRUE(process.waitForFinished(60000));
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_NE(err.find("中没有保存的登录信息"), std::string::npos) << err;
        EXPECT_EQ(err.find("XDG_RUNTIME_DIR") != std::string::npos, c.warned) << err;
        const auto mode = std::filesystem::status(runtime.toStdString()).permissions();
        using std::filesystem::perms;
        EXPECT_EQ(mode & perms::all, c.warned ? (perms::owner_all | perms::others_read | perms::others_exec) : perms::owner_all);
    }
}
#endif

} // namespace

namespace {

// The commands as the runner's own help lists them: "  NAME USAGE" lines.
std::vector<std::string> listedCommands(const std::string& help)
{
    std::vector<std::string> names;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 2 && line.starts_with("  ") && line[2] != ' ')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
}

struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

Ran runCli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(TELVARIX_CLI), args);
    Ran ran;
    if (!process.waitForFinished(60000))
        return ran;
    ran.code = process.exitCode();
    ran.out = process.readAllStandardOutput().toStdString();
    ran.err = process.readAllStandardError().toStdString();
    return ran;
}

} // namespace

// Catches a subcommand whose --help is a usage error, a usage error worded its own way, a
// version that cannot be asked, and a manual page that misses a subcommand.
TEST(ServiceCli, EveryCommandHasItsHelpOneWordingForUsageErrorsAndItsManualEntry)
{
    const Ran version = runCli({ QStringLiteral("--version") });
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.starts_with("telvarix-cli ")) << version.out;

    const Ran help = runCli({ QStringLiteral("--help") });
    ASSERT_EQ(help.code, 0);
    const std::vector<std::string> names = listedCommands(help.out);
    ASSERT_GE(names.size(), 8u) << help.out;
    std::ifstream manual(std::string(TARNVEL_SOURCE_DIR) + "/packaging/deb/telvarix-cli.1");
    const std::string page((std::istreambuf_iterator<char>(manual)), {});
    ASSERT_FALSE(page.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const QString command = QString::fromStdString(name);
        const Ran own = runCli({ command, QStringLiteral("--help") });
        EXPECT_EQ(own.code, 0);
        EXPECT_TRUE(own.out.starts_with("用法: telvarix-cli " + name + " ")) << own.out;
        EXPECT_NE(own.out.find("退出码: 0 "), std::string::npos) << own.out;

        const Ran wrong = runCli({ command, QStringLiteral("--no-such-option") });
        EXPECT_EQ(wrong.code, 2);
        EXPECT_TRUE(wrong.err.starts_with("telvarix-cli " + name + ": ")) << wrong.err;
        EXPECT_NE(wrong.err.find("\n用法: telvarix-cli " + name + " "), std::string::npos) << wrong.err;
        EXPECT_NE(wrong.err.find("详见 telvarix-cli " + name + " --help"), std::string::npos) << wrong.err;

        std::string escaped;
        for (const char c : name)
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find(".B " + escaped), std::string::npos) << "not in the manual page";
    }
}
