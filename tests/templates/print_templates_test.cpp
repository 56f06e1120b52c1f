// Every default template printed as the service prints it: the sandbox cloud on loopback, one
// queued job of every type, the headless runner logging in and writing each printout to a PDF
// through the report engine, and the PDF's text read back with pdftotext.
#include "core/catalogue/catalogue.h"
#include "tests/integration/sandbox_fixture.h"
#include "tools/sandbox/business.h"
#include "tests/support/notonwindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tarnvel::testsupport {
namespace {

    namespace fs = std::filesystem;
    using sandbox::Fen;

    const fs::path BinDir = TARNVEL_BIN_DIR;
    const fs::path TemplatesDir = TARNVEL_TEMPLATES_DIR;

    std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

    std::string readFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs a shell command with `input` on its standard input; its output goes to `log`.
    int run(const std::string& command, const std::string& input, const fs::path& log)
    {
        const std::string line = command + " >>" + quoted(log) + " 2>&1";
        FILE* pipe = ::popen(line.c_str(), "w");
        if (!pipe)
            return -1;
        std::fputs(input.c_str(), pipe);
        const int status = ::pclose(pipe);
#ifdef _WIN32
        return status;
#else
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    }

    // 1234567 fen -> "12,345.67", as the templates print amounts.
    std::string amountText(Fen fen)
    {
        const bool negative = fen < 0;
        if (negative)
            fen = -fen;
        std::string whole = std::to_string(fen / 100);
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(static_cast<std::size_t>(i), ",");
        const Fen cents = fen % 100;
        return (negative ? "-" : "") + whole + "." + (cents < 10 ? "0" : "") + std::to_string(cents);
    }

    // What one printout must show: the document number, a detail line, the total. A label has no
    // number: its article's name stands for it; a shift report shows its shop instead.
    struct Expected {
        std::string number;
        std::string line;
        std::string total;
    };

    class DefaultTemplatesPrint : public ::testing::Test {
    protected:
        void SetUp() override
        {
            TARNVEL_NOT_ON_WINDOWS("reads the printed PDF with poppler-utils and other Linux programs");
            ASSERT_TRUE(cloud.ok()) << cloud.error();
            ASSERT_EQ(std::system("command -v pdftotext >/dev/null"), 0) << "pdftotext (poppler-utils) is missing";
            fs::create_directories(station);
            ASSERT_TRUE(cloud.writeProgramFolder(station.string()));
            for (const auto& entry : fs::directory_iterator(TemplatesDir))
                if (entry.path().extension() == ".fr5")
                    fs::copy_file(entry.path(), station / entry.path().filename());
            const int rc = run(quoted(BinDir / "telvarix-cli") + " login --account " + sandbox::DemoAccount
                    + " --employee " + sandbox::DemoEmployee + " --password-stdin --port " + cloud.firstPrintPort()
                    + " --dir " + quoted(station),
                std::string(sandbox::DemoPassword) + "\n", log);
            ASSERT_EQ(rc, 0) << readFile(log);
        }
        void TearDown() override
        {
            std::error_code ec;
            fs::remove_all(station, ec);
        }

        // Queues the jobs (one a type) and lets the runner check the queue until it is empty.
        std::map<std::int64_t, sandbox::QueuedJob> printAll(const std::vector<sandbox::JobRequest>& requests,
            const fs::path& pdfs)
        {
            std::map<std::int64_t, sandbox::QueuedJob> jobs;
            for (const sandbox::JobRequest& request : requests) {
                auto job = cloud.enqueue(request);
                EXPECT_TRUE(job) << request.progid;
                if (job)
                    jobs[request.progid] = *job;
            }
            fs::create_directories(pdfs);
            for (int check = 0; check < 4 && !cloud.queue(cloud.firstPrintPort()).empty(); ++check) {
                EXPECT_EQ(run(quoted(BinDir / "telvarix-cli") + " run --once --pdf-dir " + quoted(pdfs) + " --dir "
                                  + quoted(station),
                              "", log),
                    0)
                    << readFile(log);
            }
            EXPECT_TRUE(cloud.queue(cloud.firstPrintPort()).empty()) << readFile(log);
            return jobs;
        }

