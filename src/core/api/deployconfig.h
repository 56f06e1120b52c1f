#pragma once

#include "core/common/result.h"
#include "core/settings/settings.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnvel::api {

// Fixed texts shared with the server. Deployment configuration, never compiled in.
struct ProtocolConstants {
    std::string signatureSalt;  // 11 printable ASCII characters
    std::string keyPrefix;      // 7
    std::string keySuffix;      // 10
    std::string passwordPrefix; // 6
    std::string devicePrefix;   // 13
    std::string commonSuffix;   // 5
};

// The deployment file's name.
inline constexpr std::string_view DeployFileName = "telvarix.deploy.ini";

// telvarix.deploy.ini next to the executable.
struct DeployConfig {
    std::string apiHost;
    std::string upgradeHost; // host name or address, optionally with ":port"
    ProtocolConstants protocol;
    std::string upgradePublicKey; // Base64 of a raw 32-byte Ed25519 key; empty refuses upgrades

    static constexpr int ProductionPort = 62210;
    static constexpr int TestPort = 62211;
    static constexpr int UpgradePort = 8080;
    static constexpr std::size_t MaxFileBytes = 1024 * 1024; // a larger file is refused ("too-large")

    // Values are taken literally: everything after the first "=" to the end of the line.
    static Result<DeployConfig> parse(std::string_view text);
    static Result<DeployConfig> load(const std::string& path);
};

// The API server address: "http://" + api_host + the production or test port, unless the
// settings' "http" value overrides it.
std::string apiAddress(const DeployConfig& config, bool testServer, std::string_view httpOverride);

// The API server address of the settings: the "http" override when not empty, else the test
// server when "test" is 1, else the production server; scheme, host and port without a trailing
// slash.
std::string serverAddress(const settings::Settings& settings, std::string_view apiHost);

// The upgrade host's address: "http://" + upgrade_host, with port 8080 unless it names one.
std::string upgradeAddress(const DeployConfig& config);

} // namespace tarnvel::api
