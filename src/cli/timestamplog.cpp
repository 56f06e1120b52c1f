#include "cli/timestamplog.h"

#include "core/common/visibletext.h"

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
    // Texts from the cloud and from files are in the lines: none may start a line of its own.
    const std::string shown = visibleText(mess);
    if (fs == "+" && m_hasPending) {
        m_pending += shown;
        return;
    }
    writePending();
    m_pending = m_clock.now().toString() + " " + shown;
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
