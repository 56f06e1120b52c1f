#include "station/stationprinter.h"

namespace tarnvel::station {

namespace {

engine::FunctionRegistry reportFunctions()
{
    engine::FunctionRegistry functions;
    (void)engine::registerReportFunctions(functions);
    return functions;
}

} // namespace

StationPrinter::StationPrinter(Setup setup)
    : m_log(setup.log)
    , m_functions(reportFunctions())
    , m_engine(m_tables, m_functions, std::move(setup.preview), &setup.clock)
    , m_chosenOutput(setup.output ? setup.output(m_engine) : nullptr)
    , m_journal(print::PrintJournal::pathIn(setup.programFolder), setup.clock)
    , m_jobs(print::PrinterDeps { setup.api, m_tables, m_chosenOutput ? *m_chosenOutput : m_engine, setup.log,
          std::move(setup.options), setup.programFolder, &m_journal, &m_tally,
          setup.keepLastPrinted ? &m_lastPrinted : nullptr })
{
}

void StationPrinter::openJournal()
{
    if (const auto loaded = m_journal.load(); !loaded)
        m_log.myShowAndSCROLL("打印记录无法读取: " + loaded.error().text());
}

} // namespace tarnvel::station
