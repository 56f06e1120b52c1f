#include "core/api/logincontroller.h"
#include "tests/support/notonwindows.h"
#include "core/print/printjournal.h"
#include "tests/integration/faults.h"
#include "tests/integration/service/cli_station.h"
#include "tests/support/smalldisk.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace tarnvel;
using namespace tarnvel::clitest;

// A station logged in to the sandbox's first print port, checking every second, with a template
// for the wholesale delivery note. Its runner checks right after its login.
struct LoggedInStation : Station {
    explicit LoggedInStation(testsupport::SandboxFixture& cloud)
        : Station(cloud)
    {
        std::ofstream(path("prt_1302.fr5").toStdString())
            << R"({"format":"tarnvel-report","version":1,"name":"批发出库单","bands":[{"name":"页眉","kind":"pageHeader","height":20,)"
               R"("objects":[{"name":"T","kind":"text","x":0,"y":0,"width":190,"height":10,"text":"出库单"}]}]})";
        setOption("refresh", "1");
        const auto login = run(loginArgs(*this, cloud.firstPrintPort()), "123456\n");
        EXPECT_EQ(login.exitCode, 0) << login.out << login.err;
    }

    QString pdfs() const { return QDir(folder()).filePath(QStringLiteral("pdf")); }
    int pdfCount() const { return static_cast<int>(QDir(pdfs()).entryList({ QStringLiteral("*.pdf") }, QDir::Files).size()); }
    QStringList runArgs(bool once) const
    {
        QStringList args { QStringLiteral("run"), QStringLiteral("--pdf-dir"), pdfs(), QStringLiteral("--dir"), folder() };
        args << (once ? QStringLiteral("--once") : QStringLiteral("--check-at-start"));
        return args;
    }
    std::string journal() const
    {
        std::ifstream in(path("telvarix.journal").toStdString());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// How many times the runner is killed right after a printout: a few in the suite, as many as
// TARNVEL_KILL_ROUNDS asks for in the soak run (bench/kill-soak.sh).
int killRounds()
{
    const char* asked = std::getenv("TARNVEL_KILL_ROUNDS");
    const int rounds = asked ? std::atoi(asked) : 0;
    return rounds > 0 ? rounds : 5;
}

int count(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// Catches a second printout after the program was killed between the printout and the
// acknowledgement: the acknowledgement is held up by the sandbox, the runner is killed while it
// waits, and the next run acknowledges the job from the journal instead of printing it again.
TEST(ServiceCliHealing, AKillBetweenPrintAndAcknowledgementPrintsNothingTwice)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
    ASSERT_TRUE(job.ok());
    cloud.addFault(testsupport::faults::heldThenDropped("overbackprint", 60000));

    QProcess process;
    station.start(process, station.runArgs(false));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (cloud.journal("overbackprint").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(cloud.journal("overbackprint").empty()) << process.readAllStandardOutput().toStdString();
    process.kill();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(station.pdfCount(), 1);
    EXPECT_TRUE(station.journal().starts_with(std::to_string(job->id) + "\t" + job->noteno + "\t"))
        << station.journal();
    EXPECT_NE(station.journal().find("\tprinted\t"), std::string::npos) << station.journal();
    cloud.clearFaults();
    ASSERT_EQ(cloud.queue().size(), 1u) << "the server never took the acknowledgement";
    // The row of a job whose acknowledgement was under way is on the disk.
    const auto history = station.run({ QStringLiteral("history"), QStringLiteral("--json"), QStringLiteral("--dir"), station.folder() });
    EXPECT_EQ(history.exitCode, 0) << history.err;
    EXPECT_EQ(count(history.out, "\"number\": \"" + job->noteno + "\""), 1) << history.out;
    EXPECT_EQ(count(history.out, "\"result\": \"printed\""), 1) << history.out;

    const auto again = station.run(station.runArgs(true));
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(count(again.out, "补发回执 " + job->noteno + " (已于 "), 1) << again.out;
    EXPECT_EQ(count(again.out, "正在打印"), 0) << again.out;
    EXPECT_EQ(station.pdfCount(), 1) << "printed twice";
    EXPECT_TRUE(cloud.queue().empty());
    EXPECT_EQ(station.journal(), "");
}

// Catches a second printout after a kill right after the printout, before the journal knew it
// was complete: the runner is killed the moment each PDF appears, once per job (killRounds()).
// A job left as printing is acknowledged without a printout when its file is there, printed when
// not; every job ends up printed exactly once (its queue id is in its file's name), none queued.
TEST(ServiceCliHealing, KillsRightAfterPrintoutsPrintNothingTwice)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    const int rounds = killRounds();
    std::set<std::int64_t> queued;
    for (int i = 0; i < rounds; ++i) {
        const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
        ASSERT_TRUE(job.ok());
        queued.insert(job->id);
    }

    const auto printouts = [&] {
        std::map<std::int64_t, int> byJob;
        const QRegularExpression named(QStringLiteral("^\\d{4}-prt_1302-job(\\d+)\\.pdf$"));
        for (const QString& file : QDir(station.pdfs()).entryList({ QStringLiteral("*.pdf") }, QDir::Files)) {
            const auto match = named.match(file);
            EXPECT_TRUE(match.hasMatch()) << file.toStdString();
            ++byJob[match.captured(1).toLongLong()];
        }
        return byJob;
    };
    int kills = 0;
    for (int round = 0; round < 2 * rounds && kills < rounds && !cloud.queue().empty(); ++round) {
        const int before = station.pdfCount();
        QProcess process;
        station.start(process, station.runArgs(false));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (station.pdfCount() == before && process.state() == QProcess::Running
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));
        if (station.pdfCount() > before)
            ++kills;
    }
    EXPECT_EQ(kills, rounds);
    for (int round = 0; round < 3 && !cloud.queue().empty(); ++round)
        (void)station.run(station.runArgs(true));

    EXPECT_TRUE(cloud.queue().empty());
    std::set<std::int64_t> printed;
    for (const auto& [id, times] : printouts()) {
        EXPECT_EQ(times, 1) << "job " << id << " printed " << times << " times";
        printed.insert(id);
    }
    EXPECT_EQ(printed, queued);
}

// Catches documents acknowledged as empty files: with the PDF folder on a full disk the runner
// wrote 0-byte PDFs and acknowledged them. The job now fails unprinted and stays queued, and
// prints once the disk has room again.
TEST(ServiceCliHealing, AFullDiskLeavesTheJobQueuedAndNoFile)
{
    tarnvel::testing::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
    ASSERT_TRUE(job.ok());
    ASSERT_TRUE(disk.fill());
    const QStringList args { QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--pdf-dir"), disk.path(),
        QStringLiteral("--dir"), station.folder() };

    const auto full = station.run(args);
    EXPECT_EQ(full.exitCode, 3) << full.out << full.err;
    EXPECT_NE(full.out.find("正在打印 " + job->noteno + " ... err4 磁盘空间不足 "), std::string::npos) << full.out;
    EXPECT_TRUE(QDir(disk.path()).entryList({ QStringLiteral("*.pdf*") }, QDir::Files).isEmpty());
    EXPECT_EQ(cloud.queue().size(), 1u) << "acknowledged without a printout";

    ASSERT_TRUE(disk.release());
    const auto room = station.run(args);
    EXPECT_EQ(room.exitCode, 0) << room.out << room.err;
    EXPECT_EQ(QDir(disk.path()).entryList({ QStringLiteral("*.pdf") }, QDir::Files).size(), 1);
    EXPECT_TRUE(cloud.queue().empty());
}

// Catches a stop that waited for the answer in hand (a slow or trickling server kept SIGTERM
// waiting until systemd killed the service): the call is interrupted, the runner ends at once,
// and the job it was printing stays queued.
TEST(ServiceCliHealing, AStopInterruptsTheCallInHand)
{
    TARNVEL_NOT_ON_WINDOWS("stops the runner from outside with SIGTERM; on Windows the runner stops on its console's events, which a test cannot send to a program without a console of its own");
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    ASSERT_TRUE(cloud.enqueue(sandbox::JobRequest { .progid = 1302 }).ok());
    sandbox::Fault slow;
    slow.action = "getwareouthbyidx";
    slow.kind = sandbox::FaultKind::Delay;
    slow.delayMs = 120000;
    cloud.addFault(slow);

    QProcess process;
    station.start(process, station.runArgs(false));
    // The header request has reached the cloud, which holds its answer back.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cloud.journal("getwareouthbyidx").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(cloud.journal("getwareouthbyidx").empty()) << process.readAllStandardOutput().toStdString();
    process.terminate();
    // Far less than the answer's delay, and than the 30 s a silent answer is given.
    ASSERT_TRUE(process.waitForFinished(10000)) << "the stop waited for the answer";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cloud.queue().size(), 1u);
    EXPECT_EQ(station.pdfCount(), 0);
}

