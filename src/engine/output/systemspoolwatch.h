#pragma once

#include "core/print/spoolwatch.h"

#include <memory>

namespace tarnvel::engine {

// The system spooler as the print routines follow the jobs it took (CUPS where it is the
// spooler); null where jobs cannot be followed yet: what the spooler took then counts as printed.
std::unique_ptr<print::SpoolWatch> makeSystemSpoolWatch();

} // namespace tarnvel::engine
