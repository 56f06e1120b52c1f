#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnvel {

// The activity log. `fs` empty: `mess` becomes a new last line; `fs` "+": `mess` is appended to
// the last line (a job's outcome words complete the line its progress text began).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void myShowAndSCROLL(std::string_view mess, std::string_view fs = {}) = 0;
    // A mark that changes with every new line (not with additions), so that a writer can tell
    // whether the line it began is still the last; nothing where the log does not tell.
    virtual std::optional<std::uint64_t> lineMark() const { return std::nullopt; }
};

// Passes every line on and counts the new ones: the lineMark of a log that does not keep one.
class CountedLog final : public LogSink {
public:
    explicit CountedLog(LogSink& target)
        : m_target(target)
    {
    }
    void myShowAndSCROLL(std::string_view mess, std::string_view fs = {}) override
    {
        if (fs != "+")
            ++m_lines;
        m_target.myShowAndSCROLL(mess, fs);
    }
    std::optional<std::uint64_t> lineMark() const override { return m_lines; }

private:
    LogSink& m_target;
    std::uint64_t m_lines = 0;
};

} // namespace tarnvel
