#pragma once

#include "core/common/datetime.h"

#include <string>

namespace tarnvel::engine {

// A PDF date ("D:20260315093007+08'00'") for a local wall-clock time, with the offset from UTC
// that this system's time zone has at that time. A time without a date (year 0: pages whose
// laying out was not timed) is taken as now.
std::string pdfDate(const DateTime& local);

} // namespace tarnvel::engine
