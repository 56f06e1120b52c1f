#include "cli/console.h"

#include "core/common/widetext_win.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <thread>

namespace tarnvel::cli {

namespace {

std::atomic<bool>* stopFlag = nullptr;
std::atomic<bool> finished { false };

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (!stopFlag)
        return FALSE;
    stopFlag->store(true);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process when this returns: the job in hand gets up to 2 s.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!finished.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return TRUE;
}

} // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(utf8OfWide(wide[i]));
    LocalFree(wide);
    return args;
}

void prepareConsole()
{
    // UTF-8 text with plain line ends, as on Linux: the console shows it as it is (Windows 10 and
    // later), and a file or pipe gets the same bytes on both systems.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void stopOnRequest(std::atomic<bool>& stop)
{
    stopFlag = &stop;
    finished.store(false);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void stoppedCleanly()
{
    finished.store(true);
}

} // namespace tarnvel::cli
