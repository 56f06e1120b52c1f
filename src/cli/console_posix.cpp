/*
 * Connects SIGINT and SIGTERM to the caller's stop flag; the arguments and the console need no
 * conversion here.
 */
#include "cli/console.h"

#include <csignal>

namespace tarnvel::cli {

namespace {

std::atomic<bool>* stopFlag = nullptr;

extern "C" void onStopSignal(int)
{
    if (stopFlag)
        stopFlag->store(true);
}

} // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

void prepareConsole() { }

void stopOnRequest(std::atomic<bool>& stop)
{
    // Set before the handlers are installed, so an early signal already finds its flag.
    stopFlag = &stop;
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

void stoppedCleanly() { }

} // namespace tarnvel::cli
