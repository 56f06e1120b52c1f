#pragma once

#include "core/print/reportoutput.h"
#include "engine/reportengine.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnvel::cli {

// The report output of the headless runner: prints through the engine without a dialog, or,
// with a PDF folder, writes every printout to a PDF file of its own there
// ("0001-prt_1302-job42.pdf": numbered on from the files already in the folder, ending in the
// queue job's tag). A file appears only when it is whole; the temporary files of a run stopped
// while writing are removed by the next one. There is no preview without a desktop: a preview
// prints instead.
class RunOutput final : public ReportOutput {
public:
    RunOutput(engine::ReportEngine& engine, std::optional<std::filesystem::path> pdfFolder);

    Result<void> load(const std::string& path) override;
    Result<void> print() override;
    Result<void> preview() override;
    void setJobTag(std::string tag) override;
    // With a PDF folder: a file of that tag is there. Else the engine's spooler is asked.
    bool outputDone(const std::string& tag) override;
    OutputFacts lastOutput() const override { return m_engine.lastOutput(); }
    void setTakenHandler(std::function<void()> taken) override { m_engine.setTakenHandler(std::move(taken)); }
    void setRepeatMark(std::string mark) override { m_engine.setRepeatMark(std::move(mark)); }
    std::string templatePrinter() const override { return m_pdfFolder ? std::string() : m_engine.templatePrinter(); }

    // The PDF files written so far.
    const std::vector<std::filesystem::path>& written() const { return m_written; }

private:
    std::filesystem::path nextPdfPath();

    engine::ReportEngine& m_engine;
    std::optional<std::filesystem::path> m_pdfFolder;
    std::string m_templateName;
    std::string m_jobTag;
    int m_counter = 0;
    bool m_numberedFromFolder = false;
    std::vector<std::filesystem::path> m_written;
};

} // namespace tarnvel::cli
