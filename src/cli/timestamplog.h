#pragma once

#include "core/common/clock.h"
#include "core/common/logsink.h"

#include <iosfwd>
#include <mutex>
#include <string>

namespace tarnvel::cli {

// The activity log on a stream, one line per log line with the local time it began
// ("2026-03-05 09:07:03 正在打印 ... ok"). A line is held until the next one begins or flush()
// is called, so that the words a job appends to its line come out on that line.
class TimestampLog final : public LogSink {
public:
    TimestampLog(std::ostream& out, const Clock& clock);
    ~TimestampLog() override;

    void myShowAndSCROLL(std::string_view mess, std::string_view fs = {}) override;
    // Writes the line held, if any.
    void flush();

private:
    void writePending();

    std::ostream& m_out;
    const Clock& m_clock;
    std::mutex m_mutex;
    std::string m_pending;
    bool m_hasPending = false;
};

} // namespace tarnvel::cli
