#include "engine/wholefile.h"

#include <filesystem>
#include <fstream>

namespace tarnvel::engine {

Result<std::string> readWholeFile(const std::string& path, std::uintmax_t maxBytes, const std::string& code,
    const std::string& what)
{
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return makeError(code, "cannot open " + what, path);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    const std::string limit = std::to_string(maxBytes >> 20) + " MB";
    if (!ec && size > maxBytes)
        return makeError(code, what + " is larger than " + limit, path);
    // The size is a hint only (a file that grows meanwhile, a pipe): never more than the bound
    // is kept.
    std::string bytes;
    bytes.reserve(ec ? 0 : static_cast<std::size_t>(size));
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (bytes.size() + static_cast<std::uintmax_t>(in.gcount()) > maxBytes)
            return makeError(code, what + " is larger than " + limit, path);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return makeError(code, "cannot read " + what, path);
    return bytes;
}

} // namespace tarnvel::engine
