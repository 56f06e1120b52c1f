#pragma once

#include "platform/upgrade/upgradeinfo.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarnvel::upgrade {

// Where updates come from, how they are checked and where they go.
struct UpgradeSetup {
    std::string hostUrl;       // "http://host:8080"; the information file is hostUrl + "/telvarix.inf"
    std::string publicKey;     // Base64 of the raw Ed25519 key; empty refuses every upgrade
    QString programFolder;     // where the files are installed, ending with "/"
    Version running;           // the version of the running program
    // An installed package: its files belong to the system's package manager, whose software
    // updates bring new versions; every online upgrade is refused.
    bool managedBySystem = false;
};

// Why an upgrade did not happen. Every kind has its own message for the operator.
enum class FailureKind {
    NoKey,          // no public key configured
    Unreachable,    // the upgrade host did not answer
    BadInfo,        // the information file is missing or malformed
    BadSignature,   // the information file is not signed by our key
    Interrupted,    // a download ended early
    WrongSize,      // a file is not the announced size
    WrongHash,      // a file's SHA-256 does not match
    DiskFull,       // no room for the new files beside the program
    CannotWrite,    // the program folder cannot be written
    CannotReplace,  // the swap failed; the previous files are back
    Cancelled,      // the operator cancelled
    ManagedBySystem, // an installed package: the system's software updates handle it
};

struct Failure {
    FailureKind kind = FailureKind::BadInfo;
    std::string detail; // technical words for a support technician: URL, file, system error

    // The operator's message in plain Chinese.
    QString message() const;
};

struct CheckResult {
    bool newer = false;  // info holds a signed version greater than the running one
    bool failed = false; // failure says why the check did not come to an answer
    UpgradeInfo info;
    Failure failure;
};

// Reads and verifies the information file; refused at once for a program the system manages. The signature is checked before anything else is
// believed; only a strictly greater version counts as newer (never a downgrade).
CheckResult checkForUpdate(const UpgradeSetup& setup, const std::atomic<bool>* cancel = nullptr);

// Progress of a download: bytes received of all files, and the total announced.
using Progress = std::function<void(std::uint64_t received, std::uint64_t total)>;

// The name a downloaded file has beside the program before the swap, and the name the replaced
// file keeps as a backup.
QString stagedName(const std::string& installName);
QString backupName(const std::string& installName);

// Downloads every file beside the program (stagedName) and checks its size and SHA-256. On
// failure every staged file is removed and the program folder is as it was.
std::optional<Failure> downloadUpdate(const UpgradeSetup& setup, const UpgradeInfo& info,
    const Progress& progress = {}, const std::atomic<bool>* cancel = nullptr);

// Swaps the staged files in by rename: each present file first becomes its backup (an earlier
// backup is replaced), then the staged file takes its name with the permissions of the file it
// replaces (executable when new). When any step fails, every file already swapped is put back
// from its backup and the staged files are removed: the running version stays whole.
std::optional<Failure> installUpdate(const UpgradeSetup& setup, const UpgradeInfo& info);

// Removes staged files a broken earlier attempt may have left.
void removeStaged(const UpgradeSetup& setup, const UpgradeInfo& info);

// A backup that cannot be removed because it still runs (Windows keeps a running program's file:
// it may be renamed, not removed — a second upgrade before the restart) is moved out of the way
// as NAME.bak.retired-<n>; such files are removed here at a later start, once nothing runs them.
// Returns how many are left (still running).
int removeRetiredBackups(const QString& programFolder);

} // namespace tarnvel::upgrade
