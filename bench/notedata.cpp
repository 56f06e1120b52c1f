/*
 * Turns the JSON text of a delivery note into records of two memory tables, and makes such text
 * for benchmarks. loadNote redefines both tables, then runs the SAX parser: each object in 明细
 * becomes a Tablem record on the way, while root members wait in a map from which the single
 * Tableh record is written afterwards. A callback returning false stops the parse; an error from
 * setting or posting a line is kept in the reader and reported in place of NotANote.
 */
#include "notedata.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <optional>

namespace tarnvel::bench {

namespace {

enum class NoteError { NotANote };

constexpr std::string_view errorSpelling(NoteError) { return "note"; }


using Json = nlohmann::json;

// Each name is both the JSON key and the Tableh column, so the two must stay equal. The totals are
// left out because they are numeric and need a default.
const char* const HeaderFields[] = { "单据号", "单据类型", "客户", "店铺", "单据日期", "制单人", "业务员", "联系电话", "收货地址", "备注" };

void defineTables(ReportTables& tables)
{
    MemTable& h = tables.Tableh;
    h.close();
    h.clearFieldDefs();
    for (const char* f : HeaderFields)
        h.addFieldDef({ f, FieldKind::Text, 100 });
    h.addFieldDef({ "总数量", FieldKind::Integer, 0 });
    h.addFieldDef({ "总金额", FieldKind::Number, 0 });
    h.clearIndexDefs();
    h.createTable();
    h.open();

    MemTable& m = tables.Tablem;
    m.close();
    m.clearFieldDefs();
    // These names must match the list in scalar(), which drops line members it doesn't know.
    m.addFieldDef({ "货号", FieldKind::Text, 20 });
    m.addFieldDef({ "商品名称", FieldKind::Text, 40 });
    m.addFieldDef({ "颜色", FieldKind::Text, 10 });
    m.addFieldDef({ "尺码", FieldKind::Text, 10 });
    m.addFieldDef({ "数量", FieldKind::Integer, 0 });
    m.addFieldDef({ "单价", FieldKind::Number, 0 });
    m.addFieldDef({ "金额", FieldKind::Number, 0 });
    m.clearIndexDefs();
    m.createTable();
    m.open();
}

// Reads the note as a stream of events and writes each line to table B as it ends, as the
// print pipeline fills its tables page by page: a 10 000-line note never exists as a tree.
class NoteReader : public nlohmann::json_sax<Json> {
public:
    explicit NoteReader(ReportTables& tables) : m_tables(tables) { }

