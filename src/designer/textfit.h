#pragma once

#include "engine/model.h"
#include "engine/textbreaker.h"

namespace tarnvel::designer {

// Whether a text object's literal text is cut when printed: a line wider than the box (or a
// word too long to break), or lines below its bottom (unless it can grow). Texts with
// [expression] parts are not judged, since only their values, not the template, get printed.
bool textOverflows(const engine::ReportObject& object, engine::TextBreaker& breaker, int fontId);

} // namespace tarnvel::designer
