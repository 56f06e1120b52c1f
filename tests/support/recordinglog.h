#pragma once

#include "core/common/logsink.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::testsupport {

// The activity log as the window keeps it: "+" appends to the last line.
class RecordingLog final : public LogSink {
public:
    void myShowAndSCROLL(std::string_view mess, std::string_view fs) override
    {
        if (fs == "+" && !lines.empty())
            lines.back() += mess;
        else
            lines.emplace_back(mess);
    }
    std::optional<std::uint64_t> lineMark() const override { return lines.size(); }
    std::vector<std::string> lines;
};

} // namespace tarnvel::testsupport
