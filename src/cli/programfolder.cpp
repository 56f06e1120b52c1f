/*
 * Finds the folder of the running executable and, starting from it, the program folder and the
 * deployment file that applies there. locateProgramFolder() also prepares the folder it finds,
 * while deployFile() takes a folder already chosen and only describes it for
 * platform::deployFilePath(). Paths pass between std::filesystem and QString as UTF-16.
 */
#include "cli/programfolder.h"

#include "cli/commands.h"
#include "core/common/visibletext.h"

#include <iostream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnvel::cli {

namespace {

QString qtPath(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string()); // locale-free on Linux, the wide path on Windows
}

} // namespace

std::filesystem::path executableFolder(const char* argv0)
{
    std::error_code ec;
#ifdef _WIN32
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    // A path too long for the buffer is cut and returns the full buffer size, so that value falls
    // through to argv0 just as a failure (0) does.
    if (n > 0 && n < std::size(buffer))
        return std::filesystem::path(std::wstring(buffer, n)).parent_path();
#else
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return self.parent_path();
#endif
    // Without a way to ask the system, the folder the program was started from.
    const auto fromArgv = std::filesystem::absolute(std::filesystem::path(argv0 ? argv0 : ""), ec);
    // absolute() starts from the current folder: "bin/run" started in /srv gives /srv/bin.
    return ec ? std::filesystem::current_path(ec) : fromArgv.parent_path();
}

platform::ProgramFolder locateProgramFolder(const char* argv0, std::ostream& err)
{
    const platform::ProgramFolder folder = platform::locateProgramFolder(qtPath(executableFolder(argv0)));
    if (const auto prepared = platform::prepareProgramFolder(folder); !prepared)
        err << "telvarix-cli: " << visibleText(prepared.error().text()) << "\n";
    return folder;
}

std::filesystem::path programFolder(const char* argv0)
{
    return std::filesystem::path(locateProgramFolder(argv0, std::cerr).path.toStdU16String());
}

std::filesystem::path deployFile(const std::filesystem::path& folder)
{
    const QString executable = qtPath(executableFolder());
    // Both folders get a trailing slash here, while systemPlaces() is given the executable's
    // folder without one.
    const platform::ProgramFolder chosen { qtPath(folder) + QLatin1Char('/'), executable + QLatin1Char('/'), false,
        platform::systemPlaces(executable) };
    return std::filesystem::path(platform::deployFilePath(chosen).toStdU16String());
}

} // namespace tarnvel::cli
