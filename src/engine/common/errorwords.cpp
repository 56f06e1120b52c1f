/*
 * Turns a short English error message into Chinese words by matching it against a fixed table and
 * calling itself on whatever the match leaves over. A numeric position at the end is taken off
 * first; then the table is tried from top to bottom and the first match decides; last comes one
 * pattern that stands in the middle of a message. Text that nothing matches comes back as it was,
 * which is how names and numbers get through. The form that takes an Error asks core for its
 * wording first and falls back on the message.
 */
#include "engine/common/errorwords.h"

#include "core/common/coreerror.h"

#include <optional>
#include <string_view>

namespace tarnvel::engine {

namespace {

// How an English message is matched: whole, by its start (the rest, a name or a number, is
// kept after the words), by its start alone (the rest, a library's English, is for the log
// only) or by its end (the start is kept before them).
enum class Match { Whole, Start, StartOnly, End };

// One table entry. The leftover is joined to `chinese` directly, so a space or colon wanted
// between them belongs to the entry itself. `english` must not be empty for Start or End: it would
// match every message, strip nothing and make errorWords() call itself without end. Both views
// refer to string literals, so nothing is copied or owned.
struct Words {
    Match match;
    std::string_view english;
    std::string_view chinese;
};

// Longer starts before shorter ones that begin the same way.
constexpr Words Table[] = {
    // Expressions.
    { Match::Whole, "value expected", "此处缺少值" },
    { Match::Whole, "field name expected", "缺少字段名" },
    { Match::Whole, "\")\" expected", "缺少 \")\"" },
    { Match::Whole, "\">\" expected", "缺少 \">\"" },
    { Match::Whole, "\"[\" without \"]\"", "\"[\" 没有对应的 \"]\"" },
    { Match::Whole, "unclosed text", "文字缺少结尾的引号" },
    { Match::Whole, "invalid number", "数字写法不对" },
    { Match::Whole, "field reference expected after \"<\"", "\"<\" 后面应是字段，如 <A.\"单据号\">" },
    { Match::Whole, "expression nested too deeply", "表达式嵌套太深" },
    { Match::Start, "expression too deep", "表达式层次太多" },
    { Match::Start, "unknown function ", "未知的函数 " },
    { Match::Start, "unknown variable ", "未知的变量 " },
    { Match::Start, "unexpected ", "此处不应有 " },
    { Match::End, ": wrong number of arguments", "：参数个数不对" },
    { Match::End, ": the band must be given by its name in quotes", "：报表带要写成带引号的名称" },
    // Templates.
    { Match::Whole, "a second page header", "有第二个页眉" },
    { Match::Whole, "a second page footer", "有第二个页脚" },
    { Match::Whole, "a footer needs a data band before it", "数据尾前面没有数据带" },
    { Match::Whole, "a group footer needs a group header and a data band before it", "分组尾前面没有分组头和数据带" },
    { Match::Whole, "a column or group header without a data band after it", "列头或分组头后面没有数据带" },
    { Match::Start, "aggregate of an unknown data band ", "合计的数据带不存在：" },
    { Match::Whole, "expected a field like B.\"图片\"", "应是字段，如 B.\"图片\"" },
    { Match::Start, "no embedded image ", "没有这张嵌入的图片：" },
    { Match::Whole, "not a valid JSON text", "不是有效的模板文件（JSON 格式不对）" },
    { Match::Start, "not a report template", "不是报表模板文件" },
    { Match::Whole, "missing or invalid format version", "缺少或无效的格式版本" },
    { Match::Start, "the template was saved by a newer version", "模板由更新版本的程序保存，请升级后再打开" },
    { Match::Start, "the template is too large", "模板太大" },
    { Match::Whole, "the template nests too deeply", "模板嵌套层次太深" },
    { Match::Whole, "the tables nest too deeply", "数据嵌套层次太深" },
    { Match::Start, "the template would be larger than ", "模板将超过 " },
    { Match::Start, "the template would have more than ", "模板的数值将超过 " },
    { Match::Whole, "expected an object", "应是一个对象" },
    { Match::Whole, "expected a list", "应是一个列表" },
    { Match::Whole, "expected a text", "应是文字" },
    { Match::Whole, "expected a number", "应是数字" },
    { Match::Whole, "expected a whole number", "应是整数" },
    { Match::Whole, "expected a whole number above 0", "应是大于 0 的整数" },
    { Match::Whole, "expected true or false", "应是 true 或 false" },
    { Match::Whole, "expected four numbers: left, top, right, bottom", "应是四个数：左、上、右、下" },
    { Match::Whole, "unknown key", "未知的项" },
    { Match::Whole, "not valid Base64", "不是有效的 Base64 数据" },
    { Match::Start, "unknown paper ", "未知的纸张 " },
    { Match::Whole, "negative height", "高度不能为负" },
    { Match::Whole, "negative size", "大小不能为负" },
    { Match::Whole, "paper size must be positive", "纸张大小必须大于 0" },
    { Match::Whole, "columns must be 1 to 50", "分栏数应为 1 到 50" },
    { Match::Whole, "copies must be 1 to 999", "份数应为 1 到 999" },
    { Match::Whole, "rows per page must be 0 to 1000", "每页行数应为 0 到 1000" },
    { Match::Whole, "font size out of range", "字号超出范围（应大于 0，最大 500）" },
    { Match::Whole, "value out of range", "数值超出范围" },
    { Match::Whole, "not a finite number", "不是有效的数字" },
    { Match::Whole, "a value of the wrong kind", "数值的类型不对" },
    { Match::Whole, "a group header needs a condition", "分组头需要分组条件" },
    { Match::Whole, "negative size or not a number", "大小为负或不是数字" },
    { Match::Start, "unknown value ", "未知的取值 " },
    // Files.
    { Match::Whole, "the template file", "模板文件" },
    { Match::Whole, "the tables file", "数据文件" },
    { Match::Start, "the disk is full: cannot write ", "磁盘空间不足，无法写入" },
    { Match::Start, "cannot write ", "无法写入" },
    { Match::Start, "cannot read ", "无法读取" },
    { Match::Start, "cannot replace ", "无法替换" },
    // Edits in the designer.
    { Match::Whole, "no such band", "没有这个报表带" },
    { Match::Whole, "no such object", "没有这个对象" },
    { Match::Whole, "no such element", "没有这个元素" },
    { Match::Whole, "an image without data", "图片没有数据" },
    { Match::Whole, "bands and objects cannot be edited together", "报表带和对象不能一起修改" },
    { Match::Start, "no property ", "没有这个属性：" },
    { Match::Start, "the page has no property ", "页面没有这个属性：" },
    // Output.
    { Match::Whole, "the report has no pages", "报表没有页" },
    { Match::Whole, "cannot write the PDF", "无法写入 PDF 文件" },
    { Match::Whole, "cannot write the image file", "无法写入图片文件" },
    { Match::Whole, "cannot embed the font", "无法嵌入字体" },
    { Match::Whole, "printer not found", "找不到打印机" },
    { Match::Whole, "no default printer is set up", "没有设置默认打印机" },
    { Match::Whole, "the printer refused the job", "打印机拒绝了打印任务" },
    { Match::Start, "the printer does not accept jobs: ", "打印机不接受打印任务：" },
    { Match::Whole, "CUPS is not installed (libcups2)", "本机没有安装打印服务（CUPS）" },
    { Match::Whole, "this kind of printer link is not available here", "本机不支持这种打印机连接" },
    { Match::Whole, "no preview window is available here", "这里不能显示预览窗口" },
    { Match::Whole, "the page is too large for an image", "页面太大，无法输出为图片" },
    { Match::Start, "the report runs over ", "报表页数超出上限：超过 " },
    { Match::End, " pages", " 页" },
    // Barcodes.
    { Match::Whole, "no data to encode", "条码没有数据" },
    { Match::Whole, "EAN-13 needs 12 or 13 digits", "EAN-13 条码需要 12 或 13 位数字" },
    { Match::Whole, "out of memory", "内存不足" },
    { Match::StartOnly, "cannot encode: ", "条码数据无法编码" },
    { Match::Start, "bad data: ", "条码数据不对：" }, // the reason is already the operator's words
    // Tables files.
    { Match::Whole, "cannot open the tables file", "无法打开数据文件" },
    { Match::Start, "not valid JSON (at byte ", "不是有效的 JSON（字节 " },
    { Match::Whole, "not valid JSON", "不是有效的 JSON" },
    { Match::Whole, "not a JSON object", "不是 JSON 对象" },
    { Match::Whole, "expected a list of fields", "应是字段的列表" },
    { Match::Whole, "expected a list of records", "应是记录的列表" },
    { Match::Whole, "expected an object or a list", "应是对象或列表" },
    { Match::Whole, "a field needs a name", "字段需要名称" },
    { Match::Whole, "the field kind must be a text", "字段类型应是文字" },
    { Match::Start, "unknown field kind ", "未知的字段类型 " },
    { Match::Whole, "unknown dataset (one of A, B, C, D)", "未知的数据集（应为 A、B、C、D 之一）" },
    { Match::Whole, "more values than fields", "值比字段多" },
    { Match::Start, "no field ", "没有字段 " },
    { Match::End, " is named twice", " 重名" },
    { Match::Start, "width must be a whole number from ", "宽度应是不小于此数的整数：" },
    { Match::End, " values (records times fields) in the tables", " 个值（记录数乘字段数）" },
    { Match::End, " records in the tables", " 条记录" },
    { Match::End, " fields", " 个字段" },
    { Match::Start, "more than ", "超过 " },
    { Match::Start, "field ", "字段 " },
    // Report functions.
    { Match::Whole, "a function needs a name and a body", "函数需要名称和实现" },
    { Match::Whole, "function already registered", "函数已经注册" },
    { Match::Whole, "unknown kind of property", "未知的属性类型" },
};

// A text shorter than `start` is no special case: substr() cuts the count to what is there, and
// the shorter piece compares unequal.
bool startsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

bool endsWith(std::string_view text, std::string_view end)
{
    // The length has to be compared first. For a shorter text the subtraction would wrap round to
    // a huge offset and substr() would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

// Each call to itself passes a shorter text, since a position, a start or an end has been cut off,
// so the recursion ends. An empty rest matches no entry and comes back empty. "cannot read the
// template file" matches the start "cannot read ", and the rest, "the template file", is an entry
// of its own, which gives "无法读取模板文件".
std::string errorWords(const std::string& message)
{
    // The parser's " at position N" (1-based, in bytes) becomes the place after the words.
    static constexpr std::string_view AtPosition = " at position ";
    // The last occurrence is taken, because the parser's position stands at the very end and the
    // same words may also occur in a text quoted before it.
    if (const std::size_t at = message.rfind(AtPosition); at != std::string::npos) {
        const std::string number = message.substr(at + AtPosition.size());
        // What follows must be digits to the end, otherwise the words are part of the message and
        // stay in it. The position comes off before the table is tried because Whole and End
        // entries would not match with it still attached: "unknown function FOO at position 7"
        // becomes "未知的函数 FOO（位置 7）".
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            return errorWords(message.substr(0, at)) + "（位置 " + number + "）";
    }
    // The first match wins, so a general entry has to stand below the particular ones it would
    // also match: "field " would swallow "field name expected" if it came earlier. In the same way
    // "more than 5 fields" meets the end " fields" before the start "more than ", and gives "超过 5
    // 个字段" in two steps.
    for (const Words& w : Table) {
        switch (w.match) {
        case Match::Whole:
            if (message == w.english)
                return std::string(w.chinese);
            break;
        // The rest goes through the table again, as it can hold words of its own. "the report runs
        // over 500 pages" leaves "500 pages", which the end " pages" turns into "500 页", so the
        // whole reads "报表页数超出上限：超过 500 页".
        case Match::Start:
            if (startsWith(message, w.english))
                return std::string(w.chinese) + errorWords(message.substr(w.english.size()));
            break;
        case Match::StartOnly:
            if (startsWith(message, w.english))
                return std::string(w.chinese);
            break;
        // Here the leftover is the front of the message, so its words come before those of the
        // entry: "SUM: wrong number of arguments" gives "SUM：参数个数不对".
        case Match::End:
            if (endsWith(message, w.english))
                return errorWords(message.substr(0, message.size() - w.english.size())) + std::string(w.chinese);
            break;
        }
    }
    // "X is larger than N MB" is matched in its middle: the thing, then the size.
    static constexpr std::string_view Larger = " is larger than ";
    // Reached when no table entry matched. "the template file is larger than 64 MB", as
    // readWholeFile() words it, splits into "the template file", which is translated, and "64 MB",
    // which is kept: "模板文件大于 64 MB".
    if (const std::size_t at = message.find(Larger); at != std::string::npos)
        return errorWords(message.substr(0, at)) + "大于 " + message.substr(at + Larger.size());
    // This is also where the recursion ends for names and numbers, which stand in no entry.
    return message;
}

// When core has words for the code they are returned alone: `where` was handed to
// outputFaultText(), so it is not added a second time. A code that is not a CoreError, or one for
// which core returns an empty text, goes on to the table.
std::string errorWords(const Error& error)
{
    // A code of core's catalogue (the printer, the spooler, the disk, a runaway report) reads
    // as core says it, so that a job's log line and the designer use the same words.
    if (const std::optional<CoreError> core = error.code.as<CoreError>())
        if (std::string words = outputFaultText(*core, error.where); !words.empty())
            return words;
    const std::string words = errorWords(error.message);
    // The place is not translated. It follows the position, if the message had one, and an empty
    // place leaves out the brackets as well.
    return error.where.empty() ? words : words + "（" + error.where + "）";
}

} // namespace tarnvel::engine
