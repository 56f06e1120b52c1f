/*
 * Wires the tables, engine, output, journal and print jobs together at construction, while the
 * history store arrives later. The jobs get a relay that looks the store up on each call, so a job
 * that runs before openJournal() has filled it prints without being recorded.
 */
#include "core/common/coreerror.h"
#include "core/common/pathtext.h"
#include "station/stationprinter.h"

namespace tarnvel::station {

// Relies on the member order in the header: m_jobs is declared last because it is handed the
// engine, the chosen output, the journal and the spool watch, which must exist by then.
StationPrinter::StationPrinter(Setup setup)
    : m_log(setup.log)
    , m_clock(setup.clock)
    , m_programFolder(setup.programFolder)
    , m_historyLimits(setup.history)
    , m_functions(engine::reportFunctionRegistry())
    , m_engine(m_tables, m_functions, std::move(setup.preview), &setup.clock)
    , m_chosenOutput(setup.output ? setup.output(m_engine) : nullptr)
    , m_journal(print::PrintJournal::pathIn(pathOfUtf8(setup.programFolder)), setup.clock)
    , m_jobs(print::PrinterDeps { setup.api, m_tables, m_chosenOutput ? *m_chosenOutput : m_engine, setup.log,
          std::move(setup.options), setup.programFolder, &m_journal, &m_tally,
          setup.keepLastPrinted ? &m_lastPrinted : nullptr, nullptr, &m_historyRelay,
          nullptr, m_spoolWatch.get(), setup.printers })
{
}

StationPrinter::~StationPrinter()
{
    // The history logs through the job log, which goes first otherwise.
    m_history.reset();
}

void StationPrinter::openJournal()
{
    if (const auto loaded = m_journal.load(); !loaded) {
        if (loaded.error().code == CoreError::JournalTooLarge)
            m_log.myShowAndSCROLL("打印记录文件超过 1 MB，只读取了它最后的 1 MB: " + loaded.error().where);
        else
            m_log.myShowAndSCROLL("打印记录无法读取: " + loaded.error().text());
    }
    // A repeated call loads the journal again but keeps a store that is already open.
    if (!m_history)
        m_history = HistoryStore::openForService(pathOfUtf8(m_programFolder), m_historyLimits, m_clock, m_jobs.asideLog());
}

void StationPrinter::setHistoryLimits(const HistoryLimits& limits)
{
    // Stored even while no history is open, since openJournal() passes them on when it opens one.
    m_historyLimits = limits;
    if (m_history)
        m_history->setLimits(limits);
}

std::string StationPrinter::HistoryRelay::now() const
{
    return m_printer.m_history ? m_printer.m_history->now() : std::string();
}

// Without a store nothing is written and the row is 0.
std::int64_t StationPrinter::HistoryRelay::record(const print::HistoryEntry& entry, const ReportTables* tables)
{
    return m_printer.m_history ? m_printer.m_history->record(entry, tables) : 0;
}

void StationPrinter::HistoryRelay::acknowledged(std::int64_t row)
{
    if (m_printer.m_history)
        m_printer.m_history->acknowledged(row);
}

} // namespace tarnvel::station
