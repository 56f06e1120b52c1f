#pragma once

#include "core/print/rawsession.h"

#include <string>
#include <string_view>

namespace tarnvel::engine::testing {

// A raw link that takes every byte and answers nothing. `answering` links stand for the
// printer's own (a socket, a device), the others for a spooler's raw queue, which submits the
// job when it is closed.
class RecordingLink final : public print::RawLink {
public:
    explicit RecordingLink(bool answering = false) : m_answering(answering) { }
    std::string taken;
    bool closed = false;
    Result<void> write(std::string_view bytes) override
    {
        taken.append(bytes);
        return {};
    }
    Result<std::string> read(int) override { return std::string(); }
    bool answers() const override { return m_answering; }
    Result<void> close() override
    {
        closed = true;
        return {};
    }

private:
    bool m_answering;
};

} // namespace tarnvel::engine::testing
