#include "cli/runoutput.h"

#include "cli/clierror.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tarnvel::cli {

RunOutput::RunOutput(engine::ReportEngine& engine, std::optional<std::filesystem::path> pdfFolder)
    : m_engine(engine)
    , m_pdfFolder(std::move(pdfFolder))
{
}

Result<void> RunOutput::load(const std::string& path)
{
    m_templateName = std::filesystem::path(path).stem().string();
    return m_engine.load(path);
}

namespace {

// The number of a file this output wrote ("0042-prt_1302.pdf" gives 42); nothing for other files.
std::optional<int> pdfNumber(const std::filesystem::path& file)
{
    if (file.extension() != ".pdf")
        return std::nullopt;
    const std::string name = file.filename().string();
    const std::size_t dash = name.find('-');
    // Nine digits at most, so that the number and the one after it fit an int.
    if (dash == 0 || dash == std::string::npos || dash > 9)
        return std::nullopt;
    int number = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// A temporary file an earlier run left when it was stopped while writing one of its PDFs: the
// PDF's name and a suffix of six characters ("0042-prt_1302.pdf.a1B2c3"). It never became a PDF.
bool unfinishedPdf(const std::filesystem::path& file)
{
    const std::string suffix = file.extension().string();
    return suffix.size() == 7 && pdfNumber(file.parent_path() / file.stem()).has_value();
}

} // namespace

std::filesystem::path RunOutput::nextPdfPath()
{
    std::error_code ec;
    if (!m_numberedFromFolder) {
        // Continue after the highest number an earlier run left, so files sort in printing order.
        std::vector<std::filesystem::path> unfinished;
        for (std::filesystem::directory_iterator it(*m_pdfFolder, ec), end; !ec && it != end; it.increment(ec)) {
            if (const auto number = pdfNumber(it->path()))
                m_counter = std::max(m_counter, *number);
            else if (unfinishedPdf(it->path()))
                unfinished.push_back(it->path());
        }
        for (const auto& file : unfinished)
            std::filesystem::remove(file, ec);
        m_numberedFromFolder = true;
    }
    for (;;) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%04d-", ++m_counter);
        const std::string tag = m_jobTag.empty() ? std::string() : "-" + m_jobTag;
        const auto path = *m_pdfFolder
            / (prefix + (m_templateName.empty() ? std::string("report") : m_templateName) + tag + ".pdf");
        if (!std::filesystem::exists(path, ec))
            return path;
    }
}

Result<void> RunOutput::print()
{
    if (!m_pdfFolder)
        return m_engine.print();
    std::error_code ec;
    std::filesystem::create_directories(*m_pdfFolder, ec);
    if (ec)
        return makeError(CliError::PdfFolder, "cannot create the PDF folder: " + ec.message(), m_pdfFolder->string());
    const auto path = nextPdfPath();
    auto written = m_engine.exportPdf(path.generic_string()); // one kind of separator on Windows too
    if (written)
        m_written.push_back(path);
    return written;
}

Result<void> RunOutput::preview()
{
    return print();
}

void RunOutput::setJobTag(std::string tag)
{
    m_jobTag = tag;
    m_engine.setJobTag(std::move(tag));
}

bool RunOutput::outputDone(const std::string& tag)
{
    if (!m_pdfFolder)
        return m_engine.outputDone(tag);
    if (tag.empty())
        return false;
    // Files appear whole (renamed when complete), so a file of the tag is a finished printout.
    const std::string end = "-" + tag + ".pdf";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(*m_pdfFolder, ec), stop; !ec && it != stop; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (pdfNumber(it->path()) && name.size() > end.size() && name.ends_with(end))
            return true;
    }
    return false;
}

} // namespace tarnvel::cli
