#pragma once

#include <string_view>

namespace tarnvel {

// The activity log. `fs` empty: `mess` becomes a new last line; `fs` "+": `mess` is appended to
// the last line (a job's outcome words complete the line its progress text began).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void myShowAndSCROLL(std::string_view mess, std::string_view fs = {}) = 0;
};

} // namespace tarnvel