// Catches "run --once" reporting success for jobs that stayed in the queue: a job without its
// template, and one printed whose acknowledgement was lost. A settings value out of range is
// reported once and replaced by the default instead of being sent.
TEST(ServiceCliHealing, RunOnceExitsThreeWhenAJobStaysQueued)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    station.setOption("hzfs", "7");
    station.setOption("sortfs", "-1");

    ASSERT_TRUE(cloud.enqueue(sandbox::JobRequest { .progid = 1302 }).ok());
    const auto printed = station.run(station.runArgs(true));
    EXPECT_EQ(printed.exitCode, 0) << printed.out << printed.err;
    EXPECT_EQ(count(printed.out, "设置文件中的 hzfs=7、sortfs=-1 无法使用，已改用默认值"), 1) << printed.out;
    const auto pages = cloud.journal("loadprintnotenox");
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages.front().payload.find(R"("hzfs":0,"sortfs":0)"), std::string::npos) << pages.front().payload;

    ASSERT_TRUE(cloud.enqueue(sandbox::JobRequest { .progid = 1402 }).ok()); // no template
    const auto missing = station.run(station.runArgs(true));
    EXPECT_EQ(missing.exitCode, 3) << missing.out << missing.err;
    EXPECT_NE(missing.out.find("文件未找到！"), std::string::npos) << missing.out;
    EXPECT_NE(missing.err.find("其中未打印或未确认 1 张"), std::string::npos) << missing.err;

    cloud.reset();
    ASSERT_TRUE(cloud.enqueue(sandbox::JobRequest { .progid = 1302 }).ok());
    sandbox::Fault drop;
    drop.action = "overbackprint";
    drop.kind = sandbox::FaultKind::Drop;
    cloud.addFault(drop);
    const auto lost = station.run(station.runArgs(true));
    EXPECT_EQ(lost.exitCode, 3) << lost.out << lost.err;
    EXPECT_NE(lost.out.find("ok 回执失败"), std::string::npos) << lost.out;
}

