#pragma once

#include "core/common/result.h"

#include <string>

namespace tarnvel::engine {

// The Chinese words an operator reads for an error of the engine (a template that does not
// load, an expression that does not parse, a file that cannot be written). The engine's errors
// carry short English messages for logs and tests; whatever shows one to a person passes it
// through here, so that the words are kept in one place. A message this does not know is
// returned unchanged.
std::string errorWords(const std::string& message);
// The error with its place: "此处缺少值（位置 31）（明细 · 金额.text）".
std::string errorWords(const Error& error);

} // namespace tarnvel::engine
