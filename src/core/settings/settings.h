#pragma once

#include "core/common/result.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::settings {

inline constexpr std::string_view OptionSection = "option";
inline constexpr std::string_view WindowSection = "Formtelvarif"; // holds "kjqd" alone
inline constexpr std::string_view TestServerMark = "(测试)";
inline constexpr int MinRefresh = 1;
inline constexpr int MaxRefresh = 120;
inline constexpr std::string_view HistorySection = "history";
inline constexpr int DefaultHistoryDays = 30;   // 0: no history is kept
inline constexpr int MaxHistoryDays = 3650;
inline constexpr int DefaultHistoryMaxMb = 200;
inline constexpr int MaxHistoryMb = 100000;
// The free space the history never takes (the journal, templates and PDF files need it).
inline constexpr int DefaultHistoryKeepFreeMb = 64;
inline constexpr int MaxHistoryKeepFreeMb = 100000;
inline constexpr int DefaultCupswait = 120; // seconds a job the spooler took is followed
inline constexpr int ReprintMarkNever = 0;
inline constexpr int ReprintMarkReceipts = 1;
inline constexpr int ReprintMarkAll = 2;
inline constexpr int MinCupswait = 5;
inline constexpr int MaxCupswait = 3600;
inline constexpr int DefaultPipeline = 6; // requests of one document under way at once
inline constexpr int MaxPipeline = 32;
inline constexpr int RadioItems = 3; // "hzfs" and "sortfs" are item indexes 0..2
// A larger settings file is not read (a damaged file must not take the memory of the station).
inline constexpr std::size_t MaxFileBytes = 1024 * 1024;

// Why the file gave no values at all (every value is then the default).
enum class FileTrouble {
    None,       // read, or missing (a station that never saved its settings)
    Unreadable, // it exists and cannot be read
    TooLarge,   // beyond MaxFileBytes, not read
};

// Everything telvarix.ini holds, with the defaults of a missing file.
struct Settings {
    std::string epno;
    std::string accname;
    std::string password; // the stored password hash, already unprotected
    // "password" holds a protected hash that does not unprotect; `password` is then empty and
    // the file's value must not be overwritten until the operator types a password.
    bool passwordUnreadable = false;
    int linkok = 0;
    int hzfs = 0;
    std::string printid = "0";
    int sortfs = 0;
    bool autolink = false;
    bool preview = false;
    bool sizeprt = false;
    bool barid = false;
    int refresh = 5; // seconds, always within MinRefresh..MaxRefresh after reading
    bool kjqd = false;
    int test = 0;     // 1 selects the test server; edited by hand only
    std::string http; // server address override; edited by hand only
    // Seconds a check follows a job the system spooler took before it leaves the acknowledgement
    // to a later check ("cupswait", edited by hand, clamped to MinCupswait..MaxCupswait).
    int cupswait = DefaultCupswait;
    bool alert = false; // "alert": a sound with the notification of a printer that holds jobs
    // "reprintmark", edited by hand: a reprint carries the "重打" line above its document; 0
    // never, 1 receipts (a roll, or a receipt printer spoken to directly), 2 every document.
    // Anything else gives way to the default.
    int reprintMark = ReprintMarkReceipts;
    // The most requests of one document under way at once, 1..MaxPipeline (1: one after
    // another, as each answer is read); edited by hand only.
    int pipeline = DefaultPipeline;
    // [history] days=, max_mb= and keep_free_mb=, edited by hand only: how long printed
    // documents are kept (0 keeps none), how large the history may grow, and how much free
    // space on its disk it always leaves; clamped to 0..MaxHistoryDays, 1..MaxHistoryMb and
    // 0..MaxHistoryKeepFreeMb.
    int historyDays = DefaultHistoryDays;
    int historyMaxMb = DefaultHistoryMaxMb;
    int historyKeepFreeMb = DefaultHistoryKeepFreeMb;
    // Keys whose value could not be used and gave way to the default, as "key=value" in the
    // order read: a number that is not one, or a radio group index ("hzfs", "sortfs") outside
    // the group's items. The programs report them once when they start.
    std::vector<std::string> unusable;
    FileTrouble trouble = FileTrouble::None; // reported once when the programs start, as `unusable`

    bool operator==(const Settings&) const = default;
};

// One key of the file; `value` is the text written after "=".
struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
    bool operator==(const IniEntry&) const = default;
};

// The keys a login writes (mysaveini), as they stand at the moment of the write.
struct LoginKeys {
    std::string epno;
    std::string accname;
    std::string password; // the hash; the file layer protects it before writing
    int linkok = 0;
    int hzfs = 0;
    std::string printid;
    int sortfs = 0;
    bool keepPassword = false; // leave the file's "password" as it is (it could not be read)
    bool operator==(const LoginKeys&) const = default;
};

// The keys the window writes when it closes.
struct CloseKeys {
    bool autolink = false;
    bool preview = false;
    bool sizeprt = false;
    bool barid = false;
    int refresh = 5;
    bool operator==(const CloseKeys&) const = default;
};

// Looks a raw value of the file up by section and key; nothing when the key is absent.
using ValueLookup = std::function<std::optional<std::string>(std::string_view section, std::string_view key)>;

// Integer values: optional sign and decimal digits, nothing else; anything else is nothing.
std::optional<long long> parseIniInteger(std::string_view text);
// Booleans: any integer but 0 is true; absent or not an integer gives `fallback`.
bool readBool(const std::optional<std::string>& raw, bool fallback);
int readInt(const std::optional<std::string>& raw, int fallback);
int clampRefresh(long long seconds);

// Builds the settings from the raw values of the file; absent keys and values that do not read
// give the defaults, "refresh" is clamped. `password` is taken as given: unprotecting it is the
// file layer's business.
Settings fromValues(const ValueLookup& lookup);

// "epno", "accname", "password", "linkok", "hzfs", "printid", "sortfs" in this order.
std::vector<IniEntry> mysaveiniEntries(const LoginKeys& keys);
// "autolink", "Preview", "sizeprt", "barid", "refresh" in this order.
std::vector<IniEntry> closeEntries(const CloseKeys& keys);
IniEntry kjqdEntry(bool checked);

// The line that reports the unusable values of the file, or nothing when all were usable:
// "设置文件中的 hzfs=7 无法使用，已改用默认值"; for a file that was not read at all
// "设置文件无法读取，已改用默认值" or "设置文件超过 1 MB，未读取，已改用默认值".
std::optional<std::string> unusableLine(const Settings& settings);

// The line both programs show when a write of the file failed: "设置无法保存: 磁盘空间不足 <file>",
// "设置无法保存: 设置文件超过 1 MB <file>", or the error's own words after "设置无法保存: ".
std::string unsavedLine(const Error& error);

// The caption with "(测试)" appended when "test" is 1 (whatever "http" says).
std::string windowCaption(const Settings& settings, std::string_view caption);

} // namespace tarnvel::settings
