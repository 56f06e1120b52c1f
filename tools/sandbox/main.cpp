// tarnvel-sandbox: the sandbox cloud as a program, for the demo and for tests that drive the
// executables. Listens on 127.0.0.1 only and runs until it is interrupted or terminated.

#include "core/api/deployconfig.h"
#include "tools/sandbox/sandbox.h"
#include "tools/sandbox/upgradehost.h"
#ifdef TARNVEL_PRINTER_SIMULATORS
#include "tools/sandbox/simulatedprinter.h"
#endif

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <atomic>
#include <chrono>
#include <thread>
#else
#include <pthread.h>
#endif

namespace {

// Printed to standard output for --help, and to standard error after an unknown option.
const char* const usage
    = "usage: tarnvel-sandbox [--port PORT] [--seed N] [--demo] [--dir FOLDER]\n"
      "                       [--upgrade-dir FOLDER [--upgrade-port PORT]]\n"
      "  --port PORT   port on 127.0.0.1 (0, the default: an ephemeral port)\n"
      "  --seed N      seed of the generated business (default 20150107)\n"
      "  --demo        start with one job of every type queued for the first print port\n"
      "  --dir FOLDER  folder of telvarix.deploy.ini (default: the program's folder)\n"
      "  --upgrade-dir FOLDER   also serve this folder as an upgrade host (telvarix.inf and the files)\n"
      "  --upgrade-port PORT    its port on 127.0.0.1 (0, the default: an ephemeral port)\n"
      "                       [--escpos-port N] [--tspl-port N] [--zpl-port N]\n"
      "                       [--printer-dir FOLDER] [--escpos-dots N]\n"
      "  --escpos-port N  a simulated ESC/POS receipt printer on 127.0.0.1:N (0 or absent: none)\n"
      "  --tspl-port N    a simulated TSPL label printer on 127.0.0.1:N\n"
      "  --zpl-port N     a simulated ZPL label printer on 127.0.0.1:N\n"
      "  --printer-dir FOLDER   where the simulated printers write their pages as PNG files\n"
      "  --escpos-dots N  the receipt printer's width in dots (576, the default: 80 mm; 384: 58 mm)\n";

// On Linux the link /proc/self/exe leads to the real executable, so the folder is right even when
// the program was found through PATH or a symbolic link. Where that link does not exist, argv[0]
// is made absolute against the current folder instead. Both calls take an error_code, so a failure
// is not thrown.
std::filesystem::path programFolder(const char* argv0)
{
    std::error_code error;
    auto self = std::filesystem::canonical("/proc/self/exe", error);
    if (!error)
        return self.parent_path();
    return std::filesystem::absolute(argv0, error).parent_path();
}

// Accepts plain decimal digits, so signs, blanks and an empty text are refused before conversion.
// The cap of ten digits keeps std::stoll from overflowing and still admits 4294967295. `out` is
// written before the range is tested: "70000" with the range 0 to 65535 sets it to 70000 and
// returns false, so use it only after true.
bool parseNumber(const std::string& text, long long low, long long high, long long& out)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos
        || text.size() > 10)
        return false;
    out = std::stoll(text);
    return out >= low && out <= high;
}

#ifdef _WIN32
// The link between the signal handler and the waiting loop in main. It is atomic because on
// Windows an interrupt is handled on a thread of its own.
std::atomic<bool> interrupted { false };
void onSignal(int)
{
    interrupted = true;
}
#endif

} // namespace

// Returns 2 for a bad command line or deploy configuration, 1 when a listener cannot start, and 0
// after --help or an ordinary stop. The steps build on each other: the configuration supplies the
// constants the sandbox is built from, and the signals are blocked before any server thread
// exists.
int main(int argc, char** argv)
{
    tarnvel::sandbox::Options options;
    long long port = 0;
    long long upgradePort = 0;
    std::string upgradeDir;
    long long printerPorts[3] = { 0, 0, 0 }; // ESC/POS, TSPL, ZPL
    long long escposDots = 576;
    std::string printerDir;
    std::filesystem::path folder = programFolder(argc > 0 ? argv[0] : "");
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves `i` onto it, so the loop does not read it as an
        // option: for "--port 8080" the next turn starts behind 8080. At the end of the line it
        // gives an empty string, which parseNumber and the checks for an empty folder turn into a
        // usage error.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        long long number = 0;
        if (arg == "--port") {
            if (!parseNumber(value(), 0, 65535, number)) {
                std::cerr << "tarnvel-sandbox: --port takes a number from 0 to 65535\n";
                return 2;
            }
            port = number;
        } else if (arg == "--seed") {
            if (!parseNumber(value(), 0, 4294967295LL, number)) {
                std::cerr << "tarnvel-sandbox: --seed takes a number from 0 to 4294967295\n";
                return 2;
            }
            // The upper limit above is the largest 32-bit unsigned value, so the cast loses
            // nothing.
            options.seed = static_cast<std::uint32_t>(number);
        } else if (arg == "--upgrade-port") {
            if (!parseNumber(value(), 0, 65535, number)) {
                std::cerr << "tarnvel-sandbox: --upgrade-port takes a number from 0 to 65535\n";
                return 2;
            }
            upgradePort = number;
        } else if (arg == "--upgrade-dir") {
            upgradeDir = value();
            if (upgradeDir.empty()) {
                std::cerr << "tarnvel-sandbox: --upgrade-dir takes a folder\n";
                return 2;
            }
        } else if (arg == "--escpos-port" || arg == "--tspl-port" || arg == "--zpl-port") {
            if (!parseNumber(value(), 0, 65535, number)) {
                std::cerr << "tarnvel-sandbox: " << arg << " takes a number from 0 to 65535\n";
                return 2;
            }
            // The index follows the order of printerPorts, and the `protocols` table further down
            // must keep the same order.
            printerPorts[arg == "--escpos-port" ? 0 : arg == "--tspl-port" ? 1 : 2] = number;
        } else if (arg == "--escpos-dots") {
            if (!parseNumber(value(), 8, 4096, number)) {
                std::cerr << "tarnvel-sandbox: --escpos-dots takes a number from 8 to 4096\n";
                return 2;
            }
            escposDots = number;
        } else if (arg == "--printer-dir") {
            printerDir = value();
            if (printerDir.empty()) {
                std::cerr << "tarnvel-sandbox: --printer-dir takes a folder\n";
                return 2;
            }
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--dir") {
            folder = value();
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        } else {
            std::cerr << "tarnvel-sandbox: unknown option " << arg << "\n" << usage;
            return 2;
        }
    }

    auto config = tarnvel::api::DeployConfig::load((folder / "telvarix.deploy.ini").string());
    if (!config) {
        std::cerr << "tarnvel-sandbox: " << config.error().text() << "\n";
        return 2;
    }
    // Has to be set before the Sandbox is constructed, because its constructor already generates
    // the business from these constants.
    options.constants = config->protocol;

