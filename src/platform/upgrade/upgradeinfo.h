#pragma once

#include "core/common/result.h"

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::upgrade {

// A version number "A.B.C.D", compared part by part as numbers (5.0.0.100 > 5.0.0.41).
struct Version {
    std::array<std::uint32_t, 4> parts {};

    // Exactly four decimal parts of at most nine digits each; anything else is no version.
    static std::optional<Version> parse(std::string_view text);
    std::string text() const;
    auto operator<=>(const Version&) const = default;
};

// One file of an update: where it lies on the upgrade host, and what it must be.
struct UpdateFile {
    std::string path;   // relative to the host's root: segments of [A-Za-z0-9._-], no "." or ".."
    std::uint64_t size = 0;
    std::string sha256; // 64 lower-case hexadecimal digits

    // The name the file takes in the program folder: the path's last segment.
    std::string installName() const;
};

// What telvarix.inf announces.
struct UpgradeInfo {
    Version version;
    std::string notes; // release notes, UTF-8, may span lines
    std::vector<UpdateFile> files;
};

// A parsed information file: the announcement and the signature that must cover it.
struct SignedInfo {
    UpgradeInfo info;
    std::string signature; // raw Ed25519 signature, 64 bytes
};

// The bytes the publisher signs, rebuilt from the values (never taken from the file as read):
//
//     format=1\n
//     version=A.B.C.D\n
//     notes=<notes, "\" as "\\", LF as "\n", CR as "\r">\n
//     file=<path> <size> <sha256>\n        (one line per file, in the listed order)
//
// Because the reader verifies this rebuilt text, whatever it goes on to use was signed.
std::string canonicalForm(const UpgradeInfo& info);

// The information file: a comment line, the canonical form, then "signature=<Base64>\n".
std::string writeInfoFile(const UpgradeInfo& info, std::string_view signature);

// Reads an information file. LF or CR LF line ends, blank lines and lines starting with ";" are
// allowed; every other line is one of the keys above, each once (file at least once), and the
// values must pass the rules of UpdateFile and Version. A file name the update must never touch
// ("protected-file": isProtectedName) or that is not a program file ("not-program-file":
// isProgramFileName) is refused, so is a name listed twice. Errors name the line.
Result<SignedInfo> parseInfoFile(std::string_view text);

// True for names an update may not replace: the operator's settings and report templates, the
// deployment configuration (it holds the key that checks the update), the print journal, the
// print history database, the password key and lock files, with their temporary and side files.
// Letter case does not count: on Windows "TELVARIX.INI" is the settings file.
bool isProtectedName(std::string_view name);

// True for the only names an update may bring: the programs ("telvarix", "telvarix-cli",
// "tarnvel-designer", each also with ".exe") and libraries ("X.dll", "libX.so", "libX.so.6.4").
// Letter case does not count. Whatever else a program folder holds is the station's own.
bool isProgramFileName(std::string_view name);

// Lower-case hexadecimal SHA-256.
std::string sha256Hex(std::string_view bytes);

// Ed25519 verification of `message` with a raw 32-byte public key.
bool verifySignature(std::string_view publicKey, std::string_view message, std::string_view signature);

} // namespace tarnvel::upgrade
