#include "cli/runoutput.h"

#include <cstdio>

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

std::filesystem::path RunOutput::nextPdfPath()
{
    std::error_code ec;
    for (;;) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%04d-", ++m_counter);
        const auto path = *m_pdfFolder / (prefix + (m_templateName.empty() ? std::string("report") : m_templateName) + ".pdf");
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
        return makeError("pdf-folder", "cannot create the PDF folder: " + ec.message(), m_pdfFolder->string());
    const auto path = nextPdfPath();
    auto written = m_engine.exportPdf(path.string());
    if (written)
        m_written.push_back(path);
    return written;
}

Result<void> RunOutput::preview()
{
    return print();
}

} // namespace tarnvel::cli
