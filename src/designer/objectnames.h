#pragma once

#include "engine/model/model.h"

#include <string>

namespace tarnvel::designer {

// A name no object of the report carries yet: `base` itself, else base2, base3, ...
std::string uniqueObjectName(const engine::Report& report, const std::string& base);

// What a new object is called before its author names it: the field it shows ("货号"), else
// its kind ("文本", "条码", ...).
std::string defaultObjectName(const engine::ReportObject& object);

} // namespace tarnvel::designer