#ifndef _WIN32
    // Interrupt and terminate are taken by sigwait below; the server threads must not see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the mask of the thread that creates it, so this comes before the first
    // start(). A signal that arrives during startup stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
#endif

    tarnvel::sandbox::Sandbox sandbox(options);
    auto bound = sandbox.start(static_cast<int>(port));
    if (!bound) {
        std::cerr << "tarnvel-sandbox: " << bound.error().text() << "\n";
        return 1;
    }
    // Prints the port really bound, the only way to learn it after --port 0. std::endl flushes, so
    // a test reading through a pipe gets the line at once.
    std::cout << "listening on 127.0.0.1:" << *bound << std::endl;

    std::unique_ptr<tarnvel::sandbox::UpgradeHost> upgradeHost;
    if (!upgradeDir.empty()) {
        upgradeHost = std::make_unique<tarnvel::sandbox::UpgradeHost>(upgradeDir);
        auto upgradeBound = upgradeHost->start(static_cast<int>(upgradePort));
        if (!upgradeBound) {
            std::cerr << "tarnvel-sandbox: " << upgradeBound.error().text() << "\n";
            return 1;
        }
        // The sandbox receives a plain pointer; ownership stays with the unique_ptr here.
        sandbox.attachUpgradeHost(upgradeHost.get());
        std::cout << "upgrade host on 127.0.0.1:" << *upgradeBound << std::endl;
    }

#ifdef TARNVEL_PRINTER_SIMULATORS
    // Owns the simulators; the sandbox is given plain pointers to them.
    std::vector<std::unique_ptr<tarnvel::sandbox::SimulatedPrinter>> printers;
    const tarnvel::printersim::Protocol protocols[3] = { tarnvel::printersim::Protocol::EscPos,
        tarnvel::printersim::Protocol::Tspl, tarnvel::printersim::Protocol::Zpl };
    for (int i = 0; i < 3; ++i) {
        // Unlike --port and --upgrade-port, where 0 asks for an ephemeral port, 0 means no
        // simulator here.
        if (printerPorts[i] == 0)
            continue;
        tarnvel::sandbox::PrinterOptions printerOptions;
        printerOptions.protocol = protocols[i];
        printerOptions.folder = printerDir;
        if (i == 0)
            printerOptions.dots = static_cast<int>(escposDots);
        auto printer = std::make_unique<tarnvel::sandbox::SimulatedPrinter>(printerOptions);
        auto printerBound = printer->start(static_cast<int>(printerPorts[i]));
        if (!printerBound) {
            std::cerr << "tarnvel-sandbox: " << printerBound.error().text() << "\n";
            return 1;
        }
        sandbox.attachPrinter(printer.get());
        std::cout << tarnvel::printersim::protocolName(protocols[i]) << " printer on 127.0.0.1:"
                  << *printerBound << std::endl;
        printers.push_back(std::move(printer));
    }
#else
    // Refuses only a simulator that was asked for; leaving the options out, or giving 0, works in
    // this build too.
    if (printerPorts[0] || printerPorts[1] || printerPorts[2]) {
        std::cerr << "tarnvel-sandbox: the simulated printers are not built on this system\n";
        return 2;
    }
#endif

#ifdef _WIN32
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The flag is polled, so a stop is noticed after about a tenth of a second at most.
    while (!interrupted)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
#else
    int received = 0;
    // Blocks until one of the two signals is pending and consumes it. The default action, which
    // would end the process before the stop calls below, does not run.
    sigwait(&stopSignals, &received);
#endif
    // The sandbox goes first because its admin routes reach the printers through plain pointers;
    // once its server has ended, no request can touch a printer that is being stopped.
    sandbox.stop();
    if (upgradeHost)
        upgradeHost->stop();
#ifdef TARNVEL_PRINTER_SIMULATORS
    for (auto& printer : printers)
        printer->stop();
#endif
    return 0;
}