        // The text of the one PDF printed from `templateName` ("prt_1302"): "0001-prt_1302-job42.pdf".
        std::string pdfText(const fs::path& pdfs, const std::string& templateName)
        {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(pdfs)) {
                const std::string name = entry.path().filename().string();
                if (name.find("-" + templateName + "-job") != std::string::npos && name.ends_with(".pdf"))
                    found.push_back(entry.path());
            }
            EXPECT_EQ(found.size(), 1u) << templateName;
            if (found.size() != 1)
                return {};
            const fs::path text = station / (templateName + ".txt");
            EXPECT_EQ(std::system(("pdftotext -layout " + quoted(found.front()) + " " + quoted(text)).c_str()), 0);
            return readFile(text);
        }

        Expected expectedFor(const sandbox::QueuedJob& job) const
        {
            if (job.progid == 1015) {
                for (const sandbox::LabelList& list : business.labelLists) {
                    if (std::to_string(list.epid) != job.noteid || std::to_string(list.houseid) != job.houseid)
                        continue;
                    const sandbox::Article& a = business.articles[static_cast<std::size_t>(list.rows.front().article)];
                    return { a.name, "货号：" + a.wareno, "¥" + amountText(a.retail) };
                }
                ADD_FAILURE() << "no label list for the job";
                return {};
            }
            if (job.progid == 1208) {
                for (const sandbox::Shift& s : business.shifts) {
                    if (std::to_string(s.classid) != job.noteid)
                        continue;
                    Fen sales = 0;
                    for (const sandbox::ShiftItem& item : s.sales)
                        sales += item.b;
                    const sandbox::House* house = business.house(s.house);
                    return { house ? house->name : "?", s.sales.front().name, amountText(sales) };
                }
                ADD_FAILURE() << "no shift for the job";
                return {};
            }
            const sandbox::Document* doc = business.documentByNoteno(job.noteno);
            if (!doc) {
                ADD_FAILURE() << "no document " << job.noteno;
                return {};
            }
            if (doc->lines.empty())
                return { job.noteno, {}, amountText(doc->moneyCurr) };
            const sandbox::Article& a = business.articles[static_cast<std::size_t>(doc->lines.front().article)];
            return { job.noteno, a.wareno, amountText(doc->totalCurr()) };
        }

        void checkPrintouts(const std::map<std::int64_t, sandbox::QueuedJob>& jobs, const fs::path& pdfs,
            const std::string& prefix)
        {
            for (const auto& [progid, job] : jobs) {
                const std::string name = (progid == 1015 || progid == 1208 ? "prt_" : prefix) + std::to_string(progid);
                SCOPED_TRACE(name + " " + job.noteno);
                const std::string text = pdfText(pdfs, name);
                const Expected want = expectedFor(job);
                EXPECT_NE(text.find(want.number), std::string::npos) << "number " << want.number << "\n" << text;
                EXPECT_NE(text.find(want.line), std::string::npos) << "line " << want.line << "\n" << text;
                EXPECT_NE(text.find(want.total), std::string::npos) << "total " << want.total << "\n" << text;
            }
        }

