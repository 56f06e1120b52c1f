#pragma once

#include <gtest/gtest.h>

// Marks a test that cannot run in the Windows build (tested under Wine) and says why; it shows as
// skipped with that reason. Elsewhere it does nothing.
#ifdef _WIN32
#define TARNVEL_NOT_ON_WINDOWS(reason) GTEST_SKIP() << "not on Windows: " << (reason)
#else
#define TARNVEL_NOT_ON_WINDOWS(reason) static_cast<void>(0)
#endif
