#pragma once

#include "core/api/apiclient.h"
#include "core/common/clock.h"
#include "core/common/logsink.h"
#include "core/memtable/memtable.h"
#include "core/print/lastprinted.h"
#include "core/print/printjournal.h"
#include "core/print/printoptions.h"
#include "core/print/reportoutput.h"
#include "core/queue/printjobs.h"
#include "engine/expressions/functions.h"
#include "engine/output/systemspoolwatch.h"
#include "engine/reportengine.h"
#include "station/historystore.h"

#include <functional>
#include <memory>
#include <string>

namespace tarnvel::station {

// The report output a program prints through, made over the station's engine; an empty factory
// prints through the engine itself (printer or preview).
using OutputFactory = std::function<std::unique_ptr<ReportOutput>(engine::ReportEngine& engine)>;

// The print side of the station: the four tables, the report engine with the program's report
// functions, the output the program chose, the print journal with its tally, and the four print
// routines over them, which keep the last document of each template for the design sessions
// when asked to.
class StationPrinter {
public:
    struct Setup {
        api::ApiClient& api;
        LogSink& log;
        const Clock& clock;
        std::string programFolder;             // templates and telvarix.journal
        std::function<PrintOptions()> options; // the operator's choices when a job starts
        engine::PreviewHandler preview;        // shows a preview; empty where there is no desktop
        OutputFactory output;
        bool keepLastPrinted = false; // for design sessions; copying every job's tables costs
        HistoryLimits history {};     // [history] of the settings
        // Told how each printer the jobs used is doing; may be none.
        print::PrinterReports* printers = nullptr;
    };

    explicit StationPrinter(Setup setup);
    ~StationPrinter();

    // Reads the journal of printed, unacknowledged jobs; a journal that does not read is told in
    // the log ("打印记录无法读取: ...") and the station prints on with an empty one.
    // Then opens the print history (telvarix.history.db), which the jobs record into from then
    // on; its trouble is told in the log and the station prints on without it.
    void openJournal();

    PrintRoutines& routines() { return m_jobs; }
    ReportTables& tables() { return m_tables; }
    engine::ReportEngine& engine() { return m_engine; }
    const print::PrintJournal& journal() const { return m_journal; }
    const JobTally& tally() const { return m_tally; }
    // Thread-safe. Empty unless the set-up asked to keep the last documents.
    const print::LastPrinted& lastPrinted() const { return m_lastPrinted; }

    // The limits the history opens with; once it is open, those of its next prune.
    void setHistoryLimits(const HistoryLimits& limits);
    // Null until openJournal(), and when no history is kept.
    HistoryStore* history() const { return m_history.get(); }

private:
    // What the print routines record into: the history once it is open, nothing before.
    class HistoryRelay final : public print::PrintHistory {
    public:
        explicit HistoryRelay(const StationPrinter& printer)
            : m_printer(printer)
        {
        }
        std::string now() const override;
        std::int64_t record(const print::HistoryEntry& entry, const ReportTables* tables) override;
        void acknowledged(std::int64_t row) override;

    private:
        const StationPrinter& m_printer;
    };

    LogSink& m_log;
    const Clock& m_clock;
    std::string m_programFolder;
    HistoryLimits m_historyLimits;
    std::unique_ptr<HistoryStore> m_history;
    HistoryRelay m_historyRelay { *this };
    ReportTables m_tables;
    engine::FunctionRegistry m_functions;
    engine::ReportEngine m_engine;
    std::unique_ptr<ReportOutput> m_chosenOutput; // none: the engine prints
    // The system spooler the engine's jobs are followed at; none where it cannot be asked.
    std::unique_ptr<print::SpoolWatch> m_spoolWatch = engine::makeSystemSpoolWatch();
    print::PrintJournal m_journal;
    JobTally m_tally;
    print::LastPrinted m_lastPrinted;
    print::PrintJobs m_jobs;
};

} // namespace tarnvel::station
