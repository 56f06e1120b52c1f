#pragma once

#include "core/catalogue/designtables.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Compact constructors for the design tables of the catalogue rows, and the sample texts they
// share.
namespace tarnvel::design::sample {

// Names, places and numbers of a clothing business, one set for every type.
inline constexpr const char* Shop = "城南旗舰店";
inline constexpr const char* OtherShop = "西湖路专卖店";
inline constexpr const char* Customer = "杭州锦绣服饰有限公司";
inline constexpr const char* Supplier = "宁波华纺制衣厂";
inline constexpr const char* Address = "杭州市上城区解放路128号";
inline constexpr const char* Telephone = "0571-8802 6618";
inline constexpr const char* Mobile = "13905718826";
inline constexpr const char* Contact = "王建国";
inline constexpr const char* Clerk = "张丽"; // who makes out documents and hands over shifts
inline constexpr const char* SalesPerson = "李明";
inline constexpr const char* OtherSalesPerson = "赵敏";
inline constexpr const char* SalesPeople = "李明,赵敏";
inline constexpr const char* Member = "陈晓红";
inline constexpr const char* Brand = "锦衣坊";
inline constexpr const char* Designer = "林雨";

inline FieldDef text(std::string name, int width)
{
    return { std::move(name), FieldKind::Text, width };
}
inline FieldDef number(std::string name)
{
    return { std::move(name), FieldKind::Number, 0 };
}
inline FieldDef integer(std::string name)
{
    return { std::move(name), FieldKind::Integer, 0 };
}
inline FieldDef dateTime(std::string name)
{
    return { std::move(name), FieldKind::DateTime, 0 };
}
inline Currency amount(std::int64_t whole)
{
    return Currency::fromInteger(whole);
}

// A header field with its sample value, if it has one.
struct HeaderField {
    FieldDef def;
    std::optional<SampleValue> sample;
};

// The fields every sample header has.
inline HeaderField noteno(std::string prefix)
{
    return { text("单据号", 20), DocumentNumber { std::move(prefix) } };
}
inline HeaderField noteDate()
{
    return { dateTime("单据日期"), Now {} };
}
inline HeaderField handno()
{
    return { text("自编号", 20), std::string("00388") };
}
inline HeaderField summary()
{
    return { text("摘要", 200), std::nullopt };
}
inline HeaderField operant()
{
    return { text("制单", 10), std::string(Clerk) };
}

// The totals of a sample header.
inline HeaderField totalQuantity(std::int64_t pieces)
{
    return { number("总数量"), amount(pieces) };
}
inline HeaderField totalAmount(std::int64_t yuan)
{
    return { number("总金额"), amount(yuan) };
}

// "上次欠款" as the sessions compute it: the balance after the document plus what was paid on
// it, less what it settled.
inline AmountSum balanceBefore(std::string paid)
{
    return { { { "累计欠款", 1 }, { std::move(paid), 1 }, { "结算金额", -1 } } };
}

// Dataset "A" with one record: the samples of the fields that have one.
DesignTable headerTable(const std::vector<HeaderField>& fields);
// Dataset "B" with the records; a sample of a field the table does not define is left out, so
// one set of sample lines serves every type ("where defined").
DesignTable detailTable(std::vector<FieldDef> fields, const std::vector<SampleRecord>& records);

// A header and a detail table, in that order.
DesignTables tables(DesignTable header, DesignTable detail);
// The header of a stock transfer going out ("DC") or coming in ("DR"), with its totals.
DesignTable transferHeader(bool out, std::int64_t pieces, std::int64_t yuan);

// Field list edits, each asserting that the named field is there.
std::vector<FieldDef> without(std::vector<FieldDef> fields, std::string_view name);
std::vector<FieldDef> resized(std::vector<FieldDef> fields, std::string_view name, int width);
std::vector<FieldDef> insertedBefore(
    std::vector<FieldDef> fields, std::string_view name, std::initializer_list<FieldDef> added);
std::vector<FieldDef> insertedAfter(
    std::vector<FieldDef> fields, std::string_view name, std::initializer_list<FieldDef> added);

} // namespace tarnvel::design::sample