// Catches a service that stops for good after the cloud restarted (every check "接口调用失败！"
// until someone restarts it): it logs in again with its stored settings and prints on.
TEST(ServiceCliHealing, ARunnerLogsInAgainAfterTheCloudForgotItsSession)
{
    TARNVEL_NOT_ON_WINDOWS("stops the runner from outside with SIGTERM; on Windows the runner stops on its console's events, which a test cannot send to a program without a console of its own");
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);

    QProcess process;
    station.start(process, station.runArgs(false));
    std::string out;
    ASSERT_TRUE(waitForOutput(process, out, "本次检查完成(共打印 0张) ", 1)) << out;
    cloud.server().forgetSessions();
    const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
    ASSERT_TRUE(job.ok());
    EXPECT_TRUE(waitForOutput(process, out, "正在打印 " + job->noteno + " ... ok", 1)) << out;
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    out += process.readAllStandardOutput().toStdString();

    EXPECT_GE(count(out, "接口调用失败！"), 2) << out;
    EXPECT_EQ(count(out, "队列检查连续2次接口调用失败，用保存的设置重新登录..."), 1) << out;
    EXPECT_EQ(count(out, "重新登录成功，继续打印"), 1) << out;
    EXPECT_TRUE(cloud.queue().empty());
    EXPECT_EQ(station.option("linkok"), "1");
}

