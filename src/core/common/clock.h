#pragma once

#include "core/common/datetime.h"

namespace tarnvel {

// Local wall-clock time, so tests can fix time stamps.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
};

// The pauses between list pages; instant in tests.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleepMs(int milliseconds) = 0;
};

class SystemClock final : public Clock {
public:
    DateTime now() const override;
};

class ThreadSleeper final : public Sleeper {
public:
    void sleepMs(int milliseconds) override;
};

} // namespace tarnvel