        SandboxFixture cloud;
        sandbox::Business business = sandbox::generateBusiness(cloud.server().options().seed, cloud.constants());
        fs::path station = fs::temp_directory_path() / ("tarnvel-templates-" + std::to_string(::getpid()));
        fs::path log = station / "runner.log";
    };

    // Catches a default template that fails to load or lay out with real data (the job would
    // stay queued with "err4"), a header, detail or total field that prints empty because the
    // template names it differently from the pipeline, and a document whose lines or totals
    // fall off the form.
    TEST_F(DefaultTemplatesPrint, EveryStandardDocumentLabelAndShiftReportPrintsItsNumberLinesAndTotal)
    {
        std::vector<sandbox::JobRequest> progids { { .progid = 1015 }, { .progid = 1208 } };
        for (const print::DocumentType& t : print::documentTypes(print::Layout::Standard))
            progids.push_back({ .progid = t.progid });
        const fs::path pdfs = station / "pdf";
        checkPrintouts(printAll(progids, pdfs), pdfs, "prt_");
    }

    // The same for the size-across templates: one line per article and colour, the sizes in
    // fifteen columns headed by the records' own size names.
    TEST_F(DefaultTemplatesPrint, EverySizeAcrossDocumentPrintsItsNumberLinesSizesAndTotal)
    {
        const fs::path ini = station / "telvarix.ini";
        std::string settings = readFile(ini);
        const std::size_t section = settings.find("[option]");
        ASSERT_NE(section, std::string::npos) << settings;
        settings.insert(settings.find('\n', section) + 1, "sizeprt=1\r\n");
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << settings;

        std::vector<sandbox::JobRequest> progids;
        for (const print::DocumentType& t : print::documentTypes(print::Layout::SizeAcross))
            progids.push_back({ .progid = t.progid });
        const fs::path pdfs = station / "pdf-across";
        const auto jobs = printAll(progids, pdfs);
        checkPrintouts(jobs, pdfs, "prth_");

        // The size names head the columns: the first line's size group with its sizes in order.
        const sandbox::Document* doc = business.documentByNoteno(jobs.at(1302).noteno);
        ASSERT_NE(doc, nullptr);
        const sandbox::Article& a = business.articles[static_cast<std::size_t>(doc->lines.front().article)];
        const sandbox::SizeGroup& group = business.sizeGroups[static_cast<std::size_t>(a.sizeGroup)];
        std::string heading = "尺码组：" + group.no;
        for (const std::string& size : group.sizes)
            heading += " " + size;
        std::string text;
        for (const char c : pdfText(pdfs, "prth_1302")) {
            const bool space = c == ' ' || c == '\n';
            if (!space || (!text.empty() && text.back() != ' '))
                text += space ? ' ' : c;
        }
        EXPECT_NE(text.find(heading), std::string::npos) << heading << "\n" << text;
    }

    // The pages of a pdftotext text, spaces and line breaks removed ("第1页共22页").
    std::vector<std::string> pagesOf(const std::string& text)
    {
        std::vector<std::string> pages(1);
        for (const char c : text) {
            if (c == '\f')
                pages.emplace_back();
            else if (c != ' ' && c != '\n')
                pages.back() += c;
        }
        while (!pages.empty() && pages.back().empty())
            pages.pop_back();
        return pages;
    }

    // Catches a long document whose continuation pages lose the document number, the column
    // headings or the page count, page subtotals that do not restart on each page (their sum
    // would not be the document's quantity), and totals that do not come at the very end.
    TEST_F(DefaultTemplatesPrint, LongDeliveryNoteRepeatsItsHeaderOnEveryPageWithPageSubtotals)
    {
        const auto documents = cloud.documents(1302);
        ASSERT_FALSE(documents.empty());
        const auto longest = *std::max_element(documents.begin(), documents.end(),
            [](const auto& a, const auto& b) { return a.lines < b.lines; });
        ASSERT_GT(longest.lines, 30) << "the sandbox has no long delivery note";
        const fs::path pdfs = station / "pdf-long";
        printAll({ { .progid = 1302, .noteno = longest.noteno } }, pdfs);
        const sandbox::Document* doc = business.documentByNoteno(longest.noteno);
        ASSERT_NE(doc, nullptr);

        const std::vector<std::string> pages = pagesOf(pdfText(pdfs, "prt_1302"));
        ASSERT_GT(pages.size(), 1u);
        const std::string count = "共" + std::to_string(pages.size()) + "页";
        std::int64_t pageQuantities = 0;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            const std::string& page = pages[i];
            EXPECT_NE(page.find(longest.noteno), std::string::npos) << page;
            EXPECT_NE(page.find("第" + std::to_string(i + 1) + "页" + count), std::string::npos) << page;
            EXPECT_NE(page.find("序号货号商品名称"), std::string::npos) << page;
            const std::string subtotal = "本页小计数量：";
            const std::size_t at = page.find(subtotal);
            if (at == std::string::npos) {
                EXPECT_EQ(i + 1, pages.size()) << "only a last page without lines has no subtotal\n" << page;
                continue;
            }
            pageQuantities += std::stoll(page.substr(at + subtotal.size()));
        }
        EXPECT_EQ(pageQuantities, doc->totalQty());
        EXPECT_NE(pages.back().find(amountText(doc->totalCurr())), std::string::npos) << pages.back();
        EXPECT_NE(pages.back().find("合计金额（大写）"), std::string::npos) << pages.back();
        EXPECT_EQ(pages.front().find("合计金额（大写）"), std::string::npos) << pages.front();
    }

} // namespace
} // namespace tarnvel::testsupport