    bool null() override { return scalar("null"); }
    bool boolean(bool v) override { return scalar(v ? "true" : "false"); }
    bool number_integer(number_integer_t v) override { return scalar(std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(std::to_string(v)); }
    // dump() gives the shortest text that reads back as the same number: 12.5 stays "12.5", where
    // std::to_string would give "12.500000".
    bool number_float(number_float_t v, const string_t&) override { return scalar(Json(v).dump()); }
    bool string(string_t& v) override { return scalar(v); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override
    {
        // Depth counts objects only: the root is 1, a line is 2. An object as a header member or
        // inside a line is refused.
        ++m_depth;
        if (m_depth == 2 && m_inLines)
            return m_tables.Tablem.append().ok();
        return m_depth == 1 || (m_depth == 2 && m_inLines);
    }
    bool end_object() override
    {
        // The test sees the depth before the decrement, so 2 means a line is closing and its
        // record is complete; the closing root compares 1 and posts nothing.
        if (m_depth-- == 2 && m_inLines) {
            if (Result<void> ok = m_tables.Tablem.post(); !ok) {
                m_error = ok.error();
                return false;
            }
        }
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (m_depth != 1 || m_key != "明细")
            return false;
        m_inLines = true;
        // Unlike m_inLines this stays set after the array ends, so a note with an empty 明细 still
        // counts as complete.
        m_sawLines = true;
        return true;
    }
    bool end_array() override
    {
        m_inLines = false;
        return true;
    }
    bool key(string_t& k) override
    {
        m_key = k;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool complete() const { return m_sawLines; }
    const std::optional<Error>& error() const { return m_error; }
    const std::string& header(const std::string& key) const
    {
        // Static, so the reference returned for an absent member stays valid after the call.
        static const std::string none;
        auto it = m_header.find(key);
        return it == m_header.end() ? none : it->second;
    }

private:
    bool scalar(const std::string& value)
    {
        if (m_depth == 1) {
            // Unknown members are kept too, and a repeated key overwrites the earlier value.
            m_header[m_key] = value;
            return true;
        }
        if (m_depth == 2 && m_inLines) {
            for (const char* f : { "货号", "商品名称", "颜色", "尺码", "数量", "单价", "金额" })
                if (m_key == f) {
                    if (Result<void> ok = m_tables.Tablem.setText(f, value); !ok) {
                        m_error = ok.error();
                        return false;
                    }
                }
            return true;
        }
        return false;
    }

    ReportTables& m_tables;
    int m_depth = 0;
    bool m_inLines = false;
    bool m_sawLines = false;
    std::string m_key;
    std::map<std::string, std::string> m_header;
    std::optional<Error> m_error;
};

} // namespace

Result<void> loadNote(const std::string& jsonText, ReportTables& tables)
{
    defineTables(tables);
    NoteReader reader(tables);
    // The last argument turns strict mode off: parsing ends at the root's closing brace and text
    // after it is not checked.
    const bool parsed = Json::sax_parse(jsonText, &reader, nlohmann::json::input_format_t::json, false);
    if (reader.error())
        return *reader.error();
    if (!parsed || !reader.complete())
        return makeError(NoteError::NotANote, "not a delivery note");
    // Header members may follow the lines, so this record has to wait for the end of the parse.
    // syntheticNote's own output has 联系电话 after 明细, because Json sorts its keys.
    MemTable& h = tables.Tableh;
    (void)h.append();
    for (const char* f : HeaderFields)
        if (!reader.header(f).empty())
            (void)h.setText(f, reader.header(f));
    const std::string& quantity = reader.header("总数量");
    const std::string& amount = reader.header("总金额");
    (void)h.setText("总数量", quantity.empty() ? std::string("0") : quantity);
    (void)h.setText("总金额", amount.empty() ? std::string("0") : amount);
    return h.post();
}

std::string syntheticNote(int lines)
{
    static const char* const styles[] = { "女式", "男式", "童装", "中老年", "宽松版", "修身款" };
    static const char* const materials[] = { "纯棉", "羊毛", "真丝", "雪纺", "牛仔", "针织" };
    static const char* const kinds[] = { "开衫", "连衣裙", "衬衫", "卫衣", "风衣", "休闲裤", "夹克" };
    static const char* const colours[] = { "黑色", "白色", "藏青", "卡其", "酒红", "米白", "浅灰" };
    static const char* const sizes[] = { "S", "M", "L", "XL", "XXL", "均码" };
    Json note;
    note["单据号"] = "PF20240501" + std::to_string(100000 + lines);
    note["单据类型"] = "批发销售单";
    note["客户"] = "杭州四季青服饰批发有限公司";
    note["店铺"] = "广州十三行一号店";
    note["单据日期"] = "2024-05-01";
    note["制单人"] = "王晓梅";
    note["业务员"] = "陈立";
    note["联系电话"] = "0571-86001234";
    note["收货地址"] = "浙江省杭州市上城区凯旋路166号四季青服装大厦3楼";
    note["备注"] = "请于七日内核对数量，逾期视为确认。";
    Json rows = Json::array();
    unsigned seed = 20240501u + static_cast<unsigned>(lines);
    // The low bits of this generator repeat quickly, so the upper 16 are used; they reach 65535,
    // enough for the largest n here, 9999. Unsigned overflow wraps and is part of the sequence.
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int i = 0; i < lines; ++i) {
        // Prices are whole hundredths, from 1900 to 39800, so amounts are exact without floating
        // point: 12300 times 7 is 86100, written "861.00".
        const unsigned price = 1900 + next(380) * 100;
        const unsigned quantity = 1 + next(60);
        char number[32];
        std::snprintf(number, sizeof number, "%c%04u-%02u", "ABCDEFGHJK"[next(10)], 1 + next(9999), 1 + next(12));
        char priceText[32];
        char amountText[32];
        std::snprintf(priceText, sizeof priceText, "%u.%02u", price / 100, price % 100);
        std::snprintf(amountText, sizeof amountText, "%u.%02u", price * quantity / 100, price * quantity % 100);
        rows.push_back(Json { { "货号", number },
            { "商品名称", std::string(styles[next(6)]) + materials[next(6)] + kinds[next(7)] },
            { "颜色", colours[next(7)] }, { "尺码", sizes[next(6)] }, { "数量", quantity },
            { "单价", priceText }, { "金额", amountText } });
    }
    note["明细"] = rows;
    return note.dump();
}

} // namespace tarnvel::bench
