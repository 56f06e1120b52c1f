#include "cli/commands.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnvel::cli {

std::filesystem::path programFolder(const char* argv0)
{
    std::error_code ec;
#ifdef _WIN32
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    if (n > 0 && n < std::size(buffer))
        return std::filesystem::path(std::wstring(buffer, n)).parent_path();
#else
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return self.parent_path();
#endif
    // Without a way to ask the system, the folder the program was started from.
    const auto fromArgv = std::filesystem::absolute(std::filesystem::path(argv0 ? argv0 : ""), ec);
    return ec ? std::filesystem::current_path(ec) : fromArgv.parent_path();
}

} // namespace tarnvel::cli
