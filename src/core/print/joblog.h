#pragma once

#include "core/common/logsink.h"
#include "core/print/printroutines.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnvel::print {

// The activity log as the print routines write it, telling a data fault once per job and run: a
// job whose data is at fault is offered again at every check, and would write the same line
// every few seconds. A job that ends as a fault with exactly the lines it wrote the last time it
// ended so is not logged again; a job that now prints, or fails another way, is logged in full
// (its lines are held back until it ends, so that nothing of a repeat shows). Jobs whose last
// run was not a fault pass straight through.
//
// What others write while a job runs (the history telling that it cannot be written) goes
// through aside(): held until the job's own lines are out, so that it never comes between the
// line a job begins ("正在打印 ... ") and the outcome words appended to it.
class JobLog final : public LogSink {
public:
    static constexpr std::size_t MaxRemembered = 1000;

    explicit JobLog(LogSink& target);

    void myShowAndSCROLL(std::string_view mess, std::string_view fs = {}) override;
    std::optional<std::uint64_t> lineMark() const override { return m_target.lineMark(); }
    LogSink& aside() { return m_aside; }

    // Around every job the queue hands over.
    void beginJob(std::int64_t id);
    void endJob(JobEnd end);
    // What the job in hand has logged so far, its lines joined by line feeds.
    std::string jobText() const;

private:
    struct Line {
        std::string mess;
        std::string fs;
        bool operator==(const Line&) const = default;
    };
    class Aside final : public LogSink {
    public:
        explicit Aside(JobLog& log) : m_log(log) { }
        void myShowAndSCROLL(std::string_view mess, std::string_view fs = {}) override;

    private:
        JobLog& m_log;
    };

    LogSink& m_target;
    Aside m_aside { *this };
    std::vector<Line> m_asideLines; // written while the job in hand ran
    std::optional<std::int64_t> m_job;
    bool m_holding = false;
    std::vector<Line> m_lines;
    std::map<std::int64_t, std::vector<Line>> m_lastFault; // by queue id
};

} // namespace tarnvel::print
