#pragma once

#include "core/print/jobsteps.h"

namespace tarnvel::labels {

// No real label job comes near this many labels; a row asking for more is refused rather than
// allowed to exhaust memory.
inline constexpr std::int64_t MaxLabelsPerJob = 100000;
inline constexpr std::string_view TooManyLabelsWord = " 标签数量超过上限";

// myPrintbar: the label rows of one employee's job, page by page without pauses, one record per
// label copy in "B", the label template printed and the job acknowledged.
JobEnd printLabels(print::PrinterDeps& deps, std::int64_t id, const std::string& epid, const std::string& houseid);

// myPrintcalss: one shift's totals in "A" and its three lists in "B", "C" and "D".
JobEnd printShift(print::PrinterDeps& deps, std::int64_t id, const std::string& classid);

} // namespace tarnvel::labels
