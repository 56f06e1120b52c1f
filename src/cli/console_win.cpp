#include "cli/console.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace tarnvel::cli {

namespace {

std::atomic<bool>* stopFlag = nullptr;
std::atomic<bool> finished { false };

std::string utf8Of(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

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

// A hidden top-level window of the process: what "taskkill" without /F, the Task Scheduler's
// "End" and QProcess::terminate() send WM_CLOSE to. It asks the runner to stop like Ctrl+C does.
LRESULT CALLBACK stopWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        if (stopFlag)
            stopFlag->store(true);
        return 0; // the program ends by itself once the job in hand is done
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            onConsoleEvent(CTRL_LOGOFF_EVENT);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void runStopWindow()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = stopWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TarnvelRunnerStop";
    RegisterClassW(&windowClass);
    if (!CreateWindowExW(0, windowClass.lpszClassName, L"telvarix-cli run", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
            instance, nullptr))
        return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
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
        args.push_back(utf8Of(wide[i]));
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
    static std::once_flag windowStarted;
    std::call_once(windowStarted, [] { std::thread(runStopWindow).detach(); });
}

void stoppedCleanly()
{
    finished.store(true);
}

} // namespace tarnvel::cli
