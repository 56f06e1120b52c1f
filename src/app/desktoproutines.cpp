/*
 * Runs the desktop program's print jobs through one object that owns the tables, function
 * registry, report engine, journal and job runner. desktopRoutines only returns a factory; the
 * object comes into being when that factory is called with a service context. After that a print
 * call passes straight to the job runner, and its JobEnd comes back unchanged.
 */
#include "app/desktoproutines.h"

#include "core/print/printjobs.h"
#include "core/print/printjournal.h"
#include "engine/functions.h"

namespace tarnvel::app {

namespace {

class DesktopRoutines final : public PrintRoutines {
public:
    DesktopRoutines(ServiceContext& context, const std::string& programFolder, engine::PreviewHandler preview)
        : m_engine(m_tables, m_functions, std::move(preview), &context.clock)
        , m_journal(print::PrintJournal::pathIn(programFolder), context.clock)
        , m_jobs(print::PrinterDeps { context.api, m_tables, m_engine, context.log,
              [&options = context.options] { return options.get(); }, programFolder, &m_journal })
    {
        (void)engine::registerReportFunctions(m_functions);
        // A journal that cannot be read is told in the log and construction goes on, so printing
        // stays available.
        if (const auto loaded = m_journal.load(); !loaded)
            context.log.myShowAndSCROLL("打印记录无法读取: " + loaded.error().text());
    }

    JobEnd myPrintbar(std::int64_t id, const std::string& epid, const std::string& houseid) override
    {
        return m_jobs.myPrintbar(id, epid, houseid);
    }
    JobEnd myPrintcalss(std::int64_t id, const std::string& classid) override
    {
        return m_jobs.myPrintcalss(id, classid);
    }
    JobEnd myPrintNoteh(std::int64_t progid, std::int64_t id, const std::string& idstr, const std::string& noteno) override
    {
        return m_jobs.myPrintNoteh(progid, id, idstr, noteno);
    }
    JobEnd myPrintNote(std::int64_t progid, std::int64_t id, const std::string& idstr, const std::string& noteno) override
    {
        return m_jobs.myPrintNote(progid, id, idstr, noteno);
    }

private:
    // The order matters: members are built top to bottom, and the engine takes the two above it
    // while the jobs take the tables, engine and journal.
    ReportTables m_tables;
    engine::FunctionRegistry m_functions;
    engine::ReportEngine m_engine;
    print::PrintJournal m_journal;
    print::PrintJobs m_jobs;
};

} // namespace

RoutinesFactory desktopRoutines(const QString& programFolder, engine::PreviewHandler preview)
{
    // `preview` is copied into each object, not moved, so the factory can be called again.
    return [folder = programFolder.toStdString(), preview = std::move(preview)](ServiceContext& context) {
        return std::make_unique<DesktopRoutines>(context, folder, preview);
    };
}

} // namespace tarnvel::app
