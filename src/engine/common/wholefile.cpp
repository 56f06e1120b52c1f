/*
 * Reads a file through core's reader and rewords its failures for the engine, telling a file over
 * the limit apart from one that cannot be read.
 */
#include "engine/common/wholefile.h"

#include "core/common/coreerror.h"
#include "core/common/wholefile.h"

#include <filesystem>

namespace tarnvel::engine {

Result<std::string> readWholeFile(const std::string& path, std::uintmax_t maxBytes, ErrorCode code,
    const std::string& what)
{
    Result<std::string> bytes = tarnvel::readWholeFile(std::filesystem::u8path(path), maxBytes);
    if (bytes)
        return bytes;
    // The shift divides by 1048576 and drops the fraction, so a limit of 67108864 bytes reads as
    // "64 MB".
    if (bytes.error().code == CoreError::FileTooLarge)
        return makeError(code, what + " is larger than " + std::to_string(maxBytes >> 20) + " MB", path);
    return makeError(code, "cannot read " + what, path);
}

} // namespace tarnvel::engine