// Catches a stored password that cannot be unprotected (the key file is gone) being sent as the
// hash and stored again under a new key: it is reported and left as it is.
TEST(ServiceCliHealing, AnUnreadableStoredPasswordIsNeitherSentNorOverwritten)
{
    TARNVEL_NOT_ON_WINDOWS("Wine's DPAPI keeps no key file to remove");
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    const std::string stored = station.option("password");
    ASSERT_TRUE(QFile::remove(station.protector().keyFile()));
    cloud.clearJournal();

    const auto run = station.run(station.runArgs(true));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("保存的密码已损坏，请重新输入"), std::string::npos) << run.out;
    EXPECT_TRUE(cloud.journal("employelogin").empty());
    EXPECT_EQ(station.option("password"), stored);
    EXPECT_FALSE(QFile::exists(station.protector().keyFile())) << "no new key for an old value";

    // A password in the clear (an older version's file) is still read and sent.
    station.setOption("password", api::passwordHash(cloud.constants(), "123456"));
    const auto clear = station.run(station.runArgs(true));
    EXPECT_EQ(clear.exitCode, 0) << clear.out << clear.err;
}

// Catches the password hash taken from the command line only (every user sees it there) and
// access keys printed for anyone looking over the support person's shoulder.
TEST(ServiceCliHealing, CallReadsThePayloadFromStandardInputAndMasksAccessKeys)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    Station station(cloud);
    const std::string payload = R"({"quvesh":"20150107","accid":"1001","epno":"001","password":")"
        + api::passwordHash(cloud.constants(), "123456") + R"(","deviceno":")"
        + api::deviceNumber(cloud.constants(), "001") + R"(","devicetype":"PRT","all":1})";
    const QStringList args { QStringLiteral("call"), QStringLiteral("employelogin"), QStringLiteral("-"),
        QStringLiteral("--login-form"), QStringLiteral("--dir"), station.folder() };

    const auto masked = station.run(args, QByteArray::fromStdString(payload + "\n"));
    EXPECT_EQ(masked.exitCode, 0) << masked.out << masked.err;
    EXPECT_NE(masked.out.find(R"("ACCESSKEY":"***")"), std::string::npos) << masked.out;
    EXPECT_NE(masked.out.find(R"("ACCESSKEY0":"***")"), std::string::npos) << masked.out;
    EXPECT_NE(masked.out.find(R"("EPNAME":")"), std::string::npos) << masked.out;

    const auto shown = station.run(args + QStringList { QStringLiteral("--show-secrets") },
        QByteArray::fromStdString(payload));
    EXPECT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    EXPECT_EQ(shown.out.find("***"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(R"("ACCESSKEY":")"), std::string::npos) << shown.out;
}

} // namespace

namespace {

// The text of a PDF file, page by page (pdftotext marks page ends with a form feed).
std::string pdfText(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), file, QStringLiteral("-") });
    if (!process.waitForFinished(30000))
        return "<pdftotext failed>";
    return process.readAllStandardOutput().toStdString();
}

QStringList historyArgs(const LoggedInStation& station, QStringList more)
{
    return QStringList { QStringLiteral("history") } + more + QStringList { QStringLiteral("--dir"), station.folder() };
}

} // namespace

