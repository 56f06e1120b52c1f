#pragma once

#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/common/clock.h"
#include "core/common/logsink.h"
#include "core/memtable/memtable.h"
#include "core/print/reportoutput.h"
#include "core/queue/printjobs.h"
#include "tests/integration/sandbox_fixture.h"
#include "tests/support/recordinglog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

// What the print routines' tests need around the sandbox: a report output that records what
// reached it (the templates loaded and the tables as they stood at each print or preview), an
// activity log that keeps its lines, and a program folder with a template for every type.
namespace tarnvel::testsupport {

// A fake output's own refusal, which no log line explains.
enum class FakeOutputError { Refused };

constexpr std::string_view errorSpelling(FakeOutputError) { return "printer"; }

class RecordingOutput final : public ReportOutput {
public:
    struct Shown {
        bool preview = false;
        std::string templatePath;
        ReportTables tables; // the four tables when the report was printed or previewed
        std::string repeatMark; // the line above the document, if any
    };

    explicit RecordingOutput(const ReportTables& tables) : m_tables(tables) { }

    Result<void> load(const std::string& path) override
    {
        loads.push_back(path);
        return {};
    }
    Result<void> print() override { return show(false); }
    Result<void> preview() override { return show(true); }

    void setJobTag(std::string tag) override { jobTag = std::move(tag); }
    void setTakenHandler(std::function<void()> handler) override { m_taken = std::move(handler); }
    void setRepeatMark(std::string mark) override { repeatMark = std::move(mark); }
    std::string templatePrinter() const override { return printer; }
    OutputFacts lastOutput() const override { return { printer, 0, 0 }; }
    bool outputDone(const std::string& tag) override
    {
        return std::find(doneTags.begin(), doneTags.end(), tag) != doneTags.end();
    }

    std::vector<std::string> loads;
    std::vector<Shown> shown;
    std::string printer; // the templates' printer
    int attempts = 0; // outputs asked for, failed ones too
    bool fail = false; // the printer or the preview fails
    std::optional<Error> failure; // ... with this error
    std::string jobTag; // as the routine set it, while it prints
    std::vector<std::string> tags; // of the outputs, in order
    std::vector<std::string> doneTags; // the outputs a killed program completed
    std::string repeatMark; // as the routine set it, while it prints
    bool failAfterTaken = false; // a failure comes after the printer took the last byte
    std::function<void()> onTaken; // the test looks at the moment the last byte was taken

private:
    Result<void> show(bool preview)
    {
        ++attempts;
        const auto taken = [&] {
            if (!preview && m_taken)
                m_taken();
            if (!preview && onTaken)
                onTaken();
        };
        if (failAfterTaken && (failure || fail))
            taken();
        if (failure)
            return *failure;
        if (fail)
            return makeError(FakeOutputError::Refused, "printer refused the job");
        taken();
        shown.push_back({ preview, loads.empty() ? std::string() : loads.back(), m_tables, repeatMark });
        tags.push_back(jobTag);
        return {};
    }

