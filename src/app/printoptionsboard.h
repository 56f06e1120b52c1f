#pragma once

#include "core/print/printoptions.h"

#include <mutex>

namespace tarnvel::app {

// The operator's printing choices, written by the window whenever one changes and read by the
// service thread when each job starts.
class PrintOptionsBoard {
public:
    void set(const PrintOptions& options)
    {
        std::lock_guard lock(m_mutex);
        m_options = options;
    }
    PrintOptions get() const
    {
        std::lock_guard lock(m_mutex);
        return m_options;
    }

private:
    mutable std::mutex m_mutex;
    PrintOptions m_options;
};

} // namespace tarnvel::app
