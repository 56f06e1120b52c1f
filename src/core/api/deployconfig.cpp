#include "core/api/deployconfig.h"

#include "core/api/envelope.h"
#include "core/common/coreerror.h"
#include "core/common/textlines.h"
#include "core/common/wholefile.h"

#include <filesystem>
#include <map>

namespace tarnvel::api {

namespace {

using Values = std::map<std::string, std::string, std::less<>>;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool isPrintableAscii(std::string_view text)
{
    for (const char c : text) {
        // Bytes from 0x80 up fail on either kind of platform: as negative values where char is
        // signed, as values above 0x7E where it is not.
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// Checks the characters, not whether an address is well formed. "[::1]" and "my_host-1" pass,
// while "::1" and "host:80" fail on the colon, so a port must be split off first and api_host
// cannot carry one.
bool isHostName(std::string_view host)
{
    if (host.empty())
        return false;
    if (host.front() == '[') { // IPv6 literal
        if (host.size() < 3 || host.back() != ']')
            return false;
        for (const char c : host.substr(1, host.size() - 2)) {
            const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':'
                || c == '.';
            if (!ok)
                return false;
        }
        return true;
    }
    for (const char c : host) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.'
            || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// "host:port" splits at the last ":" outside an IPv6 literal's brackets.
std::size_t portColon(std::string_view value)
{
    if (value.empty())
        return std::string_view::npos;
    // In "[::1]:8080" the last colon, at 5, lies behind the bracket at 4 and is returned. In
    // "[::1]" the last colon is at 2, inside the brackets, so there is no port.
    const std::size_t close = value.rfind(']');
    const std::size_t colon = value.rfind(':');
    if (colon == std::string_view::npos || (close != std::string_view::npos && colon < close))
        return std::string_view::npos;
    if (value.front() != '[' && value.find(':') != colon)
        return std::string_view::npos; // a bare IPv6 address is not host:port (and is refused)
    return colon;
}

std::string_view hostPart(std::string_view value)
{
    return value.substr(0, portColon(value));
}

std::string_view portPart(std::string_view value)
{
    const std::size_t colon = portColon(value);
    return colon == std::string_view::npos ? std::string_view() : value.substr(colon + 1);
}

// 1 to 65535.
bool isPort(std::string_view text)
{
    // Five digits at most keep std::stoi far from overflow: the largest text, "99999", converts
    // and then fails the range test. Leading zeros are allowed.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const int port = std::stoi(std::string(text));
    return port >= 1 && port <= 65535;
}

Result<std::string> required(const Values& values, const std::string& qualified)
{
    const auto it = values.find(qualified);
    if (it == values.end())
        return makeError(CoreError::MissingKey, "deployment setting missing", qualified);
    return it->second;
}

} // namespace

Result<DeployConfig> DeployConfig::parse(std::string_view text)
{
    Values values; // "section.key" -> literal value
    std::string section;
    if (text.starts_with("\xEF\xBB\xBF")) // a byte-order mark left by a Windows editor
        text.remove_prefix(3);
    std::size_t lineNo = 0;
    for (const std::string_view line : textLines(text)) {
        ++lineNo;
        const std::string_view bare = trimmed(line);
        if (bare.empty() || bare.front() == ';' || bare.front() == '#')
            continue;
        if (bare.front() == '[') {
            if (bare.back() != ']')
                return makeError(CoreError::BadLine, "section header without closing bracket", "line " + std::to_string(lineNo));
            section = std::string(trimmed(bare.substr(1, bare.size() - 2)));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return makeError(CoreError::BadLine, "expected key=value", "line " + std::to_string(lineNo));
        // The key may be padded; the value is everything after the first "=", untouched.
        std::string key = section + "." + std::string(trimmed(line.substr(0, eq)));
        if (values.count(key))
            return makeError(CoreError::DuplicateKey, "deployment setting given twice", key);
        values.emplace(std::move(key), std::string(line.substr(eq + 1)));
    }

    DeployConfig config;
    auto apiHost = required(values, "server.api_host");
    if (!apiHost)
        return apiHost.error();
    if (!isHostName(*apiHost))
        return makeError(CoreError::BadValue, "not a host name or address", "server.api_host");
    config.apiHost = std::move(*apiHost);

    auto upgradeHost = required(values, "server.upgrade_host");
    if (!upgradeHost)
        return upgradeHost.error();
    const bool namesPort = portColon(*upgradeHost) != std::string_view::npos;
    if (!isHostName(hostPart(*upgradeHost)) || (namesPort && !isPort(portPart(*upgradeHost))))
        return makeError(CoreError::BadValue, "not a host name or address, with an optional :port", "server.upgrade_host");
    config.upgradeHost = std::move(*upgradeHost);

    struct Fixed {
        const char* key;
        std::size_t length;
        std::string ProtocolConstants::*field;
    };
    static const Fixed Constants[] = {
        { "protocol.signature_salt", 11, &ProtocolConstants::signatureSalt },
        { "protocol.key_prefix", 7, &ProtocolConstants::keyPrefix },
        { "protocol.key_suffix", 10, &ProtocolConstants::keySuffix },
        { "protocol.password_prefix", 6, &ProtocolConstants::passwordPrefix },
        { "protocol.device_prefix", 13, &ProtocolConstants::devicePrefix },
        { "protocol.common_suffix", 5, &ProtocolConstants::commonSuffix },
    };
    for (const Fixed& fixed : Constants) {
        auto value = required(values, fixed.key);
        if (!value)
            return value.error();
        if (value->size() != fixed.length || !isPrintableAscii(*value))
            return makeError(CoreError::BadValue,
                "must be " + std::to_string(fixed.length) + " printable ASCII characters, found "
                    + std::to_string(value->size()) + " characters",
                fixed.key);
        config.protocol.*fixed.field = std::move(*value);
    }

    auto publicKey = required(values, "upgrade.public_key");
    if (!publicKey)
        return publicKey.error();
    if (!publicKey->empty()) {
        const auto raw = base64Decode(*publicKey);
        if (!raw || raw->size() != 32)
            return makeError(CoreError::BadValue, "must be the Base64 text of a 32-byte key, or empty", "upgrade.public_key");
    }
    config.upgradePublicKey = std::move(*publicKey);
    return config;
}

Result<DeployConfig> DeployConfig::load(const std::string& path)
{
    const Result<std::string> text = readWholeFile(std::filesystem::u8path(path), MaxFileBytes);
    if (!text && text.error().code == CoreError::FileTooLarge)
        return makeError(CoreError::TooLarge, "the deployment configuration is larger than 1 MB", path);
    if (!text)
        return makeError(CoreError::NoFile, "cannot read the deployment configuration", path);
    auto config = parse(*text);
    if (!config)
        return makeError(config.error().code, config.error().message, path + ": " + config.error().where);
    return config;
}

std::string apiAddress(const DeployConfig& config, bool testServer, std::string_view httpOverride)
{
    // The override is used whole, so it must bring its own scheme and port; testServer then has no
    // effect.
    if (!httpOverride.empty())
        return std::string(httpOverride);
    const int port = testServer ? DeployConfig::TestPort : DeployConfig::ProductionPort;
    return "http://" + config.apiHost + ":" + std::to_string(port);
}

std::string serverAddress(const settings::Settings& settings, std::string_view apiHost)
{
    DeployConfig config;
    config.apiHost = std::string(apiHost);
    return apiAddress(config, settings.test == 1, settings.http);
}

std::string upgradeAddress(const DeployConfig& config)
{
    // parse has refused a colon without a port, so an empty port part means that none was named;
    // "[::1]" gets ":8080" behind its bracket.
    if (!portPart(config.upgradeHost).empty())
        return "http://" + config.upgradeHost;
    return "http://" + config.upgradeHost + ":" + std::to_string(DeployConfig::UpgradePort);
}

} // namespace tarnvel::api
