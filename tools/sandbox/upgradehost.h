#pragma once

#include "core/common/result.h"

#include <memory>
#include <string>

// The sandbox's upgrade host: a plain HTTP server on 127.0.0.1, on a port of its own, serving
// the files of one folder (what tarnvel-release sign writes) by GET, with faults for the tests.
namespace tarnvel::sandbox {

enum class UpgradeFaultKind {
    None,
    Unreachable,  // the port is closed until the fault is cleared
    Slow,         // every answer waits delayMs, then its body comes in 4 KiB pieces delayMs apart
    CutShort,     // the headers announce the whole file, half of it comes, the connection ends
    CorruptByte,  // one byte in the middle of every file but telvarix.inf is changed
    BadSignature, // telvarix.inf is served with its signature altered
};

struct UpgradeFault {
    UpgradeFaultKind kind = UpgradeFaultKind::None;
    int delayMs = 0;
};

class UpgradeHost {
public:
    explicit UpgradeHost(std::string folder);
    ~UpgradeHost();
    UpgradeHost(const UpgradeHost&) = delete;
    UpgradeHost& operator=(const UpgradeHost&) = delete;

    // Binds 127.0.0.1:port (0: an ephemeral port; a restart keeps the first port).
    Result<int> start(int port = 0);
    void stop();
    int port() const;
    // "http://127.0.0.1:PORT", and the value for upgrade_host "127.0.0.1:PORT".
    std::string url() const;
    std::string hostAndPort() const;
    const std::string& folder() const;

    // Unreachable stops serving; any other kind (None included) serves again on the same port.
    Result<void> setFault(UpgradeFault fault);
    UpgradeFault fault() const;
    // GET requests received for `path` ("/telvarix.inf") since the start.
    int requests(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

Result<UpgradeFaultKind> upgradeFaultFromText(const std::string& text);
std::string upgradeFaultText(UpgradeFaultKind kind);

} // namespace tarnvel::sandbox
