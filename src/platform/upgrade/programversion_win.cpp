// On Windows the version is the one in the running executable's version resource (what Explorer
// shows and the setup program installs), read once; the build's number stands in when there is none.
#include "platform/upgrade/programversion.h"

#include <windows.h>

#include <string>
#include <vector>

namespace tarnvel::upgrade {

namespace {

std::string versionFromResource()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return TARNVEL_VERSION;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return TARNVEL_VERSION;
    std::vector<char> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())
        || !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || infoSize < sizeof *info)
        return TARNVEL_VERSION;
    return std::to_string(HIWORD(info->dwFileVersionMS)) + '.' + std::to_string(LOWORD(info->dwFileVersionMS)) + '.'
        + std::to_string(HIWORD(info->dwFileVersionLS)) + '.' + std::to_string(LOWORD(info->dwFileVersionLS));
}

} // namespace

const char* programVersion()
{
    static const std::string version = versionFromResource();
    return version.c_str();
}

} // namespace tarnvel::upgrade