    const ReportTables& m_tables;
    std::function<void()> m_taken;
};

// Field definitions in a compact form: "单据号:t20 单据日期:dt 总数量:n 特价:i 开班时间:d 商品图片:b";
// "SLOTS" stands for the fifteen size slot pairs.
inline std::vector<FieldDef> fieldDefs(const std::string& compact)
{
    std::vector<FieldDef> out;
    std::size_t pos = 0;
    while (pos < compact.size()) {
        std::size_t end = compact.find(' ', pos);
        if (end == std::string::npos)
            end = compact.size();
        const std::string item = compact.substr(pos, end - pos);
        pos = end + 1;
        if (item.empty())
            continue;
        if (item == "SLOTS") {
            for (int n = 1; n <= 15; ++n) {
                out.push_back({ "尺码" + std::to_string(n), FieldKind::Text, 10 });
                out.push_back({ "数量" + std::to_string(n), FieldKind::Number, 0 });
            }
            continue;
        }
        const std::size_t colon = item.rfind(':');
        const std::string name = item.substr(0, colon);
        const std::string kind = item.substr(colon + 1);
        if (kind[0] == 't')
            out.push_back({ name, FieldKind::Text, std::stoi(kind.substr(1)) });
        else if (kind == "n")
            out.push_back({ name, FieldKind::Number, 0 });
        else if (kind == "dt")
            out.push_back({ name, FieldKind::DateTime, 0 });
        else if (kind == "d")
            out.push_back({ name, FieldKind::Date, 0 });
        else if (kind == "i")
            out.push_back({ name, FieldKind::Integer, 0 });
        else if (kind == "b")
            out.push_back({ name, FieldKind::Blob, 0 });
        else
            ADD_FAILURE() << "bad field kind in " << item;
    }
    return out;
}

// A payload text against an expectation where "#" stands for one JSON number.
inline bool payloadMatches(const std::string& payload, const std::string& expected)
{
    std::string pattern;
    for (const char c : expected) {
        if (c == '#')
            pattern += "-?[0-9]+(\\.[0-9]+)?";
        else if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            pattern += std::string("\\") + c;
        else
            pattern += c;
    }
    return std::regex_match(payload, std::regex(pattern));
}

inline sandbox::JobRequest jobRequest(std::int64_t progid)
{
    sandbox::JobRequest request;
    request.progid = progid;
    return request;
}

inline const FieldValue* valueOf(const MemTable& table, std::size_t record, std::string_view field)
{
    return table.find(record, field);
}

inline bool isNull(const FieldValue* value)
{
    return value == nullptr || std::holds_alternative<std::monostate>(*value);
}

// The sandbox, a logged-in session, and the four print routines over recording fakes.
class PrintHarness {
public:
    PrintHarness()
        : folder(std::filesystem::temp_directory_path()
              / ("tarnvel-print-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++)))
    {
        std::filesystem::create_directories(folder);
        for (const char* prefix : { "prt_", "prth_" }) {
            for (int progid : { 1015, 1208, 1607, 1601, 1501, 1402, 1403, 1101, 1102, 1103, 1309, 1302, 1303, 1308,
                     1301, 1201, 1210 })
                std::ofstream(folder / (prefix + std::to_string(progid) + ".fr5")) << "template";
        }
    }
    ~PrintHarness()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    SandboxFixture cloud;
    api::Session session = cloud.session();
    api::CurlTransport transport { 5000, 30000 };
    SystemClock clock;
    api::ApiClient api { transport, session, cloud.constants(), clock };
    ReportTables tables;
    RecordingOutput output { tables };
    RecordingLog log;
    PrintOptions options;
    std::filesystem::path folder;
    print::PrintJobs jobs { print::PrinterDeps { api, tables, output, log, [this] { return options; }, folder.string() } };

    // The actions the sandbox received since the journal was last cleared, in order.
    std::vector<std::string> actions() const
    {
        std::vector<std::string> out;
        for (const auto& entry : cloud.journal())
            out.push_back(entry.action);
        return out;
    }
    std::vector<std::string> payloads(const std::string& action) const
    {
        std::vector<std::string> out;
        for (const auto& entry : cloud.journal(action))
            out.push_back(entry.payload);
        return out;
    }
    bool acknowledged() const { return !cloud.journal("overbackprint").empty(); }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
};

// One queued job of a type with the harness around it, and the sandbox's answers fetched
// directly, to be changed and sent back in place of the server's.
class PrintJobTest : public ::testing::Test {
protected:
    using Json = nlohmann::json;

    PrintHarness h;
    sandbox::QueuedJob job;

    void queue(std::int64_t progid)
    {
        ASSERT_TRUE(h.cloud.ok()) << h.cloud.error();
        h.cloud.reset();
        auto queued = h.cloud.enqueue(jobRequest(progid));
        ASSERT_TRUE(queued.ok()) << queued.error().text();
        job = *queued;
        h.cloud.clearJournal();
        h.log.lines.clear();
        h.output.shown.clear();
        h.output.tags.clear();
        h.output.fail = false;
        h.output.failure.reset();
    }

    // The job was not acknowledged: the server still offers it.
    bool stillQueued() const { return h.cloud.stillQueued(job.id); }

    Json fetch(const std::string& action, const api::PayloadBuilder& payload)
    {
        const auto body = h.api.call(action, payload, api::BlockForm::Session);
        EXPECT_TRUE(body.ok());
        Json answer = Json::parse(body.ok() ? *body : std::string("{}"));
        h.cloud.clearJournal();
        return answer;
    }

    static Json listOf(const Json& answer, const std::string& key)
    {
        const Json& value = answer.at(key);
        return value.is_string() ? Json::parse(value.get<std::string>()) : value;
    }
};

} // namespace tarnvel::testsupport
