/*
 * Holds back one line so that later words can join it, and writes it when the next line, flush()
 * or the destructor comes.
 */
#include "cli/timestamplog.h"

#include <ostream>

namespace tarnvel::cli {

TimestampLog::TimestampLog(std::ostream& out, const Clock& clock)
    : m_out(out)
    , m_clock(clock)
{
}

TimestampLog::~TimestampLog()
{
    flush();
}

void TimestampLog::myShowAndSCROLL(std::string_view mess, std::string_view fs)
{
    std::lock_guard lock(m_mutex);
    // A "+" with nothing held starts a new line with its own time.
    if (fs == "+" && m_hasPending) {
        m_pending += mess;
        return;
    }
    writePending();
    m_pending = m_clock.now().toString() + " " + std::string(mess);
    m_hasPending = true;
}

void TimestampLog::flush()
{
    std::lock_guard lock(m_mutex);
    writePending();
}

// Callers already hold m_mutex, which one thread cannot lock twice.
void TimestampLog::writePending()
{
    if (!m_hasPending)
        return;
    m_out << m_pending << '\n';
    m_out.flush();
    m_pending.clear();
    m_hasPending = false;
}

} // namespace tarnvel::cli
