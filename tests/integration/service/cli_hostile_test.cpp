// Hostile files and texts through the headless runner: templates nested deeper than any real
// one, texts from the cloud in the activity log and the history listing.
#include "core/common/visibletext.h"
#include "station/historystore.h"
#include "tests/integration/service/cli_station.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace tarnvel;
using namespace tarnvel::clitest;
using namespace std::string_literals;

// A document number that would write a line of its own and send the terminal commands.
const std::string HostileNumber = "SK1\n正在打印 FAKE-LINE ... ok\x1b[2J\x07"s + '\0' + "Z";

// The lines of the output, each without the time stamp in front.
std::vector<std::string> logLines(const std::string& out)
{
    std::vector<std::string> lines;
    for (const QString& line : QString::fromStdString(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.push_back(line.mid(20).toStdString());
    return lines;
}

bool hasRawControls(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\x1b' || c == '\x07' || c == '\0'; });
}

bool anyLine(const std::vector<std::string>& lines, const std::function<bool(const std::string&)>& test)
{
    return std::any_of(lines.begin(), lines.end(), test);
}

void copyTemplate(const Station& station, const char* name)
{
    std::filesystem::copy_file(std::filesystem::path(TARNVEL_TEMPLATES_DIR) / name, station.path(name).toStdString(),
        std::filesystem::copy_options::overwrite_existing);
}

// Catches a document number from the cloud that forges a log line of its own (a line feed in
// it), sends ESC, BEL or NUL to the terminal, through the activity log, `history` and
// `history --json`; and a queue row of a program id no routine knows that leaves no line.
TEST(ServiceCliHostile, CloudTextCannotForgeALineOrReachTheTerminalRaw)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    Station station(cloud);
    copyTemplate(station, "prt_1402.fr5");
    const auto documents = cloud.documents(1402);
    ASSERT_FALSE(documents.empty());
    ASSERT_TRUE(cloud.enqueue({ .progid = 1402, .noteno = HostileNumber, .noteid = documents.front().noteid }).ok());
    ASSERT_TRUE(cloud.enqueue({ .progid = -1201, .noteno = "SK-UNKNOWN" }).ok());
    ASSERT_EQ(station.run(loginArgs(station, cloud.firstPrintPort()), "123456\n").exitCode, 0);

    const auto run = station.run({ QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--pdf-dir"),
        QDir(station.folder()).filePath(QStringLiteral("pdf")), QStringLiteral("--dir"), station.folder() });
    EXPECT_FALSE(hasRawControls(run.out)) << run.out;
    const std::vector<std::string> lines = logLines(run.out);
    EXPECT_FALSE(anyLine(lines, [](const std::string& l) { return l.starts_with("正在打印 FAKE-LINE"); })) << run.out;
    EXPECT_TRUE(anyLine(lines, [](const std::string& l) { return l == "正在打印 " + visibleText(HostileNumber) + " ... ok"; }))
        << run.out;
    EXPECT_TRUE(anyLine(lines, [](const std::string& l) { return l == "正在打印 SK-UNKNOWN ... 单据类型 -1201 未知，未打印"; }))
        << run.out;
    ASSERT_EQ(cloud.queue().size(), 1u) << "the job of the unknown type was acknowledged, or the document not";

    const auto listed = station.run({ QStringLiteral("history"), QStringLiteral("--dir"), station.folder() });
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_FALSE(hasRawControls(listed.out)) << listed.out;
    EXPECT_NE(listed.out.find("  " + visibleText(HostileNumber) + "  "), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("\n正在打印 FAKE-LINE"), std::string::npos) << listed.out;

    const auto json = station.run({ QStringLiteral("history"), QStringLiteral("--json"), QStringLiteral("--dir"), station.folder() });
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_FALSE(hasRawControls(json.out)) << json.out;
    const auto parsed = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(parsed.is_array()) << json.out;
    EXPECT_TRUE(std::any_of(parsed.begin(), parsed.end(), [](const nlohmann::json& row) { return row.at("number") == HostileNumber; }))
        << "the JSON listing does not give the number as it is";
}

// Catches the history's failure line written between a job's line and the words that complete
// it ("正在打印 ... " on one line, "打印历史无法写入: ... ok" on the next).
TEST(ServiceCliHostile, AHistoryThatCannotBeWrittenLeavesTheJobsLineWhole)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    Station station(cloud);
    copyTemplate(station, "prt_1302.fr5");
    ASSERT_EQ(station.run(loginArgs(station, cloud.firstPrintPort()), "123456\n").exitCode, 0);
    const QStringList runArgs { QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--pdf-dir"),
        QDir(station.folder()).filePath(QStringLiteral("pdf")), QStringLiteral("--dir"), station.folder() };
    ASSERT_EQ(station.run(runArgs).exitCode, 0); // makes the history

    // Every row refused from now on, as a full disk would refuse it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(station::HistoryStore::pathIn(station.folder().toStdString()).string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON jobs BEGIN SELECT RAISE(ABORT, 'refused'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    const auto job = cloud.enqueue({ .progid = 1302 });
    ASSERT_TRUE(job.ok());
    const auto run = station.run(runArgs);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> lines = logLines(run.out);
    const auto jobLine = std::find(lines.begin(), lines.end(), "正在打印 " + job->noteno + " ... ok");
    ASSERT_NE(jobLine, lines.end()) << run.out;
    EXPECT_TRUE(anyLine(lines, [](const std::string& l) { return l.starts_with("打印历史无法写入: "); })) << run.out;
    EXPECT_TRUE(cloud.queue().empty());
}

