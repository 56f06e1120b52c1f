/*
 * Passes log lines to the target while recording those of the job in hand, so that a repeated data
 * fault can be kept silent. beginJob decides whether to hold lines back, and endJob compares them
 * with the last fault, then writes or drops them. Aside lines follow last.
 */
#include "core/print/joblog.h"

namespace tarnvel::print {

JobLog::JobLog(LogSink& target)
    : m_target(target)
{
}

void JobLog::myShowAndSCROLL(std::string_view mess, std::string_view fs)
{
    if (m_job)
        m_lines.push_back(Line { std::string(mess), std::string(fs) });
    if (!m_holding)
        m_target.myShowAndSCROLL(mess, fs);
}

void JobLog::Aside::myShowAndSCROLL(std::string_view mess, std::string_view fs)
{
    if (m_log.m_job)
        m_log.m_asideLines.push_back(Line { std::string(mess), std::string(fs) });
    else
        m_log.m_target.myShowAndSCROLL(mess, fs);
}

void JobLog::beginJob(std::int64_t id)
{
    m_job = id;
    m_lines.clear();
    // A first fault shows as it happens; only an id with a remembered fault is held.
    m_holding = m_lastFault.contains(id);
}

std::string JobLog::jobText() const
{
    std::string text;
    for (const Line& line : m_lines) {
        if (!text.empty() && line.fs != "+")
            text += '\n';
        text += line.mess;
    }
    return text;
}

void JobLog::endJob(JobEnd end)
{
    if (!m_job)
        return;
    const std::int64_t id = *m_job;
    m_job.reset();
    const auto last = m_lastFault.find(id);
    // Compared before m_lines is moved into the map below. Only an identical fault stays
    // unwritten; a held job that prints has its lines written and its entry erased.
    const bool repeat = end == JobEnd::JobFault && last != m_lastFault.end() && last->second == m_lines;
    if (m_holding && !repeat) {
        for (const Line& line : m_lines)
            m_target.myShowAndSCROLL(line.mess, line.fs);
    }
    m_holding = false;
    if (end == JobEnd::JobFault) {
        m_lastFault[id] = std::move(m_lines);
        // Queue ids grow: the lowest belong to the jobs least likely to come back.
        while (m_lastFault.size() > MaxRemembered)
            m_lastFault.erase(m_lastFault.begin());
    } else if (last != m_lastFault.end()) {
        m_lastFault.erase(last);
    }
    m_lines.clear();
    for (const Line& line : m_asideLines)
        m_target.myShowAndSCROLL(line.mess, line.fs);
    m_asideLines.clear();
}

} // namespace tarnvel::print
