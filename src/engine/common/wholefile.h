#pragma once

#include "core/common/result.h"

#include <cstdint>
#include <string>

namespace tarnvel::engine {

// The bytes of a file that is read whole, refused before any byte is read when it is larger
// than `maxBytes`: a file of gigabytes must not take the memory of the machine. Errors carry
// `code` and name the file as `what` ("the template file"); where: the path.
Result<std::string> readWholeFile(const std::string& path, std::uintmax_t maxBytes, ErrorCode code,
    const std::string& what);

} // namespace tarnvel::engine
