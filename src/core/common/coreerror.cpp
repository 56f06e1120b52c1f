/*
 * Maps each CoreError to its fixed spelling and, where a user may see it, to a message. One table
 * holds everything and is indexed directly by the enum's value, which a compile-time check makes
 * sound. The two text functions share the table but each answers only for its own group of codes,
 * so a caller can try one and take an empty string to mean the code is not of that kind.
 */
#include "core/common/coreerror.h"

#include <array>
#include <cassert>

namespace tarnvel {

namespace {

// Decides which text function answers for a code: dataFaultText() for DataFault, outputFaultText()
// for Output, neither for Never.
enum class Shown { Never, DataFault, Output };

// The spelling is set for every code, while userText is empty for those marked Never. A "%1" in
// userText marks where the place of the fault goes.
struct Entry {
    CoreError code;
    std::string_view spelling;
    std::string_view userText;
    Shown shown = Shown::Never;
};

// The array's size is deduced from the list, so a forgotten entry makes it shorter and the check
// below notices. Similar codes can differ in what is shown: DiskFull has a message for the user,
// SettingsDiskFull has none.
constexpr std::array Entries {
    Entry { CoreError::FileUnreadable, "file-unreadable", "", Shown::Never },
    Entry { CoreError::FileTooLarge, "file-too-large", "", Shown::Never },
    Entry { CoreError::DiskFull, "disk-full", "磁盘空间不足 %1", Shown::Output },
    Entry { CoreError::FileUnwritable, "file-unwritable", "", Shown::Never },
    Entry { CoreError::SettingsUnreadable, "settings-unreadable", "", Shown::Never },
    Entry { CoreError::SettingsTooLarge, "settings-too-large", "", Shown::Never },
    Entry { CoreError::SettingsDiskFull, "settings-disk-full", "", Shown::Never },
    Entry { CoreError::SettingsUnwritable, "settings-unwritable", "", Shown::Never },
    Entry { CoreError::PrinterMissing, "printer-missing", "打印机不存在 %1", Shown::Output },
    Entry { CoreError::PrinterRejects, "printer-rejects", "打印机拒绝接收作业 %1", Shown::Output },
    Entry { CoreError::SpoolFailed, "spool-failed", "打印作业提交失败 %1", Shown::Output },
    Entry { CoreError::TooManyPages, "too-many-pages", "报表页数超出上限", Shown::Output },
    Entry { CoreError::BadPrinterAddress, "printer-address", "打印机地址无效 %1", Shown::Output },
    Entry { CoreError::PaperOut, "printer-paper-out", "打印机缺纸 %1", Shown::Output },
    Entry { CoreError::CoverOpen, "printer-cover-open", "打印机盖未关 %1", Shown::Output },
    Entry { CoreError::PrinterOffline, "printer-offline", "打印机离线 %1", Shown::Output },
    Entry { CoreError::PaperJam, "printer-paper-jam", "打印机卡纸 %1", Shown::Output },
    Entry { CoreError::RibbonOut, "printer-ribbon-out", "打印机碳带用完 %1", Shown::Output },
    Entry { CoreError::PrinterFault, "printer-fault", "打印机故障 %1", Shown::Output },
    Entry { CoreError::LinkBroken, "printer-link-broken", "打印机连接中断 %1", Shown::Output },
    Entry { CoreError::NotADevice, "printer-not-device", "打印机地址不是设备: %1", Shown::Output },
    Entry { CoreError::NoPermission, "printer-no-permission", "没有权限打开打印机 %1 (把用户加入 lp 组)", Shown::Output },
    Entry { CoreError::NoSerialPermission, "printer-no-serial-permission", "没有权限打开打印机 %1 (把用户加入 dialout 组)",
        Shown::Output },
    Entry { CoreError::JournalUnreadable, "journal-unreadable", "", Shown::Never },
    Entry { CoreError::JournalTooLarge, "journal-too-large", "", Shown::Never },
    Entry { CoreError::JobData, "job-data", "", Shown::Never },
    Entry { CoreError::JobEnded, "job-ended", "", Shown::Never },
    Entry { CoreError::Transport, "transport", "", Shown::Never },
    Entry { CoreError::MissingKey, "missing-key", "缺少字段 %1", Shown::DataFault },
    Entry { CoreError::NotInteger, "not-integer", "字段 %1 不是整数", Shown::DataFault },
    Entry { CoreError::BadQuantity, "bad-quantity", "字段 %1 不是数字", Shown::DataFault },
    Entry { CoreError::BadNumber, "bad-number", "字段 %1 不是数字", Shown::DataFault },
    Entry { CoreError::BadAmount, "bad-amount", "字段 %1 不是数字", Shown::DataFault },
    Entry { CoreError::BadDate, "bad-date", "字段 %1 不是日期", Shown::DataFault },
    Entry { CoreError::NotArray, "not-array", "字段 %1 不是列表", Shown::DataFault },
    Entry { CoreError::BadRows, "bad-rows", "字段 %1 不是列表", Shown::DataFault },
    Entry { CoreError::BadRow, "bad_row", "字段 %1 不是列表", Shown::DataFault },
    Entry { CoreError::TooDeep, "too-deep", "字段 %1 嵌套过深", Shown::DataFault },
    Entry { CoreError::NotText, "not-text", "字段 %1 不是文字", Shown::DataFault },
    Entry { CoreError::TooManyRows, "too-many-rows", "字段 %1 超出上限", Shown::DataFault },
    Entry { CoreError::NotJson, "not-json", "%1 的回答不是 JSON 对象", Shown::DataFault },
    Entry { CoreError::NotObject, "not-object", "%1 的回答不是 JSON 对象", Shown::DataFault },
    Entry { CoreError::BadCharset, "bad-charset", "", Shown::Never },
    Entry { CoreError::BadForm, "bad-form", "", Shown::Never },
    Entry { CoreError::BadBase64, "bad-base64", "", Shown::Never },
    Entry { CoreError::BadKey, "bad-key", "", Shown::Never },
    Entry { CoreError::BadData, "bad-data", "", Shown::Never },
    Entry { CoreError::BadBareValue, "bad-bare-value", "", Shown::Never },
    Entry { CoreError::BadLine, "bad-line", "", Shown::Never },
    Entry { CoreError::DuplicateKey, "duplicate-key", "", Shown::Never },
    Entry { CoreError::BadValue, "bad-value", "", Shown::Never },
    Entry { CoreError::TooLarge, "too-large", "", Shown::Never },
    Entry { CoreError::NoFile, "no-file", "", Shown::Never },
    Entry { CoreError::MemtableConvert, "memtable.convert", "", Shown::Never },
    Entry { CoreError::MemtableState, "memtable.state", "", Shown::Never },
    Entry { CoreError::MemtableField, "memtable.field", "", Shown::Never },
    Entry { CoreError::DesignSample, "design.sample", "", Shown::Never },
};

// Runs at compile time. The loop finds entries that are swapped, repeated or missing in the
// middle: the first one whose code differs from its index ends it.
constexpr bool inOrder()
{
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        if (static_cast<std::size_t>(Entries[i].code) != i)
            return false;
    }
    // Catches entries missing at the end, which the loop cannot see. It relies on DesignSample
    // being the last enumerator; a code added after it must take its place here.
    return Entries.size() == static_cast<std::size_t>(CoreError::DesignSample) + 1;
}
static_assert(inOrder(), "one entry per code, in the order of the enum");

// No search is needed, as the static_assert guarantees that index and code agree. The assert
// covers values cast to CoreError from outside the enum's range.
const Entry& entryOf(CoreError code)
{
    const auto i = static_cast<std::size_t>(code);
    assert(i < Entries.size());
    return Entries[i];
}

// `text` with `where` put in for "%1"; without a where, the space before it goes too.
std::string withWhere(std::string_view text, std::string_view where)
{
    // Only the first "%1" is replaced, so a message can name the place once.
    const std::size_t at = text.find("%1");
    // A message without a placeholder, such as "报表页数超出上限", comes back whole and `where` is not
    // mentioned.
    if (at == std::string_view::npos)
        return std::string(text);
    std::string out(text.substr(0, at));
    if (where.empty()) {
        // Without this "磁盘空间不足 %1" would end in a blank. Only the space before the placeholder
        // goes, so in "没有权限打开打印机 %1 (把用户加入 lp 组)" the one after it still separates the bracket.
        if (!out.empty() && out.back() == ' ')
            out.pop_back();
    } else {
        out += where;
    }
    // Skips the two characters of "%1". Since they were found at `at`, the start is never past the
    // end of the text, and the rest may be empty.
    out += text.substr(at + 2);
    return out;
}

} // namespace

// The view points at a string literal in the table, so it stays valid for the whole run.
std::string_view errorSpelling(CoreError code)
{
    return entryOf(code).spelling;
}

// MissingKey with "BARCODE" gives "缺少字段 BARCODE". An output code such as PaperOut gives an empty
// string, even though it has a text in the table.
std::string dataFaultText(CoreError code, std::string_view where)
{
    const Entry& entry = entryOf(code);
    return entry.shown == Shown::DataFault ? withWhere(entry.userText, where) : std::string();
}

// PaperOut gives "打印机缺纸" when `where` is left out, and the same words followed by a space and the
// address when it is given.
std::string outputFaultText(CoreError code, std::string_view where)
{
    const Entry& entry = entryOf(code);
    return entry.shown == Shown::Output ? withWhere(entry.userText, where) : std::string();
}

} // namespace tarnvel
