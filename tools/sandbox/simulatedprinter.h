#pragma once

#include "core/common/result.h"
#include "tools/printersim/decoder.h"
#include "tools/sandbox/printerjob.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// A raw network printer on 127.0.0.1 (ESC/POS, TSPL or ZPL, as port 9100 of a real one): it
// decodes what it receives into pages, writes each page as a PNG, answers status requests at
// once and the process-ID request after the data before it, keeps a record of every connection
// and takes faults, for the tests and the demo. Started by tarnvel-sandbox --escpos-port and
// friends, or in-process by the tests.
namespace tarnvel::sandbox {

enum class PrinterFaultKind {
    None,
    PaperOut, // status says so; pages, cuts and drawer kicks are withheld
    PaperNearEnd, // status says so; prints
    CoverOpen, // as paper out, with its own status
    Offline, // as paper out, with its own status
    PaperJam, // as paper out, with its own status (ZPL: pause)
    NoStatus, // takes every byte and prints, answers nothing (no status, no process ID)
    Drop, // closes a connection after `afterBytes` bytes of it
    Slow, // reads `chunkBytes` at a time, `delayMs` apart, through a small receive buffer
    Off, // the port refuses connections; connections open at the time are closed
    Hung, // accepts connections and never reads from them
};

struct PrinterFault {
    PrinterFaultKind kind = PrinterFaultKind::None;
    std::int64_t afterBytes = 0; // Drop
    int chunkBytes = 16; // Slow
    int delayMs = 20; // Slow
};

struct PrinterOptions {
    printersim::Protocol protocol = printersim::Protocol::EscPos;
    // The folder the pages go to as NNNN-PROTOCOL.png (created when missing); empty: no files.
    std::string folder;
    // Printable width and resolution; dots 0 takes 576 for ESC/POS, 832 for labels.
    int dots = 0;
    int dpi = 203;
};

class SimulatedPrinter {
public:
    explicit SimulatedPrinter(PrinterOptions options);
    ~SimulatedPrinter();
    SimulatedPrinter(const SimulatedPrinter&) = delete;
    SimulatedPrinter& operator=(const SimulatedPrinter&) = delete;

    // Binds 127.0.0.1:port (0: an ephemeral port) and serves on threads of its own.
    Result<int> start(int port = 0);
    // Closes the port and every connection, and joins the threads; safe to call twice.
    void stop();
    int port() const;
    printersim::Protocol protocol() const;
    // "escpos://127.0.0.1:PORT", the address a template's printer names.
    std::string address() const;
    const PrinterOptions& options() const;

    // Off closes the port; any other kind opens it again on the same port.
    Result<void> setFault(PrinterFault fault);
    PrinterFault fault() const;

    // Connections in the order they came, the open ones included (at most the last 200).
    std::vector<PrinterJob> jobs() const;
    // The images of the pages printed (the last 64), oldest first.
    std::vector<QImage> pages() const;
    // Forgets the jobs and pages kept (the files stay); the PNG numbers go on counting.
    void clearRecord();
    // The state for the admin interface: protocol, address, folder, fault, totals and jobs.
    nlohmann::json toJson() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

Result<PrinterFault> printerFaultFromJson(const nlohmann::json& json);
nlohmann::json toJson(const PrinterFault& fault);

} // namespace tarnvel::sandbox