// Catches a printout missing from the history or listed without its printer and pages, a
// reprint whose pages differ from the first printout, a reprint that tells the cloud, and the
// exit codes of the two commands.
TEST(ServiceCliHistory, ListsWhatWasPrintedAndReprintsItToPdf)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
    ASSERT_TRUE(job.ok());
    const auto ran = station.run(station.runArgs(true));
    ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    ASSERT_EQ(station.pdfCount(), 1);
    const QString first = QDir(station.pdfs()).filePath(QDir(station.pdfs()).entryList({ QStringLiteral("*.pdf") })[0]);

    const auto listed = station.run(historyArgs(station, { QStringLiteral("--json") }));
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const auto rows = nlohmann::json::parse(listed.out);
    ASSERT_EQ(rows.size(), 1u) << listed.out;
    EXPECT_EQ(rows[0]["number"], job->noteno);
    EXPECT_EQ(rows[0]["type"], "批发出库单");
    EXPECT_EQ(rows[0]["result"], "acknowledged");
    EXPECT_EQ(rows[0]["printer"], first.toStdString());
    EXPECT_EQ(rows[0]["pages"], 1);
    EXPECT_TRUE(rows[0]["reprintable"].get<bool>());

    const QString again = QDir(station.folder()).filePath(QStringLiteral("again.pdf"));
    const auto reprinted = station.run({ QStringLiteral("reprint"), QString::fromStdString(job->noteno),
        QStringLiteral("--pdf"), again, QStringLiteral("--dir"), station.folder() });
    ASSERT_EQ(reprinted.exitCode, 0) << reprinted.out << reprinted.err;
    EXPECT_NE(reprinted.out.find(" 重打 " + job->noteno + " ... ok"), std::string::npos) << reprinted.out;
    EXPECT_EQ(pdfText(again), pdfText(first));
    EXPECT_EQ(cloud.journal("overbackprint").size(), 1u) << "a reprint was acknowledged";

    const auto both = station.run(historyArgs(station, { QStringLiteral("--number"), QString::fromStdString(job->noteno) }));
    EXPECT_EQ(count(both.out, job->noteno), 2) << both.out;
    EXPECT_EQ(count(both.out, "reprinted"), 1) << both.out;
    const auto failed = station.run(historyArgs(station, { QStringLiteral("--failed") }));
    EXPECT_EQ(failed.exitCode, 0);
    EXPECT_EQ(failed.out, "");

    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        { { QStringLiteral("reprint"), QStringLiteral("NOSUCH"), QStringLiteral("--dir"), station.folder() }, 3 },
        { { QStringLiteral("reprint"), QStringLiteral("--dir"), station.folder() }, 2 },
        { { QStringLiteral("reprint"), QStringLiteral("X"), QStringLiteral("--copies"), QStringLiteral("0") }, 2 },
        { { QStringLiteral("reprint"), QStringLiteral("X"), QStringLiteral("--pdf"), QStringLiteral("a.pdf"),
              QStringLiteral("--printer"), QStringLiteral("P") },
            2 },
        { historyArgs(station, { QStringLiteral("--since"), QStringLiteral("15.12.2026") }), 2 },
        { historyArgs(station, { QStringLiteral("--since"), QStringLiteral("2000-01-01") }), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(station.run(c.args).exitCode, c.exitCode);
    }
}

// A reprint of a receipt carries the line "重打" that the first printout has not, and none with
// "reprintmark=0"; a document that is no receipt reprints as it was (the test above).
TEST(ServiceCliHistory, AReprintedReceiptSaysSoUnlessTheSettingSaysNot)
{
    TARNVEL_NOT_ON_WINDOWS("reads its output back with poppler-utils, zbarimg or other Linux programs, which a Windows program cannot start under Wine");
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    const QString receipt = QDir(station.folder()).filePath(QStringLiteral("prt_1201.fr5"));
    QFile::remove(receipt);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARNVEL_TEMPLATES_DIR "/prt_1201.fr5"), receipt));
    const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1201 });
    ASSERT_TRUE(job.ok());
    const auto ran = station.run(station.runArgs(true));
    ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    ASSERT_EQ(station.pdfCount(), 1);
    const QString first = QDir(station.pdfs()).filePath(QDir(station.pdfs()).entryList({ QStringLiteral("*.pdf") })[0]);
    EXPECT_EQ(pdfText(first).find("重打"), std::string::npos);

    const auto reprintTo = [&](const QString& name) {
        const QString file = QDir(station.folder()).filePath(name);
        const auto reprinted = station.run({ QStringLiteral("reprint"), QString::fromStdString(job->noteno),
            QStringLiteral("--pdf"), file, QStringLiteral("--dir"), station.folder() });
        EXPECT_EQ(reprinted.exitCode, 0) << reprinted.out << reprinted.err;
        return pdfText(file);
    };
    const std::string marked = reprintTo(QStringLiteral("marked.pdf"));
    EXPECT_NE(marked.find("重打"), std::string::npos) << marked;

    // Edited by hand under [option].
    const QString ini = QDir(station.folder()).filePath(QStringLiteral("telvarix.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const qsizetype section = text.indexOf("[option]");
    ASSERT_GE(section, 0) << text.toStdString();
    text.insert(text.indexOf('\n', section) + 1, "reprintmark=0\n");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    const std::string plain = reprintTo(QStringLiteral("plain.pdf"));
    EXPECT_EQ(plain.find("重打"), std::string::npos) << plain;
    EXPECT_EQ(plain, pdfText(first));
}

// Catches a damaged history that stops printing, or after which nothing more is recorded.
TEST(ServiceCliHistory, ADamagedHistoryNeverStopsPrinting)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    {
        std::ofstream damaged(station.path("telvarix.history.db").toStdString(), std::ios::binary);
        for (int i = 0; i < 10000; ++i)
            damaged.put(static_cast<char>((i * 7919) % 251));
    }
    const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
    ASSERT_TRUE(job.ok());
    const auto ran = station.run(station.runArgs(true));
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_EQ(count(ran.out, "打印历史已损坏"), 1) << ran.out;
    EXPECT_EQ(station.pdfCount(), 1);
    EXPECT_TRUE(cloud.queue().empty());
    const QStringList aside = QDir(station.folder()).entryList({ QStringLiteral("telvarix.history.db.damaged-*") });
    EXPECT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();

    const auto listed = station.run(historyArgs(station, {}));
    EXPECT_EQ(count(listed.out, job->noteno), 1) << listed.out;
}

