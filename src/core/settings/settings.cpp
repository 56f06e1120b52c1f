/*
 * Turns the raw text values of an INI file into a Settings value, and turns settings back into the
 * entries and message lines the programs write or show. No file is opened here: fromValues pulls
 * its values through a lookup the caller supplies, and the entry builders return lists for the
 * caller to store. Reading goes through parseIniInteger for numbers and flags, so text that is not
 * a whole number falls back to a default instead of failing. What had to be given up on the way
 * collects in `unusable`, which unusableLine later joins into one message.
 */
#include "core/settings/settings.h"

#include "core/common/coreerror.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace tarnvel::settings {

std::optional<long long> parseIniInteger(std::string_view text)
{
    // from_chars takes a leading minus but no plus, so the plus is removed by hand; a lone "+"
    // then ends as empty text.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text: "12abc" parses 12 but stops at "a". A number too large
    // for long long comes back as an error code and also gives nothing.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool readBool(const std::optional<std::string>& raw, bool fallback)
{
    if (!raw)
        return fallback;
    const auto value = parseIniInteger(*raw);
    return value ? *value != 0 : fallback;
}

int readInt(const std::optional<std::string>& raw, int fallback)
{
    if (!raw)
        return fallback;
    const auto value = parseIniInteger(*raw);
    // The range is tested while the value is still a long long, so the cast below cannot change
    // it.
    if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
        return fallback;
    return static_cast<int>(*value);
}

// Takes long long so that a huge number is limited before it is narrowed: 0 gives 1, 500 gives
// 120.
int clampRefresh(long long seconds)
{
    return static_cast<int>(std::clamp<long long>(seconds, MinRefresh, MaxRefresh));
}

Settings fromValues(const ValueLookup& lookup)
{
    Settings s;
    // Every raw value that is present and does not read as a number is noted; `check` also
    // notes a number outside its range.
    const auto option = [&](std::string_view key) {
        auto raw = lookup(OptionSection, key);
        // The keys named here hold free text, so a value such as epno=A12 is not reported as a bad
        // number.
        if (raw && key != "epno" && key != "accname" && key != "password" && key != "printid" && key != "http"
            && !parseIniInteger(*raw))
            s.unusable.push_back(std::string(key) + "=" + *raw);
        return raw;
    };
    // Reads a radio group index. Text that is no number was already noted by option(), so just the
    // range error is added here: hzfs=7 gives 0 and the note "hzfs=7".
    const auto index = [&](std::string_view key) {
        const auto raw = option(key);
        const auto value = raw ? parseIniInteger(*raw) : std::nullopt;
        if (!value)
            return 0;
        if (*value < 0 || *value >= RadioItems) {
            s.unusable.push_back(std::string(key) + "=" + *raw);
            return 0;
        }
        return static_cast<int>(*value);
    };
    s.epno = option("epno").value_or(std::string());
    s.accname = option("accname").value_or(std::string());
    s.password = option("password").value_or(std::string());
    s.autolink = readBool(option("autolink"), false);
    s.preview = readBool(option("Preview"), false);
    s.sizeprt = readBool(option("sizeprt"), false);
    s.barid = readBool(option("barid"), false);
    s.printid = option("printid").value_or(std::string("0"));
    s.kjqd = readBool(lookup(WindowSection, "kjqd"), false);
    s.hzfs = index("hzfs");
    s.sortfs = index("sortfs");
    // The raw value is kept and parsed from the copy, because a second option() call for the same
    // key would note a bad value twice.
    const auto refreshRaw = option("refresh");
    const auto refresh = refreshRaw ? parseIniInteger(*refreshRaw) : std::nullopt;
    s.refresh = clampRefresh(refresh.value_or(5));
    s.linkok = readInt(option("linkok"), 0);
    s.test = readInt(option("test"), 0);
    s.http = option("http").value_or(std::string());
    // With the key absent or not a number, the default from the Settings member stays; 2 becomes
    // 5.
    if (const auto cupswait = option("cupswait")) {
        if (const auto seconds = parseIniInteger(*cupswait))
            s.cupswait = static_cast<int>(std::clamp<long long>(*seconds, MinCupswait, MaxCupswait));
    }
    s.alert = readBool(option("alert"), false);
    if (const auto mark = option("reprintmark")) {
        const auto value = parseIniInteger(*mark);
        if (value && *value >= ReprintMarkNever && *value <= ReprintMarkAll)
            s.reprintMark = static_cast<int>(*value);
        else if (value) // a number out of range; one that is none was noted by option()
            s.unusable.push_back("reprintmark=" + *mark);
    }
    const auto pipelineRaw = option("pipeline");
    const auto pipeline = pipelineRaw ? parseIniInteger(*pipelineRaw) : std::nullopt;
    // Limited to at least 1 even for zero or negative input; 100 becomes 32.
    s.pipeline = static_cast<int>(std::clamp<long long>(pipeline.value_or(DefaultPipeline), 1, MaxPipeline));
    // Numbers outside the limits are pulled to the nearest one without a note: days=5000 gives
    // 3650 and max_mb=0 gives 1, while days=0 stays 0. Text that is no number is noted and gives
    // the fallback.
    const auto history = [&](std::string_view key, int fallback, int low, int high) {
        const auto raw = lookup(HistorySection, key);
        if (!raw)
            return fallback;
        const auto value = parseIniInteger(*raw);
        if (!value) {
            s.unusable.push_back(std::string(key) + "=" + *raw);
            return fallback;
        }
        return static_cast<int>(std::clamp<long long>(*value, low, high));
    };
    s.historyDays = history("days", DefaultHistoryDays, 0, MaxHistoryDays);
    s.historyMaxMb = history("max_mb", DefaultHistoryMaxMb, 1, MaxHistoryMb);
    s.historyKeepFreeMb = history("keep_free_mb", DefaultHistoryKeepFreeMb, 0, MaxHistoryKeepFreeMb);
    return s;
}

std::vector<IniEntry> mysaveiniEntries(const LoginKeys& keys)
{
    const std::string section(OptionSection);
    return {
        { section, "epno", keys.epno },
        { section, "accname", keys.accname },
        { section, "password", keys.password },
        { section, "linkok", std::to_string(keys.linkok) },
        { section, "hzfs", std::to_string(keys.hzfs) },
        { section, "printid", keys.printid },
        { section, "sortfs", std::to_string(keys.sortfs) },
    };
}

std::vector<IniEntry> closeEntries(const CloseKeys& keys)
{
    const std::string section(OptionSection);
    // Flags are written as "1" and "0", which readBool reads back as true and false.
    const auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
    return {
        { section, "autolink", flag(keys.autolink) },
        { section, "Preview", flag(keys.preview) },
        { section, "sizeprt", flag(keys.sizeprt) },
        { section, "barid", flag(keys.barid) },
        { section, "refresh", std::to_string(keys.refresh) },
    };
}

IniEntry kjqdEntry(bool checked)
{
    return { std::string(WindowSection), "kjqd", checked ? "1" : "0" };
}

std::optional<std::string> unusableLine(const Settings& settings)
{
    // File trouble is answered before the list, since a file that was not read has no single
    // values to name.
    if (settings.trouble == FileTrouble::Unreadable)
        return "设置文件无法读取，已改用默认值";
    if (settings.trouble == FileTrouble::TooLarge)
        return "设置文件超过 1 MB，未读取，已改用默认值";
    if (settings.unusable.empty())
        return std::nullopt;
    std::string listed;
    // The separator goes before each entry but the first: "hzfs=7、refresh=abc".
    for (const std::string& entry : settings.unusable)
        listed += (listed.empty() ? "" : "、") + entry;
    return "设置文件中的 " + listed + " 无法使用，已改用默认值";
}

std::string unsavedLine(const Error& error)
{
    // Adds the error's location after a space, or nothing when it has none, so the line does not
    // end in a stray blank.
    const auto named = [&](std::string_view words) {
        return "设置无法保存: " + std::string(words) + (error.where.empty() ? std::string() : " " + error.where);
    };
    if (error.code == CoreError::SettingsDiskFull)
        return named("磁盘空间不足");
    if (error.code == CoreError::SettingsTooLarge)
        return named("设置文件超过 1 MB");
    return "设置无法保存: " + error.text();
}

std::string windowCaption(const Settings& settings, std::string_view caption)
{
    std::string out(caption);
    if (settings.test == 1)
        out += TestServerMark;
    return out;
}

} // namespace tarnvel::settings