// Catches a template nested 100 000 deep that takes the runner down (and with it every job
// behind it): `render` refuses it naming the file, and a run logs the refusal, leaves that job
// queued and prints the next one.
TEST(ServiceCliHostile, ADeeplyNestedTemplateIsRefusedAndTheJobsBehindItPrint)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    Station station(cloud);
    copyTemplate(station, "prt_1302.fr5");
    const std::string deep = R"({"format":"tarnvel-report","version":2,"bands":)" + std::string(100000, '[')
        + std::string(100000, ']') + "}";
    const std::string deepPath = station.path("prt_1402.fr5").toStdString();
    std::ofstream(deepPath) << deep;
    const std::string tablesPath = station.path("tables.json").toStdString();
    std::ofstream(tablesPath) << "{}";

    const auto rendered = station.run({ QStringLiteral("render"), QString::fromStdString(deepPath), QStringLiteral("--data"),
        QString::fromStdString(tablesPath), QStringLiteral("-o"), station.path("out.pdf") });
    EXPECT_EQ(rendered.exitCode, 1) << rendered.err;
    EXPECT_NE(rendered.err.find("the template nests too deeply (" + deepPath), std::string::npos) << rendered.err;

    const auto refused = cloud.enqueue({ .progid = 1402 });
    const auto printed = cloud.enqueue({ .progid = 1302 });
    ASSERT_TRUE(refused.ok() && printed.ok());
    ASSERT_EQ(station.run(loginArgs(station, cloud.firstPrintPort()), "123456\n").exitCode, 0);
    const auto run = station.run({ QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--pdf-dir"),
        QDir(station.folder()).filePath(QStringLiteral("pdf")), QStringLiteral("--dir"), station.folder() });
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err; // one job not printed
    const std::vector<std::string> lines = logLines(run.out);
    EXPECT_TRUE(anyLine(lines, [&](const std::string& l) {
        // The folder as the runner joins it (on Windows with a separator of its own before the name).
        return l.starts_with("报表格式 ") && l.find("prt_1402.fr5 无法读取: the template nests too deeply") != std::string::npos;
    })) << run.out;
    EXPECT_TRUE(anyLine(lines, [&](const std::string& l) { return l == "正在打印 " + printed->noteno + " ... ok"; })) << run.out;
    const auto left = cloud.queue();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().id, refused->id);
}

} // namespace