// Catches a reprint refused because its row cannot be written: with the history's disk full
// (SQLite cannot even make the WAL's index there) and with the history held by the sqlite3
// program in a transaction, the document prints again all the same and the line says that it
// is not in the history.
TEST(ServiceCliHistory, AReprintPrintsWhenItsRowCannotBeWritten)
{
    tarnvel::testing::SmallDisk disk(1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
    ASSERT_TRUE(job.ok());
    ASSERT_EQ(station.run(station.runArgs(true)).exitCode, 0);
    for (const char* name : { "telvarix.history.db", "prt_1302.fr5" })
        ASSERT_TRUE(QFile::copy(station.path(name), disk.filePath(QString::fromUtf8(name))));
    const bool haveProgram = std::system("command -v sqlite3 > /dev/null 2>&1") == 0;

    for (const bool full : { true, false }) {
        SCOPED_TRACE(full ? "a full disk" : "held by the sqlite3 program");
        const QString folder = full ? disk.path() : station.folder();
        FILE* holder = nullptr;
        if (full) {
            ASSERT_TRUE(disk.fill());
        } else {
            if (!haveProgram)
                continue;
            holder = ::popen(("sqlite3 '" + station.path("telvarix.history.db").toStdString() + "' > /dev/null 2>&1").c_str(), "we");
            ASSERT_NE(holder, nullptr);
            std::fputs("BEGIN EXCLUSIVE;\nINSERT INTO jobs(result) VALUES('failed');\n", holder);
            std::fflush(holder);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        const QString again = QDir(station.folder()).filePath(full ? QStringLiteral("full.pdf") : QStringLiteral("held.pdf"));
        const auto reprinted = station.run({ QStringLiteral("reprint"), QString::fromStdString(job->noteno),
            QStringLiteral("--pdf"), again, QStringLiteral("--dir"), folder });
        if (holder)
            ::pclose(holder);
        EXPECT_EQ(reprinted.exitCode, 0) << reprinted.out << reprinted.err;
        EXPECT_NE(reprinted.out.find(" 重打 " + job->noteno + " ... ok (未记入打印历史: "
                      + (full ? "磁盘空间不足" : "正被其他程序占用")),
            std::string::npos)
            << reprinted.out;
        EXPECT_TRUE(QFile::exists(again));
    }
}

// Catches a history held by another program taken for a damaged one, and the rows of the jobs
// printed meanwhile lost: the sqlite3 program holds it in a transaction from before the runner
// starts; every job prints; once it lets go, the runner writes every row, once.
TEST(ServiceCliHistory, AHistoryHeldWhilePrintingGetsEveryRowOnceFree)
{
    if (std::system("command -v sqlite3 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "the sqlite3 program is not installed";
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    ASSERT_TRUE(cloud.enqueue(sandbox::JobRequest { .progid = 1302 }).ok());
    ASSERT_EQ(station.run(station.runArgs(true)).exitCode, 0);
    std::set<std::int64_t> ids;
    for (int i = 0; i < 40; ++i) {
        const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
        ASSERT_TRUE(job.ok());
        ids.insert(job->id);
    }
    FILE* holder = ::popen(("sqlite3 '" + station.path("telvarix.history.db").toStdString() + "' > /dev/null 2>&1").c_str(), "we");
    ASSERT_NE(holder, nullptr);
    std::fputs("BEGIN EXCLUSIVE;\nINSERT INTO jobs(result) VALUES('failed');\n", holder);
    std::fflush(holder);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    QProcess process;
    station.start(process, station.runArgs(false));
    std::string out;
    const bool printed = waitForOutput(process, out, " ... ok", 40);
    ::pclose(holder);
    EXPECT_TRUE(printed) << out;
    // The next check writes what was kept.
    ASSERT_TRUE(waitForOutput(process, out, "本次检查完成", 2)) << out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (QFile::exists(station.path("telvarix.history.pending")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    out += process.readAllStandardOutput().toStdString();
    EXPECT_TRUE(cloud.queue().empty());
    EXPECT_EQ(out.find("损坏"), std::string::npos) << out;
    EXPECT_TRUE(QDir(station.folder()).entryList({ QStringLiteral("telvarix.history.db.damaged-*") }).isEmpty());

    const auto listed = station.run(historyArgs(station, { QStringLiteral("--json") }));
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const auto rows = nlohmann::json::parse(listed.out);
    std::map<std::int64_t, int> times;
    for (const auto& row : rows)
        ++times[row["queue_id"].get<std::int64_t>()];
    for (const std::int64_t id : ids)
        EXPECT_EQ(times[id], 1) << "job " << id;
    EXPECT_EQ(rows.size(), 41u);
}

// Catches a history that fills the disk of the program folder until the journal cannot be
// written and the jobs stay queued (104 printed, 96 left on a small disk): with the whole program
// folder on a small disk, every job prints and is acknowledged, the journal ends empty, and the
// disk keeps the free space the history must leave.
TEST(ServiceCliHistory, OnATinyDiskEveryJobPrintsAndTheJournalIsWritten)
{
    tarnvel::testing::SmallDisk disk(512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    LoggedInStation station(cloud);
    for (const QString& name : QDir(station.folder()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(station.folder()).filePath(name), disk.filePath(name))) << name.toStdString();
    {
        QFile ini(disk.filePath(QStringLiteral("telvarix.ini")));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        auto doc = settings::IniDocument::parse(ini.readAll().toStdString());
        ini.close();
        doc.set("history", "keep_free_mb", "0"); // what a row and its way into the file take stays free
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QByteArray::fromStdString(doc.text()));
    }
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(cloud.enqueue(sandbox::JobRequest { .progid = 1302 }).ok());

    // A check does not take every queued job: checks until none is left.
    std::string out;
    for (int check = 0; check < 8 && !cloud.queue().empty(); ++check) {
        const auto ran = station.run({ QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--pdf-dir"),
            station.pdfs(), QStringLiteral("--dir"), disk.path() });
        EXPECT_EQ(ran.exitCode, 0) << ran.out.substr(ran.out.size() > 3000 ? ran.out.size() - 3000 : 0) << ran.err;
        out += ran.out;
    }
    EXPECT_TRUE(cloud.queue().empty()) << cloud.queue().size() << " jobs stayed queued";
    EXPECT_EQ(count(out, " ... ok"), 200);
    EXPECT_EQ(count(out, "打印记录无法写入"), 0);
    EXPECT_EQ(station.pdfCount(), 200);
    EXPECT_GE(std::filesystem::space(disk.path().toStdString()).available, std::uintmax_t(128) << 10);
    // The oldest rows gave way; the newest is there to be printed again.
    const auto listed = station.run({ QStringLiteral("history"), QStringLiteral("--json"), QStringLiteral("--dir"), disk.path() });
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const auto rows = nlohmann::json::parse(listed.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), 200u);
    EXPECT_TRUE(rows[0]["reprintable"].get<bool>());
}
